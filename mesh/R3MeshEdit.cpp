// Editing the mesh: splits, swaps, flips and collapses of single records, the length-driven
// subdivision and collapse, vertex merging, and the moves of all vertices at once. Records
// are made and removed only through the virtual record operations, so a derived mesh sees
// every one of them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "mesh/R3Mesh.h"

namespace {

R3MeshVertex* OtherVertex(const R3MeshEdge* e, const R3MeshVertex* v) {
  return (e->vertex[0] == v) ? e->vertex[1] : e->vertex[0];
}

R3MeshFace* OtherFace(const R3MeshEdge* e, const R3MeshFace* f) {
  return (e->face[0] == f) ? e->face[1] : e->face[0];
}

// One face of an edge from a to b, seen from the edge: the face's other edge at a (x) and
// at b (y), its corner opposite the edge (c), the faces beyond x and y (g, h) and its ids.
struct EdgeSide {
  R3MeshFace* face = nullptr;
  R3MeshEdge* x = nullptr;
  R3MeshEdge* y = nullptr;
  R3MeshVertex* c = nullptr;
  R3MeshFace* g = nullptr;
  R3MeshFace* h = nullptr;
  int material = -1;
  int segment = 0;
};

void GatherSides(const R3Mesh& mesh, R3MeshEdge* e, EdgeSide side[2]) {
  R3MeshVertex* a = e->vertex[0];
  R3MeshVertex* b = e->vertex[1];
  for (int i = 0; i < 2; i++) {
    R3MeshFace* f = e->face[i];
    side[i] = EdgeSide();
    if (!f) continue;
    EdgeSide& s = side[i];
    s.face = f;
    s.x = mesh.EdgeAcrossVertex(a, e, f);
    s.y = mesh.EdgeAcrossVertex(b, e, f);
    s.c = OtherVertex(s.y, b);
    s.g = OtherFace(s.x, f);
    s.h = OtherFace(s.y, f);
    s.material = mesh.FaceMaterial(f);
    s.segment = mesh.FaceSegment(f);
  }
}

void CopyIds(R3Mesh* mesh, R3MeshFace* f, int material, int segment) {
  if (!f) return;
  mesh->SetFaceMaterial(f, material);
  mesh->SetFaceSegment(f, segment);
}

// True when the two vertices have a neighbour in common, not counting the far ends of the
// edges to skip.
bool ShareNeighbour(const R3MeshVertex* a, const R3MeshEdge* const skip_a[2], const R3MeshVertex* b,
                    const R3MeshEdge* const skip_b[2]) {
  std::vector<const R3MeshVertex*> around_a;
  around_a.reserve(a->edges.NEntries());
  for (int i = 0; i < a->edges.NEntries(); i++) {
    R3MeshEdge* e = a->edges[i];
    if (e != skip_a[0] && e != skip_a[1]) around_a.push_back(OtherVertex(e, a));
  }
  std::sort(around_a.begin(), around_a.end());
  for (int i = 0; i < b->edges.NEntries(); i++) {
    R3MeshEdge* e = b->edges[i];
    if (e == skip_b[0] || e == skip_b[1]) continue;
    if (std::binary_search(around_a.begin(), around_a.end(), OtherVertex(e, b))) return true;
  }
  return false;
}

void ReplaceCorner(R3MeshFace* f, const R3MeshVertex* from, R3MeshVertex* to) {
  for (int k = 0; k < 3; k++) {
    if (f->vertex[k] == from) f->vertex[k] = to;
  }
}

// After moving vertices directly: every cached length, plane and box is stale.
void InvalidateAllEdgesAndFaces(R3Mesh* mesh) {
  for (int i = 0; i < mesh->NEdges(); i++) mesh->Edge(i)->flags.Remove(R3_MESH_EDGE_LENGTH_FLAG);
  for (int i = 0; i < mesh->NFaces(); i++)
    mesh->Face(i)->flags.Remove(R3_MESH_FACE_PLANE_FLAG | R3_MESH_FACE_BBOX_FLAG);
}

// The Gaussian-weighted mean of every vertex's old neighbours, then each vertex moved to
// it (smoothing) or as far to the other side (sharpening). Lengths are read as the pass
// goes, so later vertices see edges that earlier ones moved; the averaged positions are
// always the old ones.
void SmoothOrSharpen(R3Mesh* mesh, bool sharpen) {
  std::vector<R3Point> old_positions(mesh->NVertices());
  for (int i = 0; i < mesh->NVertices(); i++) old_positions[i] = mesh->Vertex(i)->position;
  for (int i = 0; i < mesh->NVertices(); i++) {
    R3MeshVertex* v = mesh->Vertex(i);
    double mean = mesh->VertexAverageEdgeLength(v);
    const R3Point& old = old_positions[i];
    R3Point sum = old;
    double total = 1;
    for (int k = 0; k < v->edges.NEntries(); k++) {
      R3MeshEdge* e = v->edges[k];
      // A vertex whose edges all have length 0 weighs its neighbours fully.
      double w = 1;
      if (mean > 0) {
        double r = mesh->EdgeLength(e) / mean;
        w = std::exp(-0.5 * r * r);
      }
      sum += old_positions[OtherVertex(e, v)->id] * w;
      total += w;
    }
    R3Point smoothed = sum / total;
    R3Point moved = sharpen ? old * 2.0 - smoothed.Vector() : smoothed;
    mesh->SetVertexPosition(v, moved);
  }
}

}  // namespace

