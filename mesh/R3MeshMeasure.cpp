// Measures and geometric queries of the mesh: surface statistics, vertex, edge and face
// measures, closest points and ray intersection. None changes the mesh beyond bringing
// cached values up to date.
#include <cmath>
#include <vector>

#include "mesh/R3Mesh.h"

namespace {

// Corner of the face that is not an end of the edge.
const R3MeshVertex* CornerOpposite(const R3MeshFace* f, const R3MeshEdge* e) {
  for (int k = 0; k < 3; k++) {
    if (f->vertex[k] != e->vertex[0] && f->vertex[k] != e->vertex[1]) return f->vertex[k];
  }
  return f->vertex[0];
}

// Sum over v's edges of the cotangent weight times (u - v), u the far end, and the sum of
// the weights. The weight of an edge is the cotangent of the angle opposite it in each face
// beside it; a right or zero angle adds nothing.
void CotangentSums(const R3Mesh& mesh, const R3MeshVertex* v, R3Vector* weighted, double* total) {
  *weighted = R3Vector(0, 0, 0);
  *total = 0;
  for (int i = 0; i < v->edges.NEntries(); i++) {
    const R3MeshEdge* e = v->edges[i];
    const R3MeshVertex* u = (e->vertex[0] == v) ? e->vertex[1] : e->vertex[0];
    double w = 0;
    for (int k = 0; k < 2; k++) {
      const R3MeshFace* f = mesh.FaceOnEdge(e, k);
      if (!f) continue;
      const R3Point& o = CornerOpposite(f, e)->position;
      double angle = R3InteriorAngle(v->position - o, u->position - o);
      if (angle == 0) continue;
      double tangent = std::tan(angle);
      if (tangent == 0) continue;
      w += 1 / tangent;
    }
    *weighted += (u->position - v->position) * w;
    *total += w;
  }
}

// Closest point of the segment from a to b; where receives 0 for a, 1 for b, -1 between.
R3Point ClosestOnSegment(const R3Point& a, const R3Point& b, const R3Point& p, int* where) {
  R3Vector ab = b - a;
  double length = ab.Length();
  *where = 0;
  if (length == 0) return a;
  R3Vector d = ab / length;
  double t = d.Dot(p - a);
  if (t <= 0) return a;
  *where = 1;
  if (t >= length) return b;
  *where = -1;
  return a + d * t;
}

// Closest point of the face, with the feature it lies on. A degenerate face (zero normal)
// has no inside, so its closest point lies on one of its edges.
R3Point ClosestOnFace(const R3Mesh& mesh, const R3MeshFace* f, const R3Point& p,
                      R3MeshIntersection* feature) {
  const R3Plane& plane = mesh.FacePlane(f);
  const R3Vector& n = plane.Normal();
  bool flat = n.X() == 0 && n.Y() == 0 && n.Z() == 0;
  R3Point q = p - n * R3SignedDistance(plane, p);
  double best = -1;
  R3Point closest = q;
  int best_edge = -1, best_where = -1;
  for (int k = 0; k < 3; k++) {
    // Edge k runs from corner k to corner k + 1 in the face's winding.
    const R3Point& s = f->vertex[k]->position;
    const R3Point& t = f->vertex[(k + 1) % 3]->position;
    if (!flat) {
      R3Vector d = t - s;
      d.Normalize();
      if (R3SignedDistance(R3Plane(s, n % d), q) >= 0) continue;
    }
    int where;
    R3Point c = ClosestOnSegment(s, t, p, &where);
    double d2 = R3SquaredDistance(c, p);
    if (best < 0 || d2 < best) {
      best = d2;
      closest = c;
      best_edge = k;
      best_where = where;
    }
  }
  if (feature) {
    feature->face = const_cast<R3MeshFace*>(f);
    feature->point = closest;
    feature->vertex = nullptr;
    feature->edge = nullptr;
    if (best_edge < 0) {
      feature->type = R3_MESH_FACE_TYPE;
    } else if (best_where < 0) {
      feature->type = R3_MESH_EDGE_TYPE;
      feature->edge = f->edge[best_edge];
    } else {
      int corner = (best_edge + best_where) % 3;
      feature->type = R3_MESH_VERTEX_TYPE;
      feature->vertex = f->vertex[corner];
      feature->edge = f->edge[corner];
    }
  }
  return closest;
}

void ResetIntersection(R3MeshIntersection* hit) {
  if (!hit) return;
  hit->type = R3_MESH_NULL_TYPE;
  hit->vertex = nullptr;
  hit->edge = nullptr;
  hit->face = nullptr;
  hit->t = RN_INFINITY;
}

}  // namespace

