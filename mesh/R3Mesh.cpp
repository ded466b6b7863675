// The mesh records, their creation, deletion and adjacency, and the cached values.
#include "mesh/R3Mesh.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

int R3mesh_mark = 1;

R3MeshVertex::R3MeshVertex()
    : edges(),
      position(0, 0, 0),
      normal(0, 0, 0),
      curvature(0),
      id(-1),
      flags(),
      value(0),
      mark(0),
      data(nullptr) {}

R3MeshEdge::R3MeshEdge()
    : vertex{nullptr, nullptr},
      face{nullptr, nullptr},
      length(0),
      id(-1),
      flags(),
      value(0),
      mark(0),
      data(nullptr) {}

R3MeshFace::R3MeshFace()
    : vertex{nullptr, nullptr, nullptr},
      edge{nullptr, nullptr, nullptr},
      plane(0, 0, 0, 0),
      bbox(1, 1, 1, -1, -1, -1),
      area(0),
      material(-1),
      segment(0),
      id(-1),
      flags(),
      value(0),
      mark(0),
      data(nullptr) {}

// Record pools. A chunk starts with a link to the previous chunk, padded so the
// records after it keep the alignment of doubles and pointers.
namespace {
constexpr size_t kChunkHeader = 16;
constexpr size_t kRecordsPerChunk = 4096;
}  // namespace

void* R3Mesh::RecordPool::Allocate(size_t size) {
  if (free_list) {
    void* record = free_list;
    free_list = *static_cast<void**>(record);
    return record;
  }
  if (!next || static_cast<size_t>(end - next) < size) {
    size_t bytes = kChunkHeader + size * kRecordsPerChunk;
    char* chunk = static_cast<char*>(malloc(bytes));
    if (!chunk) return nullptr;
    *reinterpret_cast<void**>(chunk) = chunks;
    chunks = chunk;
    next = chunk + kChunkHeader;
    end = chunk + bytes;
  }
  void* record = next;
  next += size;
  return record;
}

void R3Mesh::RecordPool::Clear() {
  while (chunks) {
    void* previous = *static_cast<void**>(chunks);
    free(chunks);
    chunks = previous;
  }
  free_list = nullptr;
  next = end = nullptr;
}

R3Mesh::R3Mesh()
    : vertices(),
      edges(),
      faces(),
      vertex_block(nullptr),
      face_block(nullptr),
      bbox(R3null_box),
      allocation_failed(false) {
  name[0] = '\0';
}

R3Mesh::~R3Mesh() { Empty(); }

void R3Mesh::Empty() {
  while (NFaces() > 0) DeleteFace(faces[0]);
  while (NEdges() > 0) DeleteEdge(edges[0]);
  while (NVertices() > 0) DeleteVertex(vertices[0]);
  delete[] vertex_block;
  vertex_block = nullptr;
  delete[] face_block;
  face_block = nullptr;
  for (int i = 0; i < old_vertex_blocks.NEntries(); i++) delete[] old_vertex_blocks[i];
  for (int i = 0; i < old_face_blocks.NEntries(); i++) delete[] old_face_blocks[i];
  old_vertex_blocks.Empty(1);
  old_face_blocks.Empty(1);
  // Every owned record has been returned to its pool by now.
  vertex_pool.Clear();
  edge_pool.Clear();
  face_pool.Clear();
  allocation_failed = false;
}

R3MeshVertex* R3Mesh::AllocateVertexBlock(int n) {
  if (n <= 0) return nullptr;
  R3MeshVertex* block = new (std::nothrow) R3MeshVertex[n];
  if (!block) return nullptr;
  // The block before it stays in use; it must not be lost when it cannot be listed.
  if (vertex_block && !old_vertex_blocks.Insert(vertex_block)) {
    delete[] block;
    return nullptr;
  }
  vertex_block = block;
  return block;
}