double EdgeLengthCallback(R3MeshEdge* edge, void* mesh) {
  return static_cast<const R3Mesh*>(mesh)->EdgeLength(edge);
}

R3MeshVertex* R3Mesh::SplitEdge(R3MeshEdge* e, const R3Point& point, R3MeshEdge** ea,
                                R3MeshEdge** eb) {
  R3MeshVertex* a = e->vertex[0];
  R3MeshVertex* b = e->vertex[1];
  EdgeSide side[2];
  GatherSides(*this, e, side);
  // The vertex comes first, so a failed allocation leaves the mesh as it was.
  R3MeshVertex* v = CreateVertex(point, nullptr);
  if (!v) return nullptr;
  for (int i = 0; i < 2; i++) {
    if (side[i].face) DeleteFace(side[i].face);
  }
  DeleteEdge(e);
  R3MeshEdge* h0 = CreateEdge(a, v, nullptr);
  R3MeshEdge* h1 = CreateEdge(v, b, nullptr);
  if (!h0 || !h1) return nullptr;
  // Each new pair of faces keeps the winding of the face it replaces: side 0 runs from a to
  // b, side 1 from b to a.
  R3MeshVertex* from[2] = {a, b};
  R3MeshEdge* half[2] = {h0, h1};
  for (int i = 0; i < 2; i++) {
    const EdgeSide& s = side[i];
    if (!s.face) continue;
    R3MeshEdge* g = CreateEdge(v, s.c, nullptr);
    if (!g) return nullptr;
    R3MeshEdge* at_from = i ? s.y : s.x;
    R3MeshEdge* at_to = i ? s.x : s.y;
    CopyIds(this, CreateFace(s.c, from[i], v, at_from, half[i], g, nullptr), s.material, s.segment);
    CopyIds(this, CreateFace(s.c, v, from[1 - i], g, half[1 - i], at_to, nullptr), s.material,
            s.segment);
  }
  if (ea) *ea = h0;
  if (eb) *eb = h1;
  return v;
}

R3MeshVertex* R3Mesh::SplitEdge(R3MeshEdge* e, const R3Plane& plane) {
  R3Span span(e->vertex[0]->position, e->vertex[1]->position);
  R3Point point;
  double t;
  // Code 4: the segment lies in the plane, so there is no single point to split at.
  if (R3Intersects(span, plane, &point, &t) != 1) return nullptr;
  if (RNIsZero(t) || RNIsEqual(t, span.Length())) return nullptr;
  return SplitEdge(e, point, nullptr, nullptr);
}

