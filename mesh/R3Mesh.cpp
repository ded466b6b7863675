// The mesh records, their creation, deletion and adjacency, and the cached values.
#include "mesh/R3Mesh.h"

#include "foundation/RNThreads.h"

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <new>
#include <thread>
#include <typeinfo>
#include <vector>

int R3mesh_mark = 1;

// A large mesh is mostly records: a field added to one costs bytes per triangle.
static_assert(sizeof(void*) != 8 || sizeof(R3MeshVertex) == 48, "vertex record grew");
static_assert(sizeof(void*) != 8 || sizeof(R3MeshEdge) == 40, "edge record grew");
static_assert(sizeof(void*) != 8 || sizeof(R3MeshFace) == 56, "face record grew");

R3MeshVertex::R3MeshVertex() : edges(), position(0, 0, 0), flags(), id(-1) {}

R3MeshEdge::R3MeshEdge() : vertex{nullptr, nullptr}, face{nullptr, nullptr}, flags(), id(-1) {}

R3MeshFace::R3MeshFace()
    : vertex{nullptr, nullptr, nullptr}, edge{nullptr, nullptr, nullptr}, flags(), id(-1) {}

// Large storage starts on a huge-page boundary (the bytes before it are never touched), so
// that the system can back all of it with huge pages when it has them free. raw receives
// the address to free. With touch, the pages are supplied at once by several threads: a
// fresh page costs the system far more than the reader spends filling it, and the cores
// share that cost instead of one core taking a fault per page.
namespace {
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
constexpr size_t kTouchedBytes = size_t(8) << 20;  // below this one thread is as quick

void TouchPages(char* start, size_t bytes) {
  constexpr size_t kPage = 4096;
  const size_t npages = (bytes + kPage - 1) / kPage;
  const int threads = (int)std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
  RNSplitAcross(npages, threads, [start](size_t first, size_t count, int) {
    volatile char* page = start + first * kPage;
    for (size_t i = 0; i < count; i++) page[i * kPage] = 0;
  });
}

char* AllocateLarge(size_t bytes, void** raw, bool touch = false) {
  if (bytes < 2 * kHugePage) {
    *raw = malloc(bytes);
    return static_cast<char*>(*raw);
  }
  *raw = malloc(bytes + kHugePage);
  if (!*raw) return nullptr;
  char* start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(*raw) + kHugePage - 1) &
                                        ~(kHugePage - 1));
  RNPreferHugePages(start, bytes);
  if (touch && bytes >= kTouchedBytes) TouchPages(start, bytes);
  return start;
}

// Record pools. A chunk starts with a link to the previous chunk and the address to free,
// so the records after them keep the alignment of doubles and pointers. Chunks double in
// size, so that a small mesh stays small and a large one is a few large blocks.
constexpr size_t kChunkHeader = 16;
constexpr size_t kFirstChunkBytes = size_t(1) << 14;
constexpr size_t kLargestChunkBytes = size_t(1) << 25;
}  // namespace

void* R3Mesh::RecordPool::Allocate(size_t size) {
  if (free_list) {
    void* record = free_list;
    free_list = *static_cast<void**>(record);
    return record;
  }
  if (!next || static_cast<size_t>(end - next) < size) {
    size_t bytes = chunk_bytes ? 2 * chunk_bytes : kFirstChunkBytes;
    if (bytes > kLargestChunkBytes) bytes = kLargestChunkBytes;
    if (bytes < kChunkHeader + size) bytes = kChunkHeader + size;
    void* raw;
    char* chunk = AllocateLarge(bytes, &raw);
    if (!chunk) return nullptr;
    void** header = reinterpret_cast<void**>(chunk);
    header[0] = chunks;
    header[1] = raw;
    chunks = chunk;
    chunk_bytes = bytes;
    next = chunk + kChunkHeader;
    end = chunk + bytes;
  }
  void* record = next;
  next += size;
  return record;
}