R3MeshFace* R3Mesh::AllocateFaceBlock(int n) {
  if (n <= 0) return nullptr;
  R3MeshFace* block = new (std::nothrow) R3MeshFace[n];
  if (!block) return nullptr;
  if (face_block && !old_face_blocks.Insert(face_block)) {
    delete[] block;
    return nullptr;
  }
  face_block = block;
  return block;
}

// Vertex operations.

void R3Mesh::SetVertexPosition(R3MeshVertex* vertex, const R3Point& position) {
  vertex->position = position;
  vertex->flags.Remove(R3_MESH_VERTEX_NORMAL_FLAG);
  for (int i = 0; i < vertex->edges.NEntries(); i++) {
    R3MeshEdge* edge = vertex->edges[i];
    edge->flags.Remove(R3_MESH_EDGE_LENGTH_FLAG);
    for (int j = 0; j < 2; j++) {
      if (edge->face[j])
        edge->face[j]->flags.Remove(R3_MESH_FACE_PLANE_FLAG | R3_MESH_FACE_BBOX_FLAG);
    }
  }
  bbox.Union(position);
}

double R3Mesh::VertexGaussCurvature(const R3MeshVertex* v) const {
  if (!(v->flags & R3_MESH_VERTEX_NORMAL_FLAG)) UpdateVertexNormal(const_cast<R3MeshVertex*>(v));
  R3Plane tangent(v->position, v->normal);
  if (v->edges.NEntries() == 0) return 0;
  double angle_sum = 0, area_sum = 0, side_sum = 0;
  for (int i = 0; i < v->edges.NEntries(); i++) {
    R3MeshEdge* e = v->edges[i];
    R3MeshFace* f;
    R3MeshVertex* a;
    if (e->vertex[0] == v) {
      f = e->face[1];
      a = e->vertex[1];
    } else {
      f = e->face[0];
      a = e->vertex[0];
    }
    if (!f) return 0;
    R3MeshEdge* leaving = nullptr;
    for (int k = 0; k < 3; k++) {
      if (f->vertex[k] == v) {
        leaving = f->edge[k];
        break;
      }
    }
    if (!leaving) return 0;
    R3MeshVertex* b = (leaving->vertex[0] == v) ? leaving->vertex[1] : leaving->vertex[0];
    angle_sum += R3InteriorAngle(a->position - v->position, b->position - v->position);
    side_sum += R3SignedDistance(tangent, a->position) + R3SignedDistance(tangent, b->position);
    area_sum += FaceArea(f);
  }
  double k = (area_sum > 0) ? (RN_TWO_PI - angle_sum) * 3 / area_sum : 0;
  if (side_sum > 0) k = -k;
  return k;
}

// Adjacency queries.

const R3Box& R3Mesh::FaceBBox(const R3MeshFace* face) const {
  if (!(face->flags & R3_MESH_FACE_BBOX_FLAG)) UpdateFaceBBox(const_cast<R3MeshFace*>(face));
  return face->bbox;
}

R3MeshEdge* R3Mesh::EdgeOnVertex(const R3MeshVertex* v, const R3MeshFace* f, int direction) const {
  for (int i = 0; i < 3; i++) {
    if (f->vertex[i] == v) return direction == 0 ? f->edge[i] : f->edge[(i + 2) % 3];
  }
  return nullptr;
}

R3MeshEdge* R3Mesh::EdgeAcrossVertex(const R3MeshVertex* v, const R3MeshEdge* e,
                                     const R3MeshFace* f) const {
  for (int i = 0; i < 3; i++) {
    if (f->vertex[i] != v) continue;
    if (e == f->edge[i]) return f->edge[(i + 2) % 3];
    if (e == f->edge[(i + 2) % 3]) return f->edge[i];
    return nullptr;
  }
  return nullptr;
}

