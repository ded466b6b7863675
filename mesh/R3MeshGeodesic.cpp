// Geodesic distances along the mesh edges with Dijkstra's algorithm.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "mesh/R3Mesh.h"

double DijkstraDataValue(DijkstraData* data, void*) { return data->distance; }

namespace {

// The largest finite float: the distance of a vertex not reached.
constexpr double kUnreached = 3.4028234663852886e38;

// The records wait keyed by their distance field, the heap keeping each record's slot
// address in its heap_slot field.
typedef RNHeap<DijkstraData*> DijkstraHeap;

constexpr int kDistanceOffset = static_cast<int>(offsetof(DijkstraData, distance));
constexpr int kSlotOffset = static_cast<int>(offsetof(DijkstraData, heap_slot));

// Restores the order after the distance of a waiting record went down. The record's slot
// index follows from its registered slot and the top record's, which is the first slot:
// a logarithmic sift up, where Update would first search the whole heap for the record.
void Lowered(DijkstraHeap& heap, DijkstraData* d) {
  if (!d->heap_slot) return;
  heap.BubbleUp(static_cast<int>(d->heap_slot - heap.Peek()->heap_slot));
}

void Report(const char* message) { fwrite(message, 1, strlen(message), stderr); }

// One record per vertex, unreached; null after the failure has been reported.
DijkstraData* CreateRecords(const RNArray<R3MeshVertex*>& vertices) {
  int n = vertices.NEntries();
  DijkstraData* records = new (std::nothrow) DijkstraData[n > 0 ? n : 1];
  if (!records) {
    Report("Unable to allocate temporary data for geodesic distances.\n");
    return nullptr;
  }
  for (int i = 0; i < n; i++) records[i] = DijkstraData{vertices[i], nullptr, nullptr, kUnreached};
  return records;
}

// Offers every neighbour of the record's vertex a path through it. Returns 0 when the heap
// cannot grow (reported by the heap).
int Relax(const R3Mesh& mesh, DijkstraData* records, const DijkstraData* r, DijkstraHeap& heap) {
  const R3MeshVertex* v = r->vertex;
  for (int i = 0; i < v->edges.NEntries(); i++) {
    R3MeshEdge* e = v->edges[i];
    const R3MeshVertex* u = (e->vertex[0] == v) ? e->vertex[1] : e->vertex[0];
    DijkstraData* d = &records[u->id];
    double candidate = r->distance + mesh.EdgeLength(e);
    if (!(candidate < d->distance)) continue;
    bool waiting = d->distance != kUnreached;
    d->edge = e;
    d->distance = candidate;
    if (waiting)
      Lowered(heap, d);
    else if (!heap.Push(d))
      return 0;
  }
  return 1;
}

// The mesh's edges as a search of the whole mesh reads them: for vertex k the far ends (by
// id) and lengths of its edges, in the order of its edge list, side by side in one array, so
// that a settled vertex reads one contiguous run instead of an edge record and a vertex
// record per neighbour. The edges themselves are kept only when the paths are asked for.
class EdgeGraph {
 public:
  // Returns 0 when the memory cannot be had, -1 when the mesh has more edge ends than an
  // int counts.
  int Build(const R3Mesh& mesh, bool keep_edges) {
    const int n = mesh.NVertices();
    size_t ends = 0;
    for (int k = 0; k < n; k++) ends += mesh.VertexDegree(mesh.Vertex(k));
    if (ends > 0x7fffffff) return -1;
    if (!Allocate(n, ends, keep_edges)) return 0;
    int at = 0;
    for (int k = 0; k < n; k++) {
      const R3MeshVertex* v = mesh.Vertex(k);
      first_[k] = at;
      for (int i = 0; i < mesh.VertexDegree(v); i++, at++) {
        R3MeshEdge* e = mesh.EdgeOnVertex(v, i);
        const R3MeshVertex* a = mesh.VertexOnEdge(e, 0);
        far_[at] = mesh.VertexID(a == v ? mesh.VertexOnEdge(e, 1) : a);
        length_[at] = mesh.EdgeLength(e);
        if (keep_edges) edge_[at] = e;
      }
    }
    first_[n] = at;
    return 1;
  }