R3MeshVertex* R3Mesh::SubdivideEdge(R3MeshEdge* e) {
  return SplitEdge(e, (e->vertex[0]->position + e->vertex[1]->position) * 0.5, nullptr, nullptr);
}

R3MeshVertex* R3Mesh::SplitFace(R3MeshFace* f, const R3Point& point, R3MeshFace** f0,
                                R3MeshFace** f1, R3MeshFace** f2) {
  R3MeshVertex* q[3] = {f->vertex[0], f->vertex[1], f->vertex[2]};
  R3MeshEdge* k[3] = {f->edge[0], f->edge[1], f->edge[2]};
  int material = FaceMaterial(f), segment = FaceSegment(f);
  R3MeshVertex* v = CreateVertex(point, nullptr);
  if (!v) return nullptr;
  DeleteFace(f);
  R3MeshEdge* s[3];
  for (int i = 0; i < 3; i++) {
    s[i] = CreateEdge(q[i], v, nullptr);
    if (!s[i]) return nullptr;
  }
  R3MeshFace** out[3] = {f0, f1, f2};
  for (int i = 0; i < 3; i++) {
    int j = (i + 1) % 3;
    R3MeshFace* g = CreateFace(v, q[i], q[j], s[i], k[i], s[j], nullptr);
    CopyIds(this, g, material, segment);
    if (out[i]) *out[i] = g;
  }
  return v;
}

void R3Mesh::SubdivideFace(R3MeshFace* f) {
  R3MeshVertex* q[3] = {f->vertex[0], f->vertex[1], f->vertex[2]};
  R3MeshEdge* k[3] = {f->edge[0], f->edge[1], f->edge[2]};
  int material = FaceMaterial(f), segment = FaceSegment(f);
  DeleteFace(f);
  R3MeshVertex* m[3];
  for (int i = 0; i < 3; i++) {
    m[i] = SubdivideEdge(k[i]);
    if (!m[i]) return;
  }
  CopyIds(this, CreateFace(q[0], m[0], m[2], nullptr), material, segment);
  CopyIds(this, CreateFace(q[1], m[1], m[0], nullptr), material, segment);
  CopyIds(this, CreateFace(q[2], m[2], m[1], nullptr), material, segment);
  CopyIds(this, CreateFace(m[0], m[1], m[2], nullptr), material, segment);
}

int R3Mesh::SwapEdge(R3MeshEdge* e) {
  R3MeshFace* f0 = e->face[0];
  R3MeshFace* f1 = e->face[1];
  if (!f0 || !f1) return 0;
  EdgeSide side[2];
  GatherSides(*this, e, side);
  R3MeshVertex* c0 = side[0].c;
  R3MeshVertex* c1 = side[1].c;
  // The same opposite corner on both sides would make the new diagonal a loop.
  if (c0 == c1) return 0;
  if (EdgeBetweenVertices(c0, c1)) return 0;
  R3MeshVertex* a = e->vertex[0];
  R3MeshVertex* b = e->vertex[1];
  a->edges.Remove(e);
  b->edges.Remove(e);
  AddVertexEdge(c0, e);
  AddVertexEdge(c1, e);
  e->vertex[0] = c0;
  e->vertex[1] = c1;
  e->flags.Remove(R3_MESH_EDGE_LENGTH_FLAG);
  UpdateFaceRefs(f0, c0, c1, b, e, side[1].y, side[0].y);
  UpdateFacePlane(f0);
  UpdateFaceBBox(f0);
  UpdateFaceRefs(f1, c1, c0, a, e, side[0].x, side[1].x);
  UpdateFacePlane(f1);
  UpdateFaceBBox(f1);
  return 1;
}

void R3Mesh::FlipEdge(R3MeshEdge* e) {
  std::swap(e->vertex[0], e->vertex[1]);
  std::swap(e->face[0], e->face[1]);
}

void R3Mesh::FlipFace(R3MeshFace* f) {
  FlipFacePlane(f);
  std::swap(f->vertex[0], f->vertex[2]);
  std::swap(f->edge[0], f->edge[1]);
}