R3MeshEdge* R3Mesh::EdgeBetweenVertices(const R3MeshVertex* va, const R3MeshVertex* vb) const {
  if (va == vb) return nullptr;
  // Both endpoints list their edges in creation order, so the first edge to vb in
  // va's list is also the first edge to va in vb's list: search the shorter list,
  // which keeps building a fan around one vertex linear.
  const R3MeshVertex* other = vb;
  if (vb->edges.NEntries() < va->edges.NEntries()) {
    other = va;
    va = vb;
  }
  const RNArray<R3MeshEdge*>& list = va->edges;
  for (int i = 0; i < list.NEntries(); i++) {
    R3MeshEdge* e = list[i];
    if (e->vertex[0] == other || e->vertex[1] == other) return e;
  }
  return nullptr;
}

R3MeshVertex* R3Mesh::VertexBetweenEdges(const R3MeshEdge* e1, const R3MeshEdge* e2) const {
  if (e1 == e2) return nullptr;
  for (int i = 0; i < 2; i++) {
    R3MeshVertex* v = e1->vertex[i];
    if (v == e2->vertex[0] || v == e2->vertex[1]) return v;
  }
  return nullptr;
}

R3MeshFace* R3Mesh::FaceBetweenEdges(const R3MeshEdge* e1, const R3MeshEdge* e2) const {
  if (e1 == e2) return nullptr;
  for (int i = 0; i < 2; i++) {
    R3MeshFace* f = e1->face[i];
    if (f && (f == e2->face[0] || f == e2->face[1])) return f;
  }
  return nullptr;
}

R3MeshEdge* R3Mesh::EdgeBetweenFaces(const R3MeshFace* f1, const R3MeshFace* f2) const {
  if (f1 == f2) return nullptr;
  for (int i = 0; i < 3; i++) {
    R3MeshEdge* e = f1->edge[i];
    R3MeshFace* other = (e->face[0] == f1) ? e->face[1] : e->face[0];
    if (other == f2) return e;
  }
  return nullptr;
}

R3MeshVertex* R3Mesh::VertexBetweenFaces(const R3MeshFace* f1, const R3MeshFace* f2,
                                         int direction) const {
  if (f1 == f2) return nullptr;
  for (int i = 0; i < 3; i++) {
    R3MeshEdge* e = f1->edge[i];
    R3MeshFace* other = (e->face[0] == f1) ? e->face[1] : e->face[0];
    if (other != f2) continue;
    if (e->face[0] == f1) return e->vertex[1 - (direction ? 1 : 0)];
    return e->vertex[direction ? 1 : 0];
  }
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      if (f1->vertex[i] == f2->vertex[j]) return f1->vertex[i];
    }
  }
  return nullptr;
}

R3MeshFace* R3Mesh::FaceBetweenVertices(const R3MeshVertex* va, const R3MeshVertex* vb,
                                        int direction) const {
  R3MeshEdge* e = EdgeBetweenVertices(va, vb);
  if (!e) return nullptr;
  // face[0] runs from vertex[0] to vertex[1].
  int forward = (e->vertex[0] == va) ? 0 : 1;
  return e->face[direction ? 1 - forward : forward];
}

void R3Mesh::FindConnectedFaces(R3MeshFace* seed, RNArray<R3MeshFace*>& result) {
  R3mesh_mark++;
  std::vector<R3MeshFace*> stack;
  stack.push_back(seed);
  while (!stack.empty()) {
    R3MeshFace* f = stack.back();
    stack.pop_back();
    if (f->mark == R3mesh_mark) continue;
    result.Insert(f);
    for (int i = 0; i < 3; i++) {
      R3MeshEdge* e = f->edge[i];
      R3MeshFace* other = (e->face[0] == f) ? e->face[1] : e->face[0];
      if (other) stack.push_back(other);
    }
    f->mark = R3mesh_mark;
  }
}

// Creation. Every list that will take the new record gets its room before anything
// changes, so a failed allocation leaves the mesh as it was.

