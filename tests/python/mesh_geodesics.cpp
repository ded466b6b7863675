// Prints the mesh's geodesic distances for the Python comparison with an independent
// shortest-path solver.
//   mesh_geodesics distances MESH MAX_DISTANCE SOURCE...
//     one line per vertex: the distance, then the two ends of its last path edge (-1 -1 for
//     none)
//   mesh_geodesics path MESH SOURCE SINK
//     the distance, then the vertices of the path from the sink back to the source
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "mesh/R3Mesh.h"

namespace {

int Distances(R3Mesh* mesh, int argc, char** argv) {
  double max_distance = strtod(argv[3], nullptr);
  RNArray<R3MeshVertex*> sources;
  for (int i = 4; i < argc; i++) sources.Insert(mesh->Vertex(atoi(argv[i])));
  std::unique_ptr<R3MeshEdge*[]> edges(new R3MeshEdge*[mesh->NVertices()]());
  std::unique_ptr<double[]> distances(mesh->DijkstraDistances(sources, max_distance, edges.get()));
  if (!distances) return 1;
  for (int k = 0; k < mesh->NVertices(); k++) {
    const R3MeshEdge* e = edges[k];
    printf("%.17g %d %d\n", distances[k], e ? e->vertex[0]->id : -1, e ? e->vertex[1]->id : -1);
  }
  return 0;
}

int Path(R3Mesh* mesh, char** argv) {
  const R3MeshVertex* source = mesh->Vertex(atoi(argv[3]));
  const R3MeshVertex* v = mesh->Vertex(atoi(argv[4]));
  RNArray<R3MeshEdge*> path;
  printf("%.17g\n", mesh->DijkstraDistance(source, v, &path));
  printf("%d", v->id);
  for (int i = 0; i < path.NEntries(); i++) {
    const R3MeshEdge* e = path[i];
    v = (e->vertex[0] == v) ? e->vertex[1] : e->vertex[0];
    printf(" %d", v->id);
  }
  printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool distances = argc >= 5 && !strcmp(argv[1], "distances");
  bool path = argc == 5 && !strcmp(argv[1], "path");
  if (!distances && !path) {
    fprintf(stderr,
            "Usage: mesh_geodesics distances MESH MAX_DISTANCE SOURCE...\n"
            "       mesh_geodesics path MESH SOURCE SINK\n");
    return 1;
  }
  R3Mesh mesh;
  if (!mesh.ReadFile(argv[2])) return 1;
  return distances ? Distances(&mesh, argc, argv) : Path(&mesh, argv);
}