R3MeshVertex* R3Mesh::CollapseEdge(R3MeshEdge* e, const R3Point& point) {
  R3MeshVertex* a = e->vertex[0];
  R3MeshVertex* b = e->vertex[1];
  EdgeSide side[2];
  GatherSides(*this, e, side);

  // Refusals, before anything changes. Two faces on the same three corners would collapse
  // into one doubled edge; a face whose other two edges are both on the boundary would
  // leave one of them without faces; a common neighbour besides the opposite corners
  // would give two edges between the same vertices.
  if (side[0].face && side[1].face && side[0].c == side[1].c) return nullptr;
  for (const EdgeSide& s : side) {
    if (s.face && !s.g && !s.h) return nullptr;
  }
  const R3MeshEdge* skip_a[2] = {side[0].x, side[1].x};
  const R3MeshEdge* skip_b[2] = {side[0].y, side[1].y};
  if (ShareNeighbour(a, skip_a, b, skip_b)) return nullptr;

  a->edges.Remove(e);
  for (int i = 0; i < b->edges.NEntries(); i++) {
    R3MeshEdge* eb = b->edges[i];
    if (eb != e && eb != side[0].y && eb != side[1].y) AddVertexEdge(a, eb);
  }
  for (const EdgeSide& s : side) {
    if (s.face) s.c->edges.Remove(s.y);
  }
  for (int i = 0; i < b->edges.NEntries(); i++) {
    R3MeshEdge* eb = b->edges[i];
    for (int k = 0; k < 2; k++) {
      if (eb->vertex[k] == b) eb->vertex[k] = a;
    }
  }
  // The face beyond y takes the removed face's place on x, and x takes y's place in it; both
  // traverse x in the same direction once b is a.
  for (const EdgeSide& s : side) {
    if (!s.face) continue;
    for (int k = 0; k < 2; k++) {
      if (s.x->face[k] == s.face) s.x->face[k] = s.h;
    }
    if (s.h) {
      for (int k = 0; k < 3; k++) {
        if (s.h->edge[k] == s.y) s.h->edge[k] = s.x;
      }
    }
  }
  for (int i = 0; i < b->edges.NEntries(); i++) {
    R3MeshEdge* eb = b->edges[i];
    for (int k = 0; k < 2; k++) {
      if (eb->face[k]) ReplaceCorner(eb->face[k], b, a);
    }
  }
  for (const EdgeSide& s : side) {
    if (s.face) DeallocateFace(s.face);
  }
  for (const EdgeSide& s : side) {
    if (s.face) DeallocateEdge(s.y);
  }
  DeallocateEdge(e);
  DeallocateVertex(b);
  SetVertexPosition(a, point);
  return a;
}

R3MeshVertex* R3Mesh::CollapseEdge(R3MeshEdge* e) {
  return CollapseEdge(e, (e->vertex[0]->position + e->vertex[1]->position) * 0.5);
}

R3MeshVertex* R3Mesh::CollapseFace(R3MeshFace* f, const R3Point& point) {
  R3MeshVertex* q2 = f->vertex[2];
  R3MeshEdge* first = EdgeBetweenVertices(f->vertex[0], f->vertex[1]);
  if (!first) return nullptr;
  R3MeshVertex* v = CollapseEdge(first, point);
  if (!v) return nullptr;
  // The face went with the first collapse: the mesh has changed whatever the second does.
  R3MeshEdge* second = EdgeBetweenVertices(v, q2);
  R3MeshVertex* w = second ? CollapseEdge(second, point) : nullptr;
  return w ? w : v;
}

R3MeshVertex* R3Mesh::CollapseFace(R3MeshFace* f) { return CollapseFace(f, FaceCentroid(f)); }

namespace {

// The longest-first heap of the subdivision, keyed by each edge's length as it was pushed:
// splitting moves no vertex, so that is the length the edge keeps while it waits. The
// entries carry their keys, so a comparison reads no edge record, and the pushes, pops and
// sifts are RNHeap's, comparison for comparison, so the edges leave in RNHeap's order.
class LongestEdgeHeap {
 public:
  LongestEdgeHeap() = default;
  LongestEdgeHeap(const LongestEdgeHeap&) = delete;
  LongestEdgeHeap& operator=(const LongestEdgeHeap&) = delete;
  ~LongestEdgeHeap() { delete[] entries_; }