namespace {

template <typename Record>
Record* AllocationFailure(const char* what, bool* failed) {
  RNFail("Unable to allocate %s", what);
  *failed = true;
  return nullptr;
}

// The caller's record, or a new one from the pool marked as the mesh's own; null when
// the pool cannot supply one.
template <typename Record, typename Pool>
Record* RecordToLink(Record* record, Pool& pool, unsigned owned_flag) {
  if (record) return record;
  void* storage = pool.Allocate(sizeof(Record));
  if (!storage) return nullptr;
  record = new (storage) Record();
  record->flags.Add(owned_flag);
  return record;
}

// Room for one more edge at a vertex. Most vertices end up with about six edges: one
// allocation instead of four.
int ReserveEdgeSlot(R3MeshVertex* vertex) {
  int n = vertex->edges.NEntries();
  return vertex->edges.Reserve(n == 0 ? 8 : n + 1);
}

}  // namespace

R3MeshVertex* R3Mesh::CreateVertex(const R3Point& position, R3MeshVertex* vertex) {
  if (!vertices.Reserve(NVertices() + 1) ||
      !(vertex = RecordToLink(vertex, vertex_pool, R3_MESH_VERTEX_OWNED_FLAG)))
    return AllocationFailure<R3MeshVertex>("mesh vertex", &allocation_failed);
  SetVertexPosition(vertex, position);
  vertex->id = NVertices();
  vertices.Insert(vertex);
  return vertex;
}

R3MeshVertex* R3Mesh::CreateVertex(const R3Point& position, const R3Vector& normal,
                                   R3MeshVertex* vertex) {
  if (!vertices.Reserve(NVertices() + 1) ||
      !(vertex = RecordToLink(vertex, vertex_pool, R3_MESH_VERTEX_OWNED_FLAG)))
    return AllocationFailure<R3MeshVertex>("mesh vertex", &allocation_failed);
  SetVertexPosition(vertex, position);
  vertex->normal = normal;
  vertex->flags.Add(R3_MESH_VERTEX_NORMAL_FLAG);
  vertex->id = NVertices();
  vertices.Insert(vertex);
  return vertex;
}

R3MeshEdge* R3Mesh::CreateEdge(R3MeshVertex* va, R3MeshVertex* vb, R3MeshEdge* edge) {
  if (!ReserveEdgeSlot(va) || !ReserveEdgeSlot(vb) || !edges.Reserve(NEdges() + 1) ||
      !(edge = RecordToLink(edge, edge_pool, R3_MESH_EDGE_OWNED_FLAG)))
    return AllocationFailure<R3MeshEdge>("mesh edge", &allocation_failed);
  edge->vertex[0] = va;
  edge->vertex[1] = vb;
  edge->id = NEdges();
  va->edges.Insert(edge);
  vb->edges.Insert(edge);
  edges.Insert(edge);
  return edge;
}

R3MeshFace* R3Mesh::CreateFace(R3MeshVertex* va, R3MeshVertex* vb, R3MeshVertex* vc,
                               R3MeshFace* face) {
  R3MeshEdge* e1 = EdgeBetweenVertices(va, vb);
  if (!e1 && !(e1 = CreateEdge(va, vb, nullptr))) return nullptr;
  R3MeshEdge* e2 = EdgeBetweenVertices(vb, vc);
  if (!e2 && !(e2 = CreateEdge(vb, vc, nullptr))) return nullptr;
  R3MeshEdge* e3 = EdgeBetweenVertices(vc, va);
  if (!e3 && !(e3 = CreateEdge(vc, va, nullptr))) return nullptr;
  return CreateFace(va, vb, vc, e1, e2, e3, face);
}

R3MeshFace* R3Mesh::CreateFace(R3MeshEdge* e1, R3MeshEdge* e2, R3MeshEdge* e3, R3MeshFace* face) {
  R3MeshVertex* va = VertexBetweenEdges(e3, e1);
  R3MeshVertex* vb = VertexBetweenEdges(e1, e2);
  R3MeshVertex* vc = VertexBetweenEdges(e2, e3);
  return CreateFace(va, vb, vc, e1, e2, e3, face);
}

