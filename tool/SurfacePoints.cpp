#include "tool/SurfacePoints.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "mesh/R3Mesh.h"
#include "tool/OutputFile.h"

SurfaceSampler::SurfaceSampler(const R3Mesh& mesh, uint64_t seed) : mesh_(mesh), random_(seed) {
  cumulative_.resize(mesh.NFaces());
  double sum = 0.0;
  for (int i = 0; i < mesh.NFaces(); i++) {
    const R3MeshFace* face = mesh.Face(i);
    double area = mesh.FaceArea(face);
    mesh.FacePlane(face);  // cached now, so that Next() only reads the mesh
    if (area > 0.0) last_face_ = i;
    sum += area;
    cumulative_[i] = sum;
  }
}

int SurfaceSampler::CanSample() const {
  return (last_face_ >= 0) && std::isfinite(Area()) && (Area() > 0.0);
}

Point SurfaceSampler::Next() {
  // The first face whose running sum exceeds the draw: faces of zero area are never
  // chosen, and a draw that rounds up to the total falls on the last face with area.
  double target = Uniform() * Area();
  int k =
      (int)(std::upper_bound(cumulative_.begin(), cumulative_.end(), target) - cumulative_.begin());
  if (k > last_face_) k = last_face_;
  const R3MeshFace* face = mesh_.Face(k);

  // The square root makes the barycentric coordinates uniform over the triangle.
  double s = std::sqrt(Uniform());
  double t = Uniform();
  double a = 1.0 - s, b = s * (1.0 - t), c = s * t;
  const R3Point& p0 = mesh_.VertexPosition(mesh_.VertexOnFace(face, 0));
  const R3Point& p1 = mesh_.VertexPosition(mesh_.VertexOnFace(face, 1));
  const R3Point& p2 = mesh_.VertexPosition(mesh_.VertexOnFace(face, 2));
  R3Point position(a * p0.X() + b * p1.X() + c * p2.X(), a * p0.Y() + b * p1.Y() + c * p2.Y(),
                   a * p0.Z() + b * p1.Z() + c * p2.Z());
  return Point{position, mesh_.FaceNormal(face)};
}

Point VertexPoint(const R3Mesh& mesh, int k) {
  const R3MeshVertex* vertex = mesh.Vertex(k);
  return Point{mesh.VertexPosition(vertex), mesh.VertexNormal(vertex)};
}

int WritePointRecord(FILE* fp, const Point& point) {
  const float record[6] = {(float)point.position.X(), (float)point.position.Y(),
                           (float)point.position.Z(), (float)point.normal.X(),
                           (float)point.normal.Y(),   (float)point.normal.Z()};
  return fwrite(record, sizeof(float), 6, fp) == 6;
}

int WritePointsFile(const char* path, int count, const std::function<Point(int)>& point) {
  FILE* fp = OutputStream(path, kPointsOutput);
  if (!fp) return 0;
  for (int k = 0; k < count; k++) {
    if (!WritePointRecord(fp, point(k))) {
      fprintf(stderr, "Unable to write points file %s: %s\n", path, strerror(errno));
      AbandonOutput();
      return 0;
    }
  }
  return CommitOutputOrReport();
}
