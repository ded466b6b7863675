// Geodesic distances along the mesh edges with Dijkstra's algorithm.
#include <cstddef>
#include <cstdio>
#include <cstring>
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
  DijkstraData* records = CreateRecords(vertices);
  if (!records) {
    delete[] distances;
    return nullptr;
  }
  for (int i = 0; i < n; i++) distances[i] = kUnreached;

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
