// Marching-cubes iso-surfaces: triangles of one cell, the triangles of a whole grid as
// points, and the same surface as a mesh whose triangles share their vertices.
#include <climits>
#include <new>

#include "grid/R3Grid.h"
#include "grid/R3MarchingCubesTables.h"
#include "mesh/R3Mesh.h"

namespace {

// The two corners of each cell edge, in the tables' numbering.
const int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                 {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// Offsets (x, y, z) of the corners from the cell's lowest corner.
const int kCornerOffsets[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                  {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};

// The cell with lowest corner (i, j, k): its corner values and the table index, whose bit n
// is set when level > value n.
inline int CellIndex(const double* values, int row_size, int sheet_size, int i, int j, int k,
                     double level, double corner_values[8]) {
  const double* v = values + i + j * row_size + k * sheet_size;
  int index = 0;
  for (int n = 0; n < 8; n++) {
    const int* o = kCornerOffsets[n];
    corner_values[n] = v[o[0] + o[1] * row_size + o[2] * sheet_size];
    if (level > corner_values[n]) index |= 1 << n;
  }
  return index;
}

}  // namespace

int MarchingCubes(const R3Point corners[8], const double values[8], double level, R3Point* points) {
  int index = 0;
  for (int n = 0; n < 8; n++)
    if (level > values[n]) index |= 1 << n;
  int crossed = edgeTable[index];
  if (crossed == 0) return 0;
  R3Point crossings[12];
  for (int e = 0; e < 12; e++) {
    if (!(crossed & (1 << e))) continue;
    int a = kEdgeCorners[e][0], b = kEdgeCorners[e][1];
    crossings[e] = R3Interpolate(corners[a], corners[b], values[a], values[b], level);
  }
  int count = 0;
  for (const int* t = triTable[index]; *t != -1; t++) points[count++] = crossings[*t];
  return count;
}

int R3Grid::GenerateIsoSurface(double level, R3Point* points, int max_points) const {
  int count = 0;
  if (resolution[0] < 2 || resolution[1] < 2 || resolution[2] < 2) return 0;
  // The room a cell may need is checked before it is visited.
  const long long limit = (long long)max_points - 15;
  for (int k = 0; k < resolution[2] - 1; k++) {
    for (int j = 0; j < resolution[1] - 1; j++) {
      if (count >= limit) return count;
      for (int i = 0; i < resolution[0] - 1; i++) {
        double corner_values[8];
        int index = CellIndex(values, row_size, sheet_size, i, j, k, level, corner_values);
        if (edgeTable[index] != 0) {
          R3Point corners[8];
          for (int n = 0; n < 8; n++) {
            const int* o = kCornerOffsets[n];
            corners[n] = R3Point(i + o[0], j + o[1], k + o[2]);
          }
          count += MarchingCubes(corners, corner_values, level, points + count);
        }
        if (i < resolution[0] - 2 && count >= limit) return count;
      }
    }
  }
  return count;
}

namespace {

// The mesh vertices of the crossed grid edges around one layer of cells (z from k to k + 1):
// the x and y edges of the sheets k and k + 1 and the z edges between them. Each is made
// once, from the edge's lower sample to its upper one, so every cell around an edge gets the
// same vertex.
class EdgeVertices {
 public:
  EdgeVertices(const R3Grid& grid, R3Mesh* mesh, double level)
      : grid_(grid), mesh_(mesh), level_(level), sheet_(grid.SheetSize()) {
    for (int s = 0; s < 5; s++) slots_[s] = new (std::nothrow) R3MeshVertex*[sheet_]();
  }
  ~EdgeVertices() {
    for (int s = 0; s < 5; s++) delete[] slots_[s];
  }
  EdgeVertices(const EdgeVertices&) = delete;
  EdgeVertices& operator=(const EdgeVertices&) = delete;

  bool Allocated() const {
    for (int s = 0; s < 5; s++)
      if (!slots_[s]) return false;
    return true;
  }

  // Starts the layer of cells k: the vertices of sheet k carry over from the layer below,
  // those of sheet k + 1 and of the z edges are new.
  void StartLayer(int k) {
    layer_ = k;
    for (int axis = 0; axis < 2; axis++) Clear(Slot(axis, k + 1));
    Clear(slots_[4]);
  }

  // The vertex on cell edge e of the cell with lowest corner (i, j, k).
  R3MeshVertex* Vertex(int e, int i, int j) {
    int a = kEdgeCorners[e][0], b = kEdgeCorners[e][1];
    const int* oa = kCornerOffsets[a];
    const int* ob = kCornerOffsets[b];
    // The edge's lower end and axis.
    int lo[3], axis = 0;
    for (int d = 0; d < 3; d++) {
      lo[d] = oa[d] < ob[d] ? oa[d] : ob[d];
      if (oa[d] != ob[d]) axis = d;
    }
    int x = i + lo[0], y = j + lo[1], z = layer_ + lo[2];
    R3MeshVertex** slot =
        (axis == 2) ? &slots_[4][x + y * grid_.RowSize()] : &Slot(axis, z)[x + y * grid_.RowSize()];
    if (!*slot) {
      int u[3] = {x, y, z};
      u[axis]++;
      R3Point p(x, y, z);
      p[axis] += CrossingFraction(grid_.GridValue(x, y, z), grid_.GridValue(u[0], u[1], u[2]));
      *slot = mesh_->CreateVertex(grid_.WorldPosition(p));
    }
    return *slot;
  }

 private:
  // Where along an edge from a sample of value a to one of value b the level is crossed,
  // kept off the samples by kEndGap. A crossing on a sample (its value is the level, as
  // integer levels are on squared-distance grids) would be one position for the crossings
  // of every edge that meets there: repeated vertices, flat triangles and sheets that touch.
  // Off the sample, each edge has a vertex of its own and the surface stays a closed manifold,
  // within kEndGap voxels of the sample.
  double CrossingFraction(double a, double b) const {
    double t = (a == b) ? 0.5 : (level_ - a) / (b - a);
    if (!(t >= kEndGap)) return kEndGap;
    if (!(t <= 1 - kEndGap)) return 1 - kEndGap;
    return t;
  }
  static constexpr double kEndGap = 1.0 / 1024;

  R3MeshVertex** Slot(int axis, int z) { return slots_[2 * axis + (z & 1)]; }
  void Clear(R3MeshVertex** slot) {
    for (int n = 0; n < sheet_; n++) slot[n] = nullptr;
  }

  const R3Grid& grid_;
  R3Mesh* mesh_;
  double level_;
  int sheet_;
  int layer_ = 0;
  // x edges of even and odd sheets, y edges of even and odd sheets, z edges of the layer.
  R3MeshVertex** slots_[5];
};

}  // namespace

int R3Grid::GenerateIsoSurface(double level, R3Mesh* mesh) const {
  if (!mesh) return -1;
  if (resolution[0] < 2 || resolution[1] < 2 || resolution[2] < 2) return 0;
  EdgeVertices vertices(*this, mesh, level);
  if (!vertices.Allocated()) {
    RNFail("Unable to allocate iso-surface buffers for %d x %d samples", resolution[0],
           resolution[1]);
    return -1;
  }
  int nfaces = 0;
  for (int k = 0; k < resolution[2] - 1; k++) {
    vertices.StartLayer(k);
    for (int j = 0; j < resolution[1] - 1; j++) {
      for (int i = 0; i < resolution[0] - 1; i++) {
        double corner_values[8];
        int index = CellIndex(values, row_size, sheet_size, i, j, k, level, corner_values);
        if (edgeTable[index] == 0) continue;
        for (const int* t = triTable[index]; *t != -1; t += 3) {
          R3MeshVertex* a = vertices.Vertex(t[0], i, j);
          R3MeshVertex* b = vertices.Vertex(t[1], i, j);
          R3MeshVertex* c = vertices.Vertex(t[2], i, j);
          if (!mesh->CreateFace(a, b, c)) {
            RNFail("Unable to create iso-surface face in cell (%d, %d, %d)", i, j, k);
            return -1;
          }
          nfaces++;
        }
      }
    }
  }
  return nfaces;
}