  bool IsEmpty() const { return nentries_ == 0; }
  int NEntries() const { return nentries_; }
  // Entry 0 is the edge that the next Pop returns; the longest edge after it is entry 1 or 2.
  R3MeshEdge* Kth(int k) const { return entries_[k].edge; }
  // Returns 0, heap unchanged, when it cannot grow.
  int Push(R3MeshEdge* edge, double length) {
    if (nentries_ == nallocated_ && !Grow()) return 0;
    entries_[nentries_] = Entry{length, edge};
    BubbleUp(nentries_++);
    return 1;
  }
  R3MeshEdge* Pop() {
    R3MeshEdge* top = entries_[0].edge;
    if (--nentries_ > 0) {
      entries_[0] = entries_[nentries_];
      BubbleDown(0);
    }
    return top;
  }

 private:
  struct Entry {
    double length;
    R3MeshEdge* edge;
  };
  int Grow() {
    if (nallocated_ >= (1 << 30)) return 0;
    const int capacity = (nallocated_ == 0) ? 1 : 2 * nallocated_;
    Entry* grown = new (std::nothrow) Entry[capacity];
    if (!grown) {
      RNFail("Unable to allocate heap entries");
      return 0;
    }
    std::copy(entries_, entries_ + nentries_, grown);
    delete[] entries_;
    entries_ = grown;
    nallocated_ = capacity;
    return 1;
  }
  void BubbleUp(int k) {
    while (k > 0) {
      const int p = (k - 1) / 2;
      if (!(entries_[k].length > entries_[p].length)) break;
      std::swap(entries_[k], entries_[p]);
      k = p;
    }
  }
  void BubbleDown(int k) {
    for (;;) {
      int c = 2 * k + 1;
      if (c >= nentries_) break;
      double cv = entries_[c].length;
      if (c + 1 < nentries_) {
        const double rv = entries_[c + 1].length;
        if (rv > cv) {
          c = c + 1;
          cv = rv;
        }
      }
      if (!(cv > entries_[k].length)) break;
      std::swap(entries_[k], entries_[c]);
      k = c;
    }
  }

  Entry* entries_ = nullptr;
  int nentries_ = 0;
  int nallocated_ = 0;
};

// The heap hands out edges all over the mesh, so every split starts on records that are not
// in the cache. The edges most likely to be split next are asked for ahead: the records of
// the two after the next, and for the next one (whose record was asked for one split ago)
// its vertices and faces.
void ReadAhead(const R3Mesh& mesh, const LongestEdgeHeap& heap) {
  for (int k = 1; k < 3 && k < heap.NEntries(); k++) {
    const char* record = reinterpret_cast<const char*>(heap.Kth(k));
    __builtin_prefetch(record);
    __builtin_prefetch(record + sizeof(R3MeshEdge) - 1);
  }
  if (heap.IsEmpty()) return;
  const R3MeshEdge* next = heap.Kth(0);
  for (int j = 0; j < 2; j++) {
    __builtin_prefetch(mesh.VertexOnEdge(next, j));
    if (mesh.FaceOnEdge(next, j)) __builtin_prefetch(mesh.FaceOnEdge(next, j));
  }
}

}  // namespace

