#include "tool/Points.h"

#include <cmath>

#include "mesh/R3Mesh.h"

static int IsFinite(const R3Point& p) {
  return std::isfinite(p.X()) && std::isfinite(p.Y()) && std::isfinite(p.Z());
}

RNArray<Point*>* ReadPoints(const char* filename) {
  RNArray<Point*>* points = new (std::nothrow) RNArray<Point*>();
  if (!points) {
    fprintf(stderr, "Unable to allocate array of points\n");
    return nullptr;
  }

  FILE* fp = fopen(filename, "rb");
  if (!fp) {
    fprintf(stderr, "Unable to open points file: %s\n", filename);
    DeletePoints(points);
    return nullptr;
  }

  float record[6];
  while (fread(record, sizeof(float), 6, fp) == 6) {
    Point* point = new (std::nothrow) Point();
    if (!point) {
      fprintf(stderr, "Unable to create point %d for %s\n", points->NEntries(), filename);
      fclose(fp);
      DeletePoints(points);
      return nullptr;
    }
    point->position = R3Point(record[0], record[1], record[2]);
    point->normal = R3Vector(record[3], record[4], record[5]);
    if (!IsFinite(point->position)) {
      fprintf(stderr, "Point %d of points file %s is not finite\n", points->NEntries(), filename);
      delete point;
      fclose(fp);
      DeletePoints(points);
      return nullptr;
    }
    points->Insert(point);
  }

  // A short last record is ignored; a failed read is not the end of the file.
  int read_error = ferror(fp);
  fclose(fp);
  if (read_error) {
    fprintf(stderr, "Unable to read points file: %s\n", filename);
    DeletePoints(points);
    return nullptr;
  }
  if (points->NEntries() == 0) {
    fprintf(stderr, "No points in points file: %s\n", filename);
    DeletePoints(points);
    return nullptr;
  }
  return points;
}

void DeletePoints(RNArray<Point*>* points) {
  if (!points) return;
  for (int i = 0; i < points->NEntries(); i++) delete (*points)[i];
  delete points;
}

R3Point MeshCentroid(R3Mesh* mesh, double* total_area) {
  R3Point centroid(0.0, 0.0, 0.0);
  double area = 0.0;
  for (int i = 0; i < mesh->NFaces(); i++) {
    R3MeshFace* face = mesh->Face(i);
    double face_area = mesh->FaceArea(face);
    centroid += face_area * mesh->FaceCentroid(face);
    area += face_area;
  }
  if (total_area) *total_area = area;
  if (area > 0.0) centroid /= area;
  return centroid;
}

RNArray<Point*>* DefaultPoints(R3Mesh* mesh, const R3Point* center) {
  RNArray<Point*>* points = new (std::nothrow) RNArray<Point*>();
  if (!points) {
    fprintf(stderr, "Unable to allocate array of points\n");
    return nullptr;
  }
  Point* point = new (std::nothrow) Point();
  if (!point) {
    fprintf(stderr, "Unable to create point %d for %s\n", 0, "default point");
    DeletePoints(points);
    return nullptr;
  }
  point->position = center ? *center : MeshCentroid(mesh, nullptr);
  point->normal = R3Vector(0.0, 0.0, 0.0);
  points->Insert(point);
  return points;
}

double WorldRadius(R3Mesh* mesh, double scale) {
  double area = 0.0;
  R3Point centroid = MeshCentroid(mesh, &area);
  double sum = 0.0;
  for (int i = 0; i < mesh->NFaces(); i++) {
    R3MeshFace* face = mesh->Face(i);
    sum += mesh->FaceArea(face) * R3Distance(mesh->FaceCentroid(face), centroid);
  }
  return sum / area * 2.5 * scale;
}