R3MeshFace* R3Mesh::CreateFace(R3MeshVertex* va, R3MeshVertex* vb, R3MeshVertex* vc, R3MeshEdge* e1,
                               R3MeshEdge* e2, R3MeshEdge* e3, R3MeshFace* face) {
  // Every side must be free before anything changes.
  R3MeshVertex* a[3] = {va, vb, vc};
  R3MeshVertex* b[3] = {vb, vc, va};
  R3MeshEdge* e[3] = {e1, e2, e3};
  for (int i = 0; i < 3; i++) {
    if (e[i]->vertex[0] == a[i] && e[i]->face[0]) return nullptr;
    if (e[i]->vertex[0] == b[i] && e[i]->face[1]) return nullptr;
  }
  if (!faces.Reserve(NFaces() + 1) ||
      !(face = RecordToLink(face, face_pool, R3_MESH_FACE_OWNED_FLAG)))
    return AllocationFailure<R3MeshFace>("mesh face", &allocation_failed);
  UpdateFaceRefs(face, va, vb, vc, e1, e2, e3);
  face->id = NFaces();
  faces.Insert(face);
  return face;
}

void R3Mesh::UpdateFaceRefs(R3MeshFace* face, R3MeshVertex* va, R3MeshVertex* vb, R3MeshVertex* vc,
                            R3MeshEdge* e1, R3MeshEdge* e2, R3MeshEdge* e3) {
  face->vertex[0] = va;
  face->vertex[1] = vb;
  face->vertex[2] = vc;
  face->edge[0] = e1;
  face->edge[1] = e2;
  face->edge[2] = e3;
  R3MeshVertex* a[3] = {va, vb, vc};
  for (int i = 0; i < 3; i++) {
    R3MeshEdge* e = face->edge[i];
    if (e->vertex[0] == a[i])
      e->face[0] = face;
    else
      e->face[1] = face;
  }
  face->flags.Remove(R3_MESH_FACE_PLANE_FLAG | R3_MESH_FACE_BBOX_FLAG);
}

// Deletion.

void R3Mesh::DeleteFace(R3MeshFace* face) {
  for (int i = 0; i < 3; i++) {
    R3MeshEdge* e = face->edge[i];
    if (!e) continue;
    if (e->face[0] == face) e->face[0] = nullptr;
    if (e->face[1] == face) e->face[1] = nullptr;
  }
  DeallocateFace(face);
}

// Removes the entry of edge from the vertex's list. An edge is listed once per
// endpoint, so searching from both ends finds the same entry as a search from the
// front; emptying a mesh deletes recent edges first, which sit at the back.
static void RemoveFromEdgeList(R3MeshVertex* vertex, R3MeshEdge* edge) {
  RNArray<R3MeshEdge*>& list = vertex->edges;
  for (int i = 0, j = list.NEntries() - 1; i <= j; i++, j--) {
    if (list[i] == edge) {
      list.RemoveKth(i);
      return;
    }
    if (list[j] == edge) {
      list.RemoveKth(j);
      return;
    }
  }
}

void R3Mesh::DeleteEdge(R3MeshEdge* edge) {
  if (edge->face[0]) DeleteFace(edge->face[0]);
  if (edge->face[1]) DeleteFace(edge->face[1]);
  RemoveFromEdgeList(edge->vertex[0], edge);
  RemoveFromEdgeList(edge->vertex[1], edge);
  DeallocateEdge(edge);
}

void R3Mesh::DeleteVertex(R3MeshVertex* vertex) {
  // Each deletion takes the edge out of this list, so the head is always the next one
  // in creation order. (A copy of the list could fail to be made, and would then leave
  // edges pointing at the freed vertex.) An override that keeps the edge ends the walk.
  while (vertex->edges.NEntries() > 0) {
    int n = vertex->edges.NEntries();
    DeleteEdge(vertex->edges[0]);
    if (vertex->edges.NEntries() >= n) break;
  }
  DeallocateVertex(vertex);
}