void R3Mesh::SubdivideLongEdges(double max_length) {
  // A bound of 0 or less would split forever; one that is not finite splits nothing.
  if (!(max_length > 0) || !std::isfinite(max_length)) return;
  LongestEdgeHeap heap;
  for (int i = 0; i < NEdges(); i++) {
    const double length = EdgeLength(Edge(i));
    if (length > max_length) heap.Push(Edge(i), length);
  }
  // Every entry is a different live edge: the split removes only the edge just popped.
  while (!heap.IsEmpty()) {
    R3MeshEdge* e = heap.Pop();
    const R3Point& a = e->vertex[0]->position;
    const R3Point& b = e->vertex[1]->position;
    // A midpoint that rounds onto an end cannot shorten the edge.
    R3Point middle = (a + b) * 0.5;
    if (middle == a || middle == b) continue;
    ReadAhead(*this, heap);
    R3MeshVertex* v = SubdivideEdge(e);
    if (!v) return;
    for (int i = 0; i < v->edges.NEntries(); i++) {
      R3MeshEdge* g = v->edges[i];
      const double length = EdgeLength(g);
      if (length > max_length) heap.Push(g, length);
    }
  }
}

namespace {

// An edge waiting for its collapse, with its length when it was queued: a collapse moves
// vertices, and a key read from the records would change under the queue (and could not be
// read at all from a record already freed). An edge may wait more than once; the entries
// with an outdated length are passed over. The entries are held by value, so the queue's
// comparisons stay within its own array.
struct CollapseCandidate {
  R3MeshEdge* edge;
  double length;
};

struct LongerFirst {
  bool operator()(const CollapseCandidate& x, const CollapseCandidate& y) const {
    return x.length > y.length;
  }
};

}  // namespace

void R3Mesh::CollapseShortEdges(double min_length) {
  // Shortest on top; the first entries are ordered in one pass.
  std::vector<CollapseCandidate> first;
  for (int i = 0; i < NEdges(); i++) {
    double length = EdgeLength(Edge(i));
    if (length < min_length) first.push_back(CollapseCandidate{Edge(i), length});
  }
  std::priority_queue<CollapseCandidate, std::vector<CollapseCandidate>, LongerFirst> heap(
      LongerFirst(), std::move(first));
  auto queue = [&](R3MeshEdge* e) {
    double length = EdgeLength(e);
    if (length < min_length) heap.push(CollapseCandidate{e, length});
  };

  // Edges removed by earlier collapses, recognised by address alone: their records may be
  // freed. A collapse removes only edges of its two endpoints, so the edges of both that
  // the surviving vertex no longer has are the ones gone.
  std::unordered_set<const R3MeshEdge*> removed;
  removed.reserve(NEdges());
  std::vector<R3MeshEdge*> before;
  while (!heap.empty()) {
    CollapseCandidate top = heap.top();
    heap.pop();
    R3MeshEdge* e = top.edge;
    if (removed.count(e)) continue;
    // A collapse changes the lengths of the survivor's edges only, and queues again those
    // still short: an entry whose length is outdated is passed over, so an edge that grew
    // past the limit is not collapsed, and the shortest edge is always the next one.
    if (EdgeLength(e) != top.length) continue;
    before.clear();
    for (int k = 0; k < 2; k++) {
      const R3MeshVertex* end = e->vertex[k];
      for (int i = 0; i < end->edges.NEntries(); i++) before.push_back(end->edges[i]);
    }
    R3MeshVertex* v = CollapseEdge(e);
    if (!v) continue;
    for (R3MeshEdge* old : before) {
      if (!v->edges.FindEntry(old)) removed.insert(old);
    }
    for (int i = 0; i < v->edges.NEntries(); i++) queue(v->edges[i]);
  }
}

void R3Mesh::Smooth() { SmoothOrSharpen(this, false); }

void R3Mesh::Sharpen() { SmoothOrSharpen(this, true); }

void R3Mesh::AddRandomNoise(double magnitude) {
  bbox = R3null_box;
  for (int i = 0; i < NVertices(); i++) {
    R3MeshVertex* v = vertices[i];
    double scale = VertexAverageEdgeLength(v) * magnitude;
    double z = RNRandomScalar();
    double y = RNRandomScalar();
    double x = RNRandomScalar();
    v->position += R3Vector(x, y, z) * scale;
    v->flags.Remove(R3_MESH_VERTEX_NORMAL_FLAG);
    bbox.Union(v->position);
  }
  InvalidateAllEdgesAndFaces(this);
}