  int First(int k) const { return first_[k]; }
  int Far(int i) const { return far_[i]; }
  double Length(int i) const { return length_[i]; }
  R3MeshEdge* Edge(int i) const { return edge_[i]; }

 private:
  int Allocate(int n, size_t ends, bool keep_edges) {
    const size_t size = ends > 0 ? ends : 1;
    first_.reset(new (std::nothrow) int[n + 1]);
    far_.reset(new (std::nothrow) int[size]);
    length_.reset(new (std::nothrow) double[size]);
    if (keep_edges) edge_.reset(new (std::nothrow) R3MeshEdge*[size]);
    return first_ && far_ && length_ && (edge_ || !keep_edges);
  }

  std::unique_ptr<int[]> first_;  // vertex k's run is [first_[k], first_[k + 1])
  std::unique_ptr<int[]> far_;
  std::unique_ptr<double[]> length_;
  std::unique_ptr<R3MeshEdge*[]> edge_;  // null unless the paths are asked for
};

// The search heap's order on vertex ids keyed by a distance array: the same pushes, pops and
// sifts, comparison for comparison, as RNHeap with the smallest key on top, so that vertices
// leave it in the same order as from the records' heap.
class VertexHeap {
 public:
  // Room for every vertex once; returns 0 when the memory cannot be had.
  int Allocate(int n) {
    entries_.reset(new (std::nothrow) int[n > 0 ? n : 1]);
    slot_.reset(new (std::nothrow) int[n > 0 ? n : 1]);
    if (!entries_ || !slot_) return 0;
    std::fill(slot_.get(), slot_.get() + n, kNeverQueued);
    return 1;
  }
  bool IsEmpty() const { return nentries_ == 0; }
  // Whether v has left the heap: its distance is final.
  bool Settled(int v) const { return slot_[v] == kSettled; }
  void Push(const double* key, int v) {
    Store(nentries_, v);
    BubbleUp(key, nentries_++);
  }
  int Pop(const double* key) {
    const int top = entries_[0];
    slot_[top] = kSettled;
    if (--nentries_ > 0) {
      Store(0, entries_[nentries_]);
      BubbleDown(key, 0);
    }
    return top;
  }
  // After the key of v, which is in the heap, went down.
  void Lowered(const double* key, int v) { BubbleUp(key, slot_[v]); }

 private:
  void Store(int k, int v) {
    entries_[k] = v;
    slot_[v] = k;
  }
  void BubbleUp(const double* key, int k) {
    while (k > 0) {
      const int p = (k - 1) / 2;
      if (!(key[entries_[k]] < key[entries_[p]])) break;
      const int t = entries_[k];
      Store(k, entries_[p]);
      Store(p, t);
      k = p;
    }
  }
  void BubbleDown(const double* key, int k) {
    for (;;) {
      int c = 2 * k + 1;
      if (c >= nentries_) break;
      double cv = key[entries_[c]];
      if (c + 1 < nentries_) {
        const double rv = key[entries_[c + 1]];
        if (rv < cv) {
          c = c + 1;
          cv = rv;
        }
      }
      if (!(cv < key[entries_[k]])) break;
      const int t = entries_[k];
      Store(k, entries_[c]);
      Store(c, t);
      k = c;
    }
  }

  static constexpr int kNeverQueued = -2, kSettled = -1;
  std::unique_ptr<int[]> entries_;
  std::unique_ptr<int[]> slot_;  // where each vertex in the heap is, or one of the above
  int nentries_ = 0;
};

// Dijkstra over the whole mesh into distances (all unreached on entry), with the steps of the
// record search: a vertex's distance only goes down until it leaves the heap, when it is
// final, so the array serves as both keys and result; so does path_edges for the paths.
// Returns 1, 0 when the memory cannot be had, or -1 (nothing done) when the mesh is too large
// for the arrays.
int WholeMeshDistances(const R3Mesh& mesh, const RNArray<R3MeshVertex*>& sources, double* distances,
                       R3MeshEdge** path_edges) {
  EdgeGraph graph;
  VertexHeap heap;
  const int built = graph.Build(mesh, path_edges != nullptr);
  if (built <= 0) return built;
  if (!heap.Allocate(mesh.NVertices())) return 0;
  for (int i = 0; i < sources.NEntries(); i++) {
    const int s = mesh.VertexID(sources[i]);
    // A source given twice is queued once.
    if (distances[s] == 0) continue;
    distances[s] = 0;
    if (path_edges) path_edges[s] = nullptr;
    heap.Push(distances, s);
  }
  while (!heap.IsEmpty()) {
    const int k = heap.Pop(distances);
    const double distance = distances[k];
    for (int i = graph.First(k); i < graph.First(k + 1); i++) {
      const int u = graph.Far(i);
      const double candidate = distance + graph.Length(i);
      // Only a negative length (from a derived mesh) could lower a settled vertex; the
      // record search leaves its result as it was then, and so does this one.
      if (!(candidate < distances[u]) || heap.Settled(u)) continue;
      const bool waiting = distances[u] != kUnreached;
      if (path_edges) path_edges[u] = graph.Edge(i);
      distances[u] = candidate;
      if (waiting)
        heap.Lowered(distances, u);
      else
        heap.Push(distances, u);
    }
  }
  return 1;
}

}  // namespace