template <typename Record>
void R3Mesh::RemoveRecord(RNArray<Record*>& records, Record* record, bool owned, RecordPool& pool) {
  int k = record->id;
  Record* last = records.Tail();
  records[k] = last;
  last->id = k;
  records.RemoveTail();
  record->id = -1;
  if (owned) {
    record->~Record();
    pool.Release(record);
  }
}

void R3Mesh::DeallocateVertex(R3MeshVertex* vertex) {
  RemoveRecord(vertices, vertex, vertex->flags & R3_MESH_VERTEX_OWNED_FLAG, vertex_pool);
}

void R3Mesh::DeallocateEdge(R3MeshEdge* edge) {
  RemoveRecord(edges, edge, edge->flags & R3_MESH_EDGE_OWNED_FLAG, edge_pool);
}

void R3Mesh::DeallocateFace(R3MeshFace* face) {
  RemoveRecord(faces, face, face->flags & R3_MESH_FACE_OWNED_FLAG, face_pool);
}

// Cached values.

void R3Mesh::UpdateVertexNormal(R3MeshVertex* vertex) const {
  R3Vector sum(0, 0, 0);
  for (int i = 0; i < vertex->edges.NEntries(); i++) {
    R3MeshEdge* e = vertex->edges[i];
    R3MeshFace* f = (e->vertex[0] == vertex) ? e->face[0] : e->face[1];
    if (!f) continue;
    sum += FacePlane(f).Normal();
  }
  sum.Normalize();
  vertex->normal = sum;
  vertex->flags.Add(R3_MESH_VERTEX_NORMAL_FLAG);
}

void R3Mesh::UpdateVertexCurvature(R3MeshVertex* vertex) const {
  vertex->curvature = VertexGaussCurvature(vertex);
  vertex->flags.Add(R3_MESH_VERTEX_CURVATURE_FLAG);
}

void R3Mesh::UpdateEdgeLength(R3MeshEdge* edge) const {
  edge->length = R3Distance(edge->vertex[0]->position, edge->vertex[1]->position);
  edge->flags.Add(R3_MESH_EDGE_LENGTH_FLAG);
}

void R3Mesh::UpdateFaceArea(R3MeshFace* face) const {
  const R3Point& p0 = face->vertex[0]->position;
  const R3Point& p1 = face->vertex[1]->position;
  const R3Point& p2 = face->vertex[2]->position;
  face->area = 0.5 * ((p1 - p0) % (p2 - p0)).Length();
  face->flags.Add(R3_MESH_FACE_AREA_FLAG);
}

void R3Mesh::UpdateFacePlane(R3MeshFace* face) const {
  face->plane =
      R3Plane(face->vertex[0]->position, face->vertex[1]->position, face->vertex[2]->position);
  face->flags.Add(R3_MESH_FACE_PLANE_FLAG);
}

void R3Mesh::UpdateFaceBBox(R3MeshFace* face) const {
  R3Box box = R3null_box;
  for (int i = 0; i < 3; i++) box.Union(face->vertex[i]->position);
  face->bbox = box;
  face->flags.Add(R3_MESH_FACE_BBOX_FLAG);
}

int R3Mesh::IsValid() const { return 1; }

int R3Mesh::IsValid(R3MeshVertex*) const { return 1; }

int R3Mesh::IsValid(R3MeshEdge*) const { return 1; }

int R3Mesh::IsValid(R3MeshFace*) const { return 1; }

// This build has no drawing back end: the drawing operations do nothing.
void R3Mesh::Draw() const {}
void R3Mesh::DrawVertices() const {}
void R3Mesh::DrawEdges() const {}
void R3Mesh::DrawFaces() const {}
void R3Mesh::DrawVertexIDs() const {}
void R3Mesh::DrawEdgeIDs() const {}
void R3Mesh::DrawFaceIDs() const {}
void R3Mesh::DrawVertex(R3MeshVertex*) const {}
void R3Mesh::DrawEdge(R3MeshEdge*) const {}
void R3Mesh::DrawFace(R3MeshFace*) const {}