void R3Mesh::Inflate(double offset) {
  bbox = R3null_box;
  for (int i = 0; i < NVertices(); i++) {
    R3MeshVertex* v = vertices[i];
    double scale = VertexAverageEdgeLength(v) * offset;
    v->position += VertexNormal(v) * scale;
    v->flags.Remove(R3_MESH_VERTEX_NORMAL_FLAG);
    bbox.Union(v->position);
  }
  InvalidateAllEdgesAndFaces(this);
}

void R3Mesh::Transform(const R3Transformation& transformation) {
  bbox = R3null_box;
  for (int i = 0; i < NVertices(); i++) {
    R3MeshVertex* v = vertices[i];
    transformation.Apply(v->position);
    v->flags.Remove(R3_MESH_VERTEX_NORMAL_FLAG);
    bbox.Union(v->position);
  }
  InvalidateAllEdgesAndFaces(this);
}

void R3Mesh::MergeVertex(R3MeshVertex* keep, R3MeshVertex* gone) {
  if (keep == gone) return;
  struct FaceCopy {
    R3MeshVertex* corner[3];
    int material, segment;
  };
  std::vector<FaceCopy> copies;
  std::vector<R3MeshVertex*> wire_ends;
  // Edges that had faces and may lose them: those of keep, and the far edge of every face
  // of gone. None of them ends at gone, so all survive the deletion of gone.
  std::vector<R3MeshEdge*> watched;
  for (int i = 0; i < keep->edges.NEntries(); i++) {
    R3MeshEdge* e = keep->edges[i];
    if ((e->face[0] || e->face[1]) && OtherVertex(e, keep) != gone) watched.push_back(e);
  }
  for (int i = 0; i < gone->edges.NEntries(); i++) {
    R3MeshEdge* e = gone->edges[i];
    if (!e->face[0] && !e->face[1]) wire_ends.push_back(OtherVertex(e, gone));
    // Every face around gone has exactly one edge leaving gone: take it from there.
    R3MeshFace* f = (e->vertex[0] == gone) ? e->face[0] : e->face[1];
    if (!f) continue;
    FaceCopy copy{{f->vertex[0], f->vertex[1], f->vertex[2]}, FaceMaterial(f), FaceSegment(f)};
    for (int k = 0; k < 3; k++) {
      if (copy.corner[k] == gone) {
        copy.corner[k] = keep;
        watched.push_back(f->edge[(k + 1) % 3]);
      }
    }
    copies.push_back(copy);
  }
  DeleteVertex(gone);

  for (const FaceCopy& copy : copies) {
    R3MeshVertex* const* q = copy.corner;
    if (q[0] == q[1] || q[1] == q[2] || q[2] == q[0]) continue;
    // Test the sides first: the vertex form of CreateFace leaves its new edges behind when
    // a side is taken.
    bool free = true;
    for (int k = 0; k < 3 && free; k++) {
      R3MeshEdge* e = EdgeBetweenVertices(q[k], q[(k + 1) % 3]);
      if (e) free = !e->face[(e->vertex[0] == q[k]) ? 0 : 1];
    }
    if (!free) continue;
    CopyIds(this, CreateFace(q[0], q[1], q[2], nullptr), copy.material, copy.segment);
  }
  for (R3MeshVertex* u : wire_ends) {
    if (u != keep && !EdgeBetweenVertices(keep, u)) CreateEdge(keep, u, nullptr);
  }
  // An edge can be watched twice but must be deleted once.
  std::sort(watched.begin(), watched.end());
  watched.erase(std::unique(watched.begin(), watched.end()), watched.end());
  for (R3MeshEdge* e : watched) {
    if (!e->face[0] && !e->face[1]) DeleteEdge(e);
  }
}