double* R3Mesh::DijkstraDistances(const RNArray<R3MeshVertex*>& sources, double max_distance,
                                  R3MeshEdge** path_edges) const {
  // One heap per operation for the life of the process: its entries are allocated once.
  static DijkstraHeap heap(kDistanceOffset, kSlotOffset, 1);
  int n = NVertices();
  double* distances = new (std::nothrow) double[n > 0 ? n : 1];
  if (!distances) {
    Report("Unable to allocate array of distances.\n");
    return nullptr;
  }
  for (int i = 0; i < n; i++) distances[i] = kUnreached;
  // A search of the whole mesh reads every edge once, and faster from arrays of its own; a
  // bounded one may read only a few, straight from the records.
  const int whole =
      (max_distance > 0) ? -1 : WholeMeshDistances(*this, sources, distances, path_edges);
  if (whole == 1) return distances;
  if (whole == 0) {
    delete[] distances;
    Report("Unable to allocate temporary data for geodesic distances.\n");
    return nullptr;
  }
  DijkstraData* records = CreateRecords(vertices);
  if (!records) {
    delete[] distances;
    return nullptr;
  }

  int ok = 1;
  for (int i = 0; i < sources.NEntries() && ok; i++) {
    DijkstraData* s = &records[sources[i]->id];
    // A source given twice is queued once.
    if (s->distance == 0) continue;
    s->distance = 0;
    ok = heap.Push(s);
  }
  while (ok && !heap.IsEmpty()) {
    DijkstraData* r = heap.Pop();
    int k = r->vertex->id;
    distances[k] = r->distance;
    if (path_edges) path_edges[k] = r->edge;
    if (max_distance > 0 && r->distance > max_distance) break;
    ok = Relax(*this, records, r, heap);
  }
  heap.Empty();
  delete[] records;
  if (!ok) {
    delete[] distances;
    return nullptr;
  }
  return distances;
}

double* R3Mesh::DijkstraDistances(const R3MeshVertex* source, double max_distance,
                                  R3MeshEdge** path_edges) const {
  RNArray<R3MeshVertex*> sources;
  sources.Insert(const_cast<R3MeshVertex*>(source));
  return DijkstraDistances(sources, max_distance, path_edges);
}

double R3Mesh::DijkstraDistance(const R3MeshVertex* source, const R3MeshVertex* sink,
                                RNArray<R3MeshEdge*>* path) const {
  static DijkstraHeap heap(kDistanceOffset, kSlotOffset, 1);
  DijkstraData* records = CreateRecords(vertices);
  if (!records) return RN_INFINITY;

  bool reached = false;
  DijkstraData* start = &records[source->id];
  start->distance = 0;
  int ok = heap.Push(start);
  while (ok && !heap.IsEmpty()) {
    DijkstraData* r = heap.Pop();
    if (r->vertex == sink) {
      reached = true;
      break;
    }
    ok = Relax(*this, records, r, heap);
  }
  double result = reached ? records[sink->id].distance : RN_INFINITY;
  if (path && reached) {
    const R3MeshVertex* v = sink;
    while (v != source && records[v->id].edge) {
      R3MeshEdge* e = records[v->id].edge;
      path->Insert(e);
      v = (e->vertex[0] == v) ? e->vertex[1] : e->vertex[0];
    }
  }
  heap.Empty();
  delete[] records;
  return result;
}