namespace {

// The whole-mesh sums, in face order, over the areas area_of gives.
template <typename AreaOf>
double SumOfAreas(const R3Mesh& mesh, AreaOf area_of) {
  double area = 0;
  for (int i = 0; i < mesh.NFaces(); i++) area += area_of(mesh.Face(i));
  return area;
}

// The tool's world radius and default point are these two values, so they keep its order
// of summation: one pass over the faces in list order.
template <typename AreaOf>
R3Point AreaWeightedCentroid(const R3Mesh& mesh, AreaOf area_of) {
  R3Point centroid(0, 0, 0);
  double area = 0;
  for (int i = 0; i < mesh.NFaces(); i++) {
    const R3MeshFace* face = mesh.Face(i);
    double face_area = area_of(face);
    centroid += face_area * mesh.FaceCentroid(face);
    area += face_area;
  }
  if (area == 0) return R3Point(0, 0, 0);
  return centroid / area;
}

template <typename AreaOf>
double AreaWeightedRadius(const R3Mesh& mesh, const R3Point& c, AreaOf area_of) {
  double sum = 0, area = 0;
  for (int i = 0; i < mesh.NFaces(); i++) {
    const R3MeshFace* face = mesh.Face(i);
    double face_area = area_of(face);
    sum += face_area * R3Distance(mesh.FaceCentroid(face), c);
    area += face_area;
  }
  if (area == 0) return 0;
  return sum / area;
}

}  // namespace

double R3Mesh::Area() const {
  return SumOfAreas(*this, [this](const R3MeshFace* f) { return FaceArea(f); });
}

R3Point R3Mesh::Centroid() const {
  return AreaWeightedCentroid(*this, [this](const R3MeshFace* f) { return FaceArea(f); });
}

double R3Mesh::AverageRadius(const R3Point* center) const {
  const R3Point c = center ? *center : Centroid();
  return AreaWeightedRadius(*this, c, [this](const R3MeshFace* f) { return FaceArea(f); });
}

double R3Mesh::PassingArea() const {
  return SumOfAreas(*this, [this](const R3MeshFace* f) { return PassingFaceArea(f); });
}

R3Point R3Mesh::PassingCentroid() const {
  return AreaWeightedCentroid(*this, [this](const R3MeshFace* f) { return PassingFaceArea(f); });
}

double R3Mesh::PassingAverageRadius(const R3Point* center) const {
  const R3Point c = center ? *center : PassingCentroid();
  return AreaWeightedRadius(*this, c, [this](const R3MeshFace* f) { return PassingFaceArea(f); });
}

R3Triad R3Mesh::PrincipleAxes(const R3Point* center, double* variances) const {
  std::vector<R3Point> centroids(NFaces());
  std::vector<double> areas(NFaces());
  RNArray<R3Point*> points;
  double total = 0;
  for (int i = 0; i < NFaces(); i++) {
    centroids[i] = FaceCentroid(faces[i]);
    areas[i] = FaceArea(faces[i]);
    total += areas[i];
    points.Insert(&centroids[i]);
  }
  if (total == 0) return R3xyz_triad;
  R3Point c = center ? *center : Centroid();
  // Singular values are never negative: a -1 left here means the decomposition failed.
  double spread[3] = {-1, -1, -1};
  R3Triad triad = R3PrincipleAxes(c, points, areas.data(), spread);
  if (spread[0] < 0) return R3xyz_triad;
  // The point-set version turns the axes toward more face centroids; the mesh counts
  // vertices.
  R3Vector axis[2] = {triad.XAxis(), triad.YAxis()};
  for (R3Vector& a : axis) {
    int positive = 0;
    for (int i = 0; i < NVertices(); i++) {
      if ((vertices[i]->position - c).Dot(a) > 0) positive++;
    }
    if (positive < NVertices() - positive) a.Flip();
  }
  if (variances) {
    for (int k = 0; k < 3; k++) variances[k] = spread[k];
  }
  return R3Triad(axis[0], axis[1], axis[0] % axis[1]);
}

R3Affine R3Mesh::PCANormalizationTransformation(int translate, int rotate, int scale) const {
  // Composed on the right: the last step added is the first to act on a point.
  R3Affine t = R3identity_affine;
  R3Point c = Centroid();
  if (!translate) t.Translate(c.Vector());
  if (scale && scale != 2) {
    double radius = AverageRadius(&c);
    if (radius > RN_EPSILON) t.Scale(1.0 / radius);
  }
  if (rotate || scale == 2) {
    double variances[3] = {0, 0, 0};
    R3Triad axes = PrincipleAxes(&c, variances);
    if (scale == 2) {
      // Without a rotation the scaling acts in the principal frame and the mesh is turned
      // back, so only the rotate flag turns it.
      if (!rotate) t.Transform(R3Affine(axes.Matrix(), 0));
      if (variances[0] > 0) t.XScale(1.0 / variances[0]);
      if (variances[1] > 0) t.YScale(1.0 / variances[1]);
      if (variances[2] > 0) t.ZScale(1.0 / variances[2]);
    }
    t.Transform(R3Affine(axes.InverseMatrix(), 0));
  }
  t.Translate(-c.Vector());
  return t;
}