namespace {

// The exact merge: every vertex into the first vertex of its position, found by hashing the
// position itself (cells of a tolerance 0 would have no size).
void MergeEqualVertices(R3Mesh* mesh) {
  struct PositionHash {
    size_t operator()(const std::array<double, 3>& p) const {
      size_t h = 0;
      for (double x : p) h = h * 1000003u ^ std::hash<double>()(x);
      return h;
    }
  };
  std::unordered_map<std::array<double, 3>, R3MeshVertex*, PositionHash> first;
  std::vector<std::pair<R3MeshVertex*, R3MeshVertex*>> merges;
  for (int i = 0; i < mesh->NVertices(); i++) {
    R3MeshVertex* v = mesh->Vertex(i);
    const R3Point& p = mesh->VertexPosition(v);
    if (!std::isfinite(p.X()) || !std::isfinite(p.Y()) || !std::isfinite(p.Z())) continue;
    // + 0.0 makes -0 the 0 it equals.
    auto found = first.emplace(std::array<double, 3>{p.X() + 0.0, p.Y() + 0.0, p.Z() + 0.0}, v);
    if (!found.second) merges.emplace_back(found.first->second, v);
  }
  for (const auto& m : merges) mesh->MergeVertex(m.first, m.second);
}

}  // namespace

void R3Mesh::MergeCoincidentVertices(double epsilon) {
  double tolerance = (epsilon >= 0) ? epsilon : RN_EPSILON;
  if (tolerance == 0) {
    MergeEqualVertices(this);
    return;
  }
  // Cells twice the tolerance wide: a vertex within the tolerance of another lies in one of
  // the 27 cells around it, with half a cell to spare for the rounding of the cell index.
  double cell = 2 * tolerance;
  R3Box box = R3null_box;
  std::vector<R3MeshVertex*> all;
  all.reserve(NVertices());
  for (int i = 0; i < NVertices(); i++) {
    R3MeshVertex* v = vertices[i];
    if (!std::isfinite(v->position.X()) || !std::isfinite(v->position.Y()) ||
        !std::isfinite(v->position.Z()))
      continue;
    all.push_back(v);
    box.Union(v->position);
  }
  // Cell indices are clamped well inside 64 bits; clamped cells only hold more vertices.
  auto index = [&](double coordinate, double minimum) {
    double c = std::floor((coordinate - minimum) / cell);
    return static_cast<int64_t>(std::min(c, 1e15));
  };
  struct CellHash {
    size_t operator()(const std::array<int64_t, 3>& k) const {
      uint64_t h = static_cast<uint64_t>(k[0]) * 73856093u;
      h ^= static_cast<uint64_t>(k[1]) * 19349663u;
      h ^= static_cast<uint64_t>(k[2]) * 83492791u;
      return static_cast<size_t>(h);
    }
  };
  // The vertices kept so far, by cell, with their places in the vertex list.
  std::unordered_map<std::array<int64_t, 3>, std::vector<std::pair<size_t, R3MeshVertex*>>,
                     CellHash>
      kept;
  std::vector<std::pair<R3MeshVertex*, R3MeshVertex*>> merges;
  for (size_t n = 0; n < all.size(); n++) {
    R3MeshVertex* v = all[n];
    const R3Point& p = v->position;
    std::array<int64_t, 3> key = {index(p.X(), box.XMin()), index(p.Y(), box.YMin()),
                                  index(p.Z(), box.ZMin())};
    // The first kept vertex in list order, whichever cell holds it.
    std::pair<size_t, R3MeshVertex*> target(all.size(), nullptr);
    for (int dx = -1; dx <= 1; dx++) {
      for (int dy = -1; dy <= 1; dy++) {
        for (int dz = -1; dz <= 1; dz++) {
          auto found = kept.find({key[0] + dx, key[1] + dy, key[2] + dz});
          if (found == kept.end()) continue;
          for (const auto& u : found->second) {
            if (u.first > target.first) break;
            const R3Point& q = u.second->position;
            if (std::fabs(p.X() - q.X()) <= tolerance && std::fabs(p.Y() - q.Y()) <= tolerance &&
                std::fabs(p.Z() - q.Z()) <= tolerance) {
              target = u;
              break;
            }
          }
        }
      }
    }
    if (target.second)
      merges.emplace_back(target.second, v);
    else
      kept[key].emplace_back(n, v);
  }
  for (const auto& m : merges) MergeVertex(m.first, m.second);
}