void R3Mesh::RecordPool::Prepare(size_t bytes) {
  if (next && static_cast<size_t>(end - next) >= bytes) return;
  void* raw;
  char* chunk = AllocateLarge(kChunkHeader + bytes, &raw, true);
  if (!chunk) return;
  // The rest of the chunk before it stays unused: untouched, it takes no memory.
  void** header = reinterpret_cast<void**>(chunk);
  header[0] = chunks;
  header[1] = raw;
  chunks = chunk;
  chunk_bytes = std::max(chunk_bytes, std::min(kChunkHeader + bytes, kLargestChunkBytes));
  next = chunk + kChunkHeader;
  end = chunk + kChunkHeader + bytes;
}

void R3Mesh::ExpectVertices(int n) {
  if (n > 0) edge_slot_pool.Prepare(static_cast<size_t>(n) * kEdgeSlots * sizeof(void*));
}

void R3Mesh::ExpectFaces(int n) {
  if (n <= 0) return;
  face_pool.Prepare(static_cast<size_t>(n) * sizeof(R3MeshFace));
  // A closed mesh has three edges for every two faces.
  edge_pool.Prepare(static_cast<size_t>(n) / 2 * 3 * sizeof(R3MeshEdge));
}

void R3Mesh::RecordPool::Clear() {
  while (chunks) {
    void** header = static_cast<void**>(chunks);
    chunks = header[0];
    free(header[1]);
  }
  free_list = nullptr;
  next = end = nullptr;
  chunk_bytes = 0;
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

// Record blocks: n records after a header that keeps n and the address to free, in
// storage of the C allocator, so that the block of a large file is backed by huge pages
// before its records are built.
namespace {
constexpr size_t kBlockHeader = 16;

template <typename Record>
Record* NewRecordBlock(int n) {
  void* raw;
  char* storage = AllocateLarge(kBlockHeader + static_cast<size_t>(n) * sizeof(Record), &raw, true);
  if (!storage) return nullptr;
  void** header = reinterpret_cast<void**>(storage);
  header[0] = reinterpret_cast<void*>(static_cast<uintptr_t>(n));
  header[1] = raw;
  Record* block = reinterpret_cast<Record*>(storage + kBlockHeader);
  for (int i = 0; i < n; i++) new (&block[i]) Record();
  return block;
}

template <typename Record>
void DeleteRecordBlock(Record* block) {
  if (!block) return;
  void** header = reinterpret_cast<void**>(reinterpret_cast<char*>(block) - kBlockHeader);
  size_t n = static_cast<size_t>(reinterpret_cast<uintptr_t>(header[0]));
  for (size_t i = 0; i < n; i++) block[i].~Record();
  free(header[1]);
}

// Keeps block as the newest of its kind, the one before it among the old ones; the new
// block is freed again when the old one cannot be listed.
template <typename Record>
Record* KeepBlock(Record* block, Record** newest, RNArray<Record*>* old_blocks) {
  if (!block) return nullptr;
  if (*newest && !old_blocks->Insert(*newest)) {
    DeleteRecordBlock(block);
    return nullptr;
  }
  *newest = block;
  return block;
}
}  // namespace

void R3Mesh::Empty() {
  while (NFaces() > 0) DeleteFace(faces[0]);
  while (NEdges() > 0) DeleteEdge(edges[0]);
  while (NVertices() > 0) DeleteVertex(vertices[0]);
  DeleteRecordBlock(vertex_block);
  vertex_block = nullptr;
  DeleteRecordBlock(face_block);
  face_block = nullptr;
  for (int i = 0; i < old_vertex_blocks.NEntries(); i++) DeleteRecordBlock(old_vertex_blocks[i]);
  for (int i = 0; i < old_face_blocks.NEntries(); i++) DeleteRecordBlock(old_face_blocks[i]);
  old_vertex_blocks.Empty(1);
  old_face_blocks.Empty(1);
  // Every owned record has been returned to its pool by now.
  vertex_pool.Clear();
  edge_pool.Clear();
  face_pool.Clear();
  edge_slot_pool.Clear();
  vertex_normals.Clear();
  vertex_curvatures.Clear();
  edge_lengths.Clear();
  face_areas.Clear();
  face_planes.Clear();
  face_boxes.Clear();
  vertex_values.Clear();
  edge_values.Clear();
  face_values.Clear();
  vertex_data.Clear();
  edge_data.Clear();
  face_data.Clear();
  vertex_marks.Clear();
  edge_marks.Clear();
  face_marks.Clear();
  face_materials.Clear();
  face_segments.Clear();
  allocation_failed = false;
}

R3MeshVertex* R3Mesh::AllocateVertexBlock(int n) {
  if (n <= 0) return nullptr;
  // The block before it stays in use; it must not be lost when it cannot be listed.
  return KeepBlock(NewRecordBlock<R3MeshVertex>(n), &vertex_block, &old_vertex_blocks);
}

R3MeshFace* R3Mesh::AllocateFaceBlock(int n) {
  if (n <= 0) return nullptr;
  return KeepBlock(NewRecordBlock<R3MeshFace>(n), &face_block, &old_face_blocks);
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
  R3Plane tangent(v->position, VertexNormal(v));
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
  return face_boxes.Current(face->id);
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
  // Without a mark for every face the walk would never end.
  if (!face_marks.Reserve(NFaces())) {
    RNFail("Unable to allocate mesh values");
    return;
  }
  R3mesh_mark++;
  std::vector<R3MeshFace*> stack;
  stack.push_back(seed);
  while (!stack.empty()) {
    R3MeshFace* f = stack.back();
    stack.pop_back();
    int& mark = face_marks.Slot(f->id);
    if (mark == R3mesh_mark) continue;
    result.Insert(f);
    for (int i = 0; i < 3; i++) {
      R3MeshEdge* e = f->edge[i];
      R3MeshFace* other = (e->face[0] == f) ? e->face[1] : e->face[0];
      if (other) stack.push_back(other);
    }
    mark = R3mesh_mark;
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

}  // namespace

int R3Mesh::GrowEdgeSlots(R3MeshVertex* vertex) {
  RNArray<R3MeshEdge*>& list = vertex->edges;
  int n = list.NEntries();
  // Most vertices end up with about six edges: eight slots from the mesh take them all.
  if (list.NAllocated() == 0) {
    void* slots = edge_slot_pool.Allocate(kEdgeSlots * sizeof(void*));
    return slots && list.UseStorage(static_cast<void**>(slots), kEdgeSlots);
  }
  void** lent = list.UsesGivenStorage() ? reinterpret_cast<void**>(list.Entries()) : nullptr;
  if (!list.Reserve(n + 1)) return 0;
  if (lent) edge_slot_pool.Release(lent);
  return 1;
}

R3MeshVertex* R3Mesh::CreateVertex(const R3Point& position, R3MeshVertex* vertex) {
  if (!vertices.Reserve(NVertices() + 1) ||
      !(vertex = RecordToLink(vertex, vertex_pool, R3_MESH_VERTEX_OWNED_FLAG)))
    return AllocationFailure<R3MeshVertex>("mesh vertex", &allocation_failed);
  // A record of the caller's brings no cached curvature: that lives in the mesh.
  vertex->flags.Remove(R3_MESH_VERTEX_CURVATURE_FLAG);
  SetVertexPosition(vertex, position);
  vertex->id = NVertices();
  ResetVertexSide(vertex->id);
  vertices.Insert(vertex);
  return vertex;
}

R3MeshVertex* R3Mesh::CreateVertex(const R3Point& position, const R3Vector& normal,
                                   R3MeshVertex* vertex) {
  if (!vertices.Reserve(NVertices() + 1) || !vertex_normals.Reserve(NVertices() + 1) ||
      !(vertex = RecordToLink(vertex, vertex_pool, R3_MESH_VERTEX_OWNED_FLAG)))
    return AllocationFailure<R3MeshVertex>("mesh vertex", &allocation_failed);
  vertex->flags.Remove(R3_MESH_VERTEX_CURVATURE_FLAG);
  SetVertexPosition(vertex, position);
  vertex->id = NVertices();
  ResetVertexSide(vertex->id);
  vertex_normals.Slot(vertex->id) = normal;
  vertex->flags.Add(R3_MESH_VERTEX_NORMAL_FLAG);
  vertices.Insert(vertex);
  return vertex;
}

R3MeshEdge* R3Mesh::CreateEdge(R3MeshVertex* va, R3MeshVertex* vb, R3MeshEdge* edge) {
  if (!ReserveEdgeSlot(va) || !ReserveEdgeSlot(vb) || !edges.Reserve(NEdges() + 1) ||
      !(edge = RecordToLink(edge, edge_pool, R3_MESH_EDGE_OWNED_FLAG)))
    return AllocationFailure<R3MeshEdge>("mesh edge", &allocation_failed);
  edge->flags.Remove(R3_MESH_EDGE_LENGTH_FLAG);
  edge->vertex[0] = va;
  edge->vertex[1] = vb;
  edge->id = NEdges();
  ResetEdgeSide(edge->id);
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
  face->flags.Remove(R3_MESH_FACE_AREA_FLAG);
  UpdateFaceRefs(face, va, vb, vc, e1, e2, e3);
  face->id = NFaces();
  ResetFaceSide(face->id);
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
  // The slots lent to its edge list come back, so that a record of the caller's can
  // outlive the mesh.
  RNArray<R3MeshEdge*>& list = vertex->edges;
  if (list.UsesGivenStorage()) {
    void** lent = reinterpret_cast<void**>(list.Entries());
    if (list.LeaveStorage()) edge_slot_pool.Release(lent);
  }
  const int k = vertex->id, last = NVertices() - 1;
  RemoveRecord(vertices, vertex, vertex->flags & R3_MESH_VERTEX_OWNED_FLAG, vertex_pool);
  if (k != last) MoveVertexSide(last, k);
}

void R3Mesh::DeallocateEdge(R3MeshEdge* edge) {
  const int k = edge->id, last = NEdges() - 1;
  RemoveRecord(edges, edge, edge->flags & R3_MESH_EDGE_OWNED_FLAG, edge_pool);
  if (k != last) MoveEdgeSide(last, k);
}

void R3Mesh::DeallocateFace(R3MeshFace* face) {
  const int k = face->id, last = NFaces() - 1;
  RemoveRecord(faces, face, face->flags & R3_MESH_FACE_OWNED_FLAG, face_pool);
  if (k != last) MoveFaceSide(last, k);
}

// Side values.

template <typename T>
void R3Mesh::StoreSideWithRoom(R3MeshSideValues<T>& side, int id, const T& value) {
  bool stored;
  side.Slot(id, &stored) = value;
  if (!stored && id >= 0) {
    RNFail("Unable to allocate mesh values");
    allocation_failed = true;
  }
}
template void R3Mesh::StoreSideWithRoom<double>(R3MeshSideValues<double>&, int, const double&);
template void R3Mesh::StoreSideWithRoom<void*>(R3MeshSideValues<void*>&, int, void* const&);
template void R3Mesh::StoreSideWithRoom<int>(R3MeshSideValues<int>&, int, const int&);

void R3Mesh::ResetVertexSide(int k) {
  vertex_values.Reset(k);
  vertex_data.Reset(k);
  vertex_marks.Reset(k);
}

void R3Mesh::ResetEdgeSide(int k) {
  edge_values.Reset(k);
  edge_data.Reset(k);
  edge_marks.Reset(k);
}

void R3Mesh::ResetFaceSide(int k) {
  face_values.Reset(k);
  face_data.Reset(k);
  face_marks.Reset(k);
  face_materials.Reset(k);
  face_segments.Reset(k);
}

void R3Mesh::MoveVertexSide(int from, int to) {
  vertex_normals.Move(from, to);
  vertex_curvatures.Move(from, to);
  vertex_values.Move(from, to);
  vertex_data.Move(from, to);
  vertex_marks.Move(from, to);
}

void R3Mesh::MoveEdgeSide(int from, int to) {
  edge_lengths.Move(from, to);
  edge_values.Move(from, to);
  edge_data.Move(from, to);
  edge_marks.Move(from, to);
}

void R3Mesh::MoveFaceSide(int from, int to) {
  face_areas.Move(from, to);
  face_planes.Move(from, to);
  face_boxes.Move(from, to);
  face_values.Move(from, to);
  face_data.Move(from, to);
  face_marks.Move(from, to);
  face_materials.Move(from, to);
  face_segments.Move(from, to);
}

// Cached values. A flag is set only when the value found storage; otherwise the value
// waits in the side array's scratch entry, where the accessor that asked for it reads it.

namespace {
template <typename T>
void StoreCached(R3MeshSideValues<T>& side, int id, const T& value, R3MeshFlags* flags,
                 uint32_t flag) {
  bool stored;
  side.Slot(id, &stored) = value;
  if (stored) flags->Add(flag);
}
}  // namespace

void R3Mesh::UpdateVertexNormal(R3MeshVertex* vertex) const {
  R3Vector sum(0, 0, 0);
  for (int i = 0; i < vertex->edges.NEntries(); i++) {
    R3MeshEdge* e = vertex->edges[i];
    R3MeshFace* f = (e->vertex[0] == vertex) ? e->face[0] : e->face[1];
    if (!f) continue;
    sum += FacePlane(f).Normal();
  }
  sum.Normalize();
  StoreCached(vertex_normals, vertex->id, sum, &vertex->flags, R3_MESH_VERTEX_NORMAL_FLAG);
}

void R3Mesh::UpdateVertexCurvature(R3MeshVertex* vertex) const {
  StoreCached(vertex_curvatures, vertex->id, VertexGaussCurvature(vertex), &vertex->flags,
              R3_MESH_VERTEX_CURVATURE_FLAG);
}

void R3Mesh::UpdateEdgeLength(R3MeshEdge* edge) const {
  StoreCached(edge_lengths, edge->id,
              R3Distance(edge->vertex[0]->position, edge->vertex[1]->position), &edge->flags,
              R3_MESH_EDGE_LENGTH_FLAG);
}

double R3Mesh::ComputeFaceArea(const R3MeshFace* face) {
  const R3Point& p0 = face->vertex[0]->position;
  const R3Point& p1 = face->vertex[1]->position;
  const R3Point& p2 = face->vertex[2]->position;
  return 0.5 * ((p1 - p0) % (p2 - p0)).Length();
}

void R3Mesh::UpdateFaceArea(R3MeshFace* face) const {
  StoreCached(face_areas, face->id, ComputeFaceArea(face), &face->flags, R3_MESH_FACE_AREA_FLAG);
}

double R3Mesh::PassingFaceArea(const R3MeshFace* face) const {
  // A derived mesh may compute areas its own way: only R3Mesh's own update is skipped.
  if ((face->flags & R3_MESH_FACE_AREA_FLAG) || (typeid(*this) != typeid(R3Mesh)))
    return FaceArea(face);
  return ComputeFaceArea(face);
}

void R3Mesh::UpdateFacePlane(R3MeshFace* face) const {
  StoreCached(
      face_planes, face->id,
      R3Plane(face->vertex[0]->position, face->vertex[1]->position, face->vertex[2]->position),
      &face->flags, R3_MESH_FACE_PLANE_FLAG);
}

void R3Mesh::UpdateFaceBBox(R3MeshFace* face) const {
  R3Box box = R3null_box;
  for (int i = 0; i < 3; i++) box.Union(face->vertex[i]->position);
  StoreCached(face_boxes, face->id, box, &face->flags, R3_MESH_FACE_BBOX_FLAG);
}

void R3Mesh::FlipFacePlane(R3MeshFace* face) {
  R3Plane* plane = face_planes.Find(face->id);
  if (plane) plane->Flip();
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