double R3Mesh::VertexArea(const R3MeshVertex* v) const {
  double area = 0;
  for (int i = 0; i < v->edges.NEntries(); i++) {
    const R3MeshEdge* e = v->edges[i];
    // Each face around v is the one in which exactly one of its edges arrives at v.
    const R3MeshFace* f = (e->vertex[0] == v) ? e->face[1] : e->face[0];
    if (f) area += FaceArea(f);
  }
  return area / 3;
}

double R3Mesh::VertexAverageEdgeLength(const R3MeshVertex* v) const {
  int n = v->edges.NEntries();
  if (n == 0) return 0;
  double sum = 0;
  for (int i = 0; i < n; i++) sum += EdgeLength(v->edges[i]);
  return sum / n;
}

R3Vector R3Mesh::VertexLaplacianVector(const R3MeshVertex* v) const {
  R3Vector weighted;
  double total;
  CotangentSums(*this, v, &weighted, &total);
  // Without positive weights there is no mean to move toward: the vertex stays, rather
  // than being pulled toward the origin of the coordinates.
  if (!(total > 0)) return R3Vector(0, 0, 0);
  return weighted / total;
}

double R3Mesh::VertexMeanCurvature(const R3MeshVertex* v) const {
  double area = VertexArea(v);
  if (area == 0) return 0;
  R3Vector weighted;
  double total;
  CotangentSums(*this, v, &weighted, &total);
  // The cotangent Laplacian over the vertex area is -2 H n.
  return -weighted.Dot(VertexNormal(v)) / (4 * area);
}

double R3Mesh::EdgeInteriorAngle(const R3MeshEdge* e) const {
  if (!e->face[0] || !e->face[1]) return 0;
  const R3Vector& na = FacePlane(e->face[0]).Normal();
  const R3Vector& nb = FacePlane(e->face[1]).Normal();
  double x = na.Dot(nb);
  if (std::fabs(x * x - 1) <= 1e-6) {
    // Parallel normals: the faces lie flat (pi) or folded onto each other (0).
    return (x > 0) ? RN_PI : 0;
  }
  double a = std::acos(x);
  R3Vector along = e->vertex[1]->position - e->vertex[0]->position;
  if ((na % nb).Dot(along) > 0) return RN_PI - a;
  return RN_PI + a;
}

double R3Mesh::EdgeAspect(const R3MeshEdge* e) const {
  if (!e->face[0] || !e->face[1]) return 0;
  double length = EdgeLength(e);
  if (RNIsZero(length)) return RN_INFINITY;
  const R3Point& c0 = CornerOpposite(e->face[0], e)->position;
  const R3Point& c1 = CornerOpposite(e->face[1], e)->position;
  return R3Distance(c0, c1) / length;
}

R3Vector R3Mesh::EdgeDirection(const R3MeshEdge* e) const {
  R3Vector d = e->vertex[1]->position - e->vertex[0]->position;
  double length = EdgeLength(e);
  if (length > RN_EPSILON) d /= length;
  return d;
}

R3Point R3Mesh::FaceBarycentric(const R3MeshFace* f, const R3Point& point) const {
  // The plane is brought up to date: a stale normal could pick the wrong pair of axes.
  int k = FacePlane(f).Normal().MaxDimension();
  int i = (k + 1) % 3, j = (k + 2) % 3;
  const R3Point& p0 = f->vertex[0]->position;
  R3Vector u = f->vertex[1]->position - p0;
  R3Vector w = f->vertex[2]->position - p0;
  R3Vector d = point - p0;
  double g = u[j] * w[i] - u[i] * w[j];
  if (g == 0) return R3Point(0, 0, 0);
  double b1 = (w[i] * d[j] - w[j] * d[i]) / g;
  double b2 = (u[i] * d[j] - u[j] * d[i]) / -g;
  return R3Point(1 - b1 - b2, b1, b2);
}

R3Point R3Mesh::FacePoint(const R3MeshFace* f, const double* weights) const {
  R3Point p = f->vertex[0]->position * weights[0];
  p += f->vertex[1]->position * weights[1];
  p += f->vertex[2]->position * weights[2];
  return p;
}

R3Point R3Mesh::RandomPointOnFace(const R3MeshFace* f) const {
  // No seeding here: RNRandomScalar seeds from the time of day on first use unless the
  // caller seeded it, and a seed set on purpose must keep its sequence.
  double s = std::sqrt(RNRandomScalar());
  double r2 = RNRandomScalar();
  double weights[3] = {1 - s, s * (1 - r2), s * r2};
  return FacePoint(f, weights);
}

R3Point R3Mesh::ClosestPointOnEdge(const R3MeshEdge* e, const R3Point& point) const {
  int where;
  return ClosestOnSegment(e->vertex[0]->position, e->vertex[1]->position, point, &where);
}

R3Point R3Mesh::ClosestPointOnFace(const R3MeshFace* f, const R3Point& point) const {
  return ClosestOnFace(*this, f, point, nullptr);
}

R3Point R3Mesh::ClosestPoint(const R3Point& point, R3MeshIntersection* closest) const {
  ResetIntersection(closest);
  R3Point result = point;
  if (closest) closest->point = point;
  double best = -1;
  for (int i = 0; i < NFaces(); i++) {
    const R3MeshFace* f = faces[i];
    // No point of the face is nearer than its box.
    if (best >= 0 && R3SquaredDistance(FaceBBox(f).ClosestPoint(point), point) > best) continue;
    R3MeshIntersection feature;
    R3Point c = ClosestOnFace(*this, f, point, &feature);
    double d2 = R3SquaredDistance(c, point);
    if (best >= 0 && !(d2 < best)) continue;
    best = d2;
    result = c;
    if (closest) {
      *closest = feature;
      closest->t = std::sqrt(d2);
    }
  }
  return result;
}

int R3Mesh::Intersection(const R3Ray& ray, R3MeshFace* f, R3MeshIntersection* hit) const {
  ResetIntersection(hit);
  R3Plane plane = FacePlane(f);
  R3Point p;
  double t;
  // Only a crossing gives a point: a ray lying in the plane (code 3) leaves p unset.
  if (R3Intersects(ray, plane, &p, &t) != 1) {
    plane.Flip();
    if (R3Intersects(ray, plane, &p, &t) != 1) return 0;
  }
  if (!R3Contains(FaceBBox(f), p)) return 0;

  int k = plane.Normal().MaxDimension();
  int i = (k + 1) % 3, j = (k + 2) % 3;
  const R3Point& p0 = f->vertex[0]->position;
  R3Vector u = f->vertex[1]->position - p0;
  R3Vector w = f->vertex[2]->position - p0;
  R3Vector d = p - p0;
  double w1, w2;
  if (RNIsZero(u[i])) {
    if (RNIsZero(w[i])) return 0;
    w2 = d[i] / w[i];
    if (w2 < -RN_EPSILON || w2 - 1 > RN_EPSILON) return 0;
    if (RNIsZero(u[j])) return 0;
    w1 = (d[j] - w[j] * w2) / u[j];
  } else {
    double det = w[j] * u[i] - w[i] * u[j];
    if (RNIsZero(det)) return 0;
    w2 = (d[j] * u[i] - u[j] * d[i]) / det;
    if (w2 < -RN_EPSILON || w2 - 1 > RN_EPSILON) return 0;
    w1 = (d[i] - w[i] * w2) / u[i];
  }
  double w0 = 1 - w1 - w2;
  if (w1 < -0.001 || w2 < -0.001 || w0 < -0.001) return 0;

  const double near = 0.01;
  auto at = [near](double x, double target) { return std::fabs(x - target) <= near; };
  int type = R3_MESH_FACE_TYPE, corner = -1, side = -1;
  if (at(w1, 0) && at(w2, 0)) {
    corner = 0;
  } else if (at(w1, 0) && at(w2, 1)) {
    corner = 2;
  } else if (at(w1, 0)) {
    side = 2;
  } else if (at(w1, 1)) {
    corner = 1;
  } else if (at(w2, 0)) {
    side = 0;
  } else if (at(w0, 0)) {
    side = 1;
  }
  if (corner >= 0) type = R3_MESH_VERTEX_TYPE;
  if (side >= 0) type = R3_MESH_EDGE_TYPE;
  if (hit) {
    hit->type = type;
    if (corner >= 0) {
      hit->vertex = f->vertex[corner];
      hit->edge = f->edge[corner];
    }
    if (side >= 0) hit->edge = f->edge[side];
    hit->face = f;
    hit->point = p;
    hit->t = t;
  }
  return type;
}

int R3Mesh::Intersection(const R3Ray& ray, R3MeshIntersection* hit) const {
  ResetIntersection(hit);
  if (NFaces() == 0 || !R3Intersects(ray, bbox)) return 0;
  // Every face met overwrites the answer: the last one in list order is reported.
  int result = 0;
  for (int i = 0; i < NFaces(); i++) {
    R3MeshIntersection face_hit;
    int type = Intersection(ray, faces[i], &face_hit);
    if (!type) continue;
    result = type;
    if (hit) *hit = face_hit;
  }
  return result;
}
