// Measures and queries against closed forms and brute force.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "mesh_fixtures.h"
#include "tool/Points.h"

using mesh_test::Build;

namespace {

R3Mesh* SingleFace() {
  R3Mesh* mesh = new R3Mesh();
  R3MeshVertex* a = mesh->CreateVertex(R3Point(0, 0, 0), nullptr);
  R3MeshVertex* b = mesh->CreateVertex(R3Point(1, 0, 0), nullptr);
  R3MeshVertex* c = mesh->CreateVertex(R3Point(0, 1, 0), nullptr);
  mesh->CreateFace(a, b, c, nullptr);
  return mesh;
}

void ExpectPointNear(const R3Point& p, const R3Point& q, double tolerance) {
  EXPECT_NEAR(p.X(), q.X(), tolerance);
  EXPECT_NEAR(p.Y(), q.Y(), tolerance);
  EXPECT_NEAR(p.Z(), q.Z(), tolerance);
}

}  // namespace

TEST(R3MeshMeasure, SingleFaceMeasures) {
  std::unique_ptr<R3Mesh> mesh(SingleFace());
  R3MeshFace* f = mesh->Face(0);
  EXPECT_EQ(mesh->Area(), 0.5);
  ExpectPointNear(mesh->Centroid(), R3Point(1.0 / 3, 1.0 / 3, 0), 1e-15);
  // The plane has not been computed yet: the barycentric weights must not depend on that.
  ASSERT_FALSE(f->flags & R3_MESH_FACE_PLANE_FLAG);
  R3Point b = mesh->FaceBarycentric(f, R3Point(0.25, 0.5, 0));
  ExpectPointNear(b, R3Point(0.25, 0.25, 0.5), 1e-15);
  double weights[3] = {b.X(), b.Y(), b.Z()};
  ExpectPointNear(mesh->FacePoint(f, weights), R3Point(0.25, 0.5, 0), 1e-15);
  ExpectPointNear(mesh->ClosestPointOnFace(f, R3Point(0.25, 0.25, 5)), R3Point(0.25, 0.25, 0), 0);
  ExpectPointNear(mesh->ClosestPointOnFace(f, R3Point(-1, -1, 0)), R3Point(0, 0, 0), 0);
  ExpectPointNear(mesh->ClosestPointOnFace(f, R3Point(1, 1, 3)), R3Point(0.5, 0.5, 0), 1e-15);
}

TEST(R3MeshMeasure, RaysThroughOneFaceFindTheFeature) {
  std::unique_ptr<R3Mesh> mesh(SingleFace());
  R3MeshFace* f = mesh->Face(0);
  struct Case {
    double x, y;
    int type;
    const R3MeshEdge* edge;
    const R3MeshVertex* vertex;
  };
  const Case cases[] = {
      {0.25, 0.25, R3_MESH_FACE_TYPE, nullptr, nullptr},
      {0.5, 0, R3_MESH_EDGE_TYPE, f->edge[0], nullptr},
      {0, 0, R3_MESH_VERTEX_TYPE, f->edge[0], f->vertex[0]},
      {0.5, 0.5, R3_MESH_EDGE_TYPE, f->edge[1], nullptr},
      {0, 0.5, R3_MESH_EDGE_TYPE, f->edge[2], nullptr},
      {1, 0, R3_MESH_VERTEX_TYPE, f->edge[1], f->vertex[1]},
      {2, 2, R3_MESH_NULL_TYPE, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    for (double direction : {-1.0, 1.0}) {
      // From above going down meets the front; from below going up, the back.
      R3Ray ray(R3Point(c.x, c.y, -direction), R3Vector(0, 0, direction));
      R3MeshIntersection hit;
      EXPECT_EQ(mesh->Intersection(ray, &hit), c.type) << c.x << " " << c.y;
      EXPECT_EQ(hit.type, c.type);
      EXPECT_EQ(hit.edge, c.edge);
      EXPECT_EQ(hit.vertex, c.vertex);
      if (c.type) {
        EXPECT_EQ(hit.face, f);
        EXPECT_NEAR(hit.t, 1, 1e-12);
        ExpectPointNear(hit.point, R3Point(c.x, c.y, 0), 1e-12);
      } else {
        EXPECT_EQ(hit.t, RN_INFINITY);
      }
    }
  }
  // A ray lying in the face's plane meets it along a segment, not at a point: no hit.
  R3MeshIntersection hit;
  EXPECT_EQ(mesh->Intersection(R3Ray(R3Point(-1, 0.2, 0), R3Vector(1, 0, 0)), f, &hit), 0);
  EXPECT_EQ(hit.type, R3_MESH_NULL_TYPE);
}

// The ray queries against a plain triangle test of every face: the whole-mesh answer is the
// last face in list order that the ray meets.
TEST(R3MeshMeasure, RayQueriesAgreeWithBruteForce) {
  R3Mesh mesh;
  Build(&mesh, mesh_test::BumpySphere(2));
  std::mt19937 random(5);
  std::uniform_real_distribution<double> uniform(-1, 1);
  int hits = 0, compared = 0;
  for (int trial = 0; trial < 300; trial++) {
    R3Point start(2 * uniform(random), 2 * uniform(random), 2 * uniform(random));
    R3Vector direction(uniform(random), uniform(random), uniform(random));
    direction.Normalize();
    R3Ray ray(start, direction);
    // Moeller-Trumbore on every face; skip rays that pass close to an edge, where the two
    // tests' tolerances differ.
    int last = -1;
    double last_t = 0;
    bool ambiguous = false;
    for (int k = 0; k < mesh.NFaces(); k++) {
      const R3MeshFace* f = mesh.Face(k);
      R3Vector e1 = f->vertex[1]->position - f->vertex[0]->position;
      R3Vector e2 = f->vertex[2]->position - f->vertex[0]->position;
      R3Vector p = direction % e2;
      double det = e1.Dot(p);
      if (std::fabs(det) < 1e-12) continue;
      R3Vector s = start - f->vertex[0]->position;
      double u = s.Dot(p) / det;
      R3Vector q = s % e1;
      double v = direction.Dot(q) / det;
      double t = e2.Dot(q) / det;
      if (t < 0) continue;
      double w = 1 - u - v;
      double margin = std::min(u, std::min(v, w));
      if (std::fabs(margin) < 0.005) ambiguous = true;
      if (margin < 0) continue;
      last = k;
      last_t = t;
    }
    if (ambiguous) continue;
    compared++;
    R3MeshIntersection hit;
    int type = mesh.Intersection(ray, &hit);
    if (last < 0) {
      EXPECT_EQ(type, 0) << trial;
      continue;
    }
    hits++;
    EXPECT_NE(type, 0) << trial;
    EXPECT_EQ(hit.face, mesh.Face(last)) << trial;
    EXPECT_NEAR(hit.t, last_t, 1e-9) << trial;
    ExpectPointNear(hit.point, start + direction * last_t, 1e-9);
  }
  EXPECT_GT(compared, 200);
  EXPECT_GT(hits, 30);
}

TEST(R3MeshMeasure, BoxAreaCentroidAndAxes) {
  R3Mesh mesh;
  Build(&mesh, mesh_test::Box(R3Point(1, 2, 3), R3Point(9, 6, 5)));  // sides 8, 4, 2
  EXPECT_DOUBLE_EQ(mesh.Area(), 2 * (8 * 4 + 4 * 2 + 2 * 8));
  ExpectPointNear(mesh.Centroid(), R3Point(5, 4, 4), 1e-12);
  double variances[3];
  R3Triad axes = mesh.PrincipleAxes(nullptr, variances);
  // The mesh's mirror symmetries make the axes exactly the box's.
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(std::fabs(axes[k][k]), 1, 1e-12) << k;
    EXPECT_NEAR(axes[k].Length(), 1, 1e-12);
  }
  EXPECT_GT(variances[0], variances[1]);
  EXPECT_GT(variances[1], variances[2]);
  EXPECT_GT(variances[2], 0);
  EXPECT_NEAR((axes[0] % axes[1]).Dot(axes[2]), 1, 1e-12);  // right-handed

  // Turned, moved and scaled, the box is brought back to its canonical pose.
  R4Matrix m = R4identity_matrix;
  m.Translate(R3Vector(-3, 7, 2));
  m.Rotate(R3Vector(1, 2, 3) / std::sqrt(14.0), 0.7);
  m.Scale(3);
  mesh.Transform(R3Affine(m, 0));
  mesh.Transform(mesh.PCANormalizationTransformation(1, 1, 1));
  ExpectPointNear(mesh.Centroid(), R3Point(0, 0, 0), 1e-9);
  EXPECT_NEAR(mesh.AverageRadius(), 1, 1e-9);
  double x = mesh.BBox().XLength(), y = mesh.BBox().YLength(), z = mesh.BBox().ZLength();
  EXPECT_NEAR(x / y, 2, 1e-9);
  EXPECT_NEAR(y / z, 2, 1e-9);
}

// Scale mode 2 without rotation scales along the principal axes and keeps the orientation:
// each principal variance v becomes v / v^2, so their order is reversed.
TEST(R3MeshMeasure, PerAxisScalingKeepsTheOrientation) {
  R3Mesh mesh;
  Build(&mesh, mesh_test::Box(R3Point(0, 0, 0), R3Point(8, 4, 2)));
  R4Matrix m = R4identity_matrix;
  m.ZRotate(0.5);
  mesh.Transform(R3Affine(m, 0));
  double before[3], after[3];
  R3Triad axes = mesh.PrincipleAxes(nullptr, before);
  R3Point c = mesh.Centroid();
  mesh.Transform(mesh.PCANormalizationTransformation(0, 0, 2));
  R3Triad turned = mesh.PrincipleAxes(nullptr, after);
  ExpectPointNear(mesh.Centroid(), c, 1e-9);
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(std::fabs(axes[k].Dot(turned[2 - k])), 1, 1e-9) << k;
    EXPECT_NEAR(after[2 - k], 1 / before[k], 1e-9 / before[k]) << k;
  }
}

TEST(R3MeshMeasure, SphereCurvaturesMatchTheRadius) {
  const double radius = 2;
  R3Mesh mesh;
  Build(&mesh, mesh_test::Icosphere(3, radius));
  double total = 0, area = 0, mean = 0;
  for (int k = 0; k < mesh.NVertices(); k++) {
    const R3MeshVertex* v = mesh.Vertex(k);
    // The twelve corners of the icosahedron, with five neighbours, are the roughest spots.
    double tolerance = (v->edges.NEntries() == 5) ? 0.2 : 0.01;
    EXPECT_NEAR(mesh.VertexMeanCurvature(v) * radius, 1, tolerance) << k;
    EXPECT_NEAR(mesh.VertexGaussCurvature(v) * radius * radius, 1, tolerance) << k;
    total += mesh.VertexGaussCurvature(v) * mesh.VertexArea(v);
    mean += mesh.VertexMeanCurvature(v) * mesh.VertexArea(v);
    area += mesh.VertexArea(v);
  }
  // Gauss-Bonnet: the angle deficits of a closed genus-0 surface add up to 4 pi.
  EXPECT_NEAR(total, 4 * RN_PI, 1e-9);
  EXPECT_NEAR(area, mesh.Area(), 1e-9);
  EXPECT_NEAR(mean / area * radius, 1, 1e-4);
  // Reversed, the sphere curves the other way.
  R3Mesh inside;
  mesh_test::Soup soup = mesh_test::Icosphere(3, radius);
  for (auto& t : soup.triangles) std::swap(t[1], t[2]);
  Build(&inside, soup);
  const R3MeshVertex* v = inside.Vertex(inside.NVertices() - 1);
  EXPECT_NEAR(inside.VertexMeanCurvature(v) * radius, -1, 0.01);
  EXPECT_NEAR(inside.VertexGaussCurvature(v) * radius * radius, -1, 0.01);
}

TEST(R3MeshMeasure, TetrahedronGaussBonnetAndVertexMeasures) {
  R3Mesh mesh;
  Build(&mesh, mesh_test::Tetrahedron());
  double total = 0;
  // Equilateral faces of side sqrt(8): area 2 sqrt(3); three meet at every corner.
  const double face = 2 * std::sqrt(3.0);
  for (int k = 0; k < 4; k++) {
    const R3MeshVertex* v = mesh.Vertex(k);
    EXPECT_NEAR(mesh.VertexArea(v), face, 1e-12);
    EXPECT_NEAR(mesh.VertexAverageEdgeLength(v), std::sqrt(8.0), 1e-12);
    total += mesh.VertexGaussCurvature(v) * mesh.VertexArea(v);
    // The neighbours' cotangent-weighted mean is the centre of the opposite face.
    R3Vector toward = -v->position.Vector() * (4.0 / 3.0);
    EXPECT_NEAR((mesh.VertexLaplacianVector(v) - toward).Length(), 0, 1e-12);
  }
  EXPECT_NEAR(total, 4 * RN_PI, 1e-12);
}

TEST(R3MeshMeasure, LaplacianOfALoneVertexIsZero) {
  R3Mesh mesh;
  R3MeshVertex* v = mesh.CreateVertex(R3Point(5, 6, 7), nullptr);
  EXPECT_EQ(mesh.VertexLaplacianVector(v), R3Vector(0, 0, 0));
  EXPECT_EQ(mesh.VertexMeanCurvature(v), 0);
  EXPECT_EQ(mesh.VertexAverageEdgeLength(v), 0);
  EXPECT_EQ(mesh.VertexArea(v), 0);
}

TEST(R3MeshMeasure, EdgeAnglesAspectAndDirection) {
  // Convex box edges are right angles; reversed, they open to three right angles.
  for (bool reversed : {false, true}) {
    R3Mesh mesh;
    mesh_test::Soup box = mesh_test::Box(R3Point(0, 0, 0), R3Point(1, 1, 1));
    if (reversed) {
      for (auto& t : box.triangles) std::swap(t[1], t[2]);
    }
    Build(&mesh, box);
    int right = 0, flat = 0;
    for (int k = 0; k < mesh.NEdges(); k++) {
      double angle = mesh.EdgeInteriorAngle(mesh.Edge(k));
      right += std::fabs(angle - (reversed ? 3 : 1) * RN_PI_OVER_TWO) < 1e-12;
      flat += std::fabs(angle - RN_PI) < 1e-12;
    }
    EXPECT_EQ(right, 12);
    EXPECT_EQ(flat, 24);  // the spokes to the centres of the sides
  }
  {
    // The diagonal of a unit square: aspect 1, direction along it, a flat angle.
    R3Mesh mesh;
    mesh_test::Soup square;
    square.points = {R3Point(0, 0, 0), R3Point(1, 0, 0), R3Point(1, 1, 0), R3Point(0, 1, 0)};
    square.triangles = {{0, 1, 2}, {0, 2, 3}};
    Build(&mesh, square);
    R3MeshEdge* diagonal = mesh.EdgeBetweenVertices(mesh.Vertex(0), mesh.Vertex(2));
    EXPECT_NEAR(mesh.EdgeAspect(diagonal), 1, 1e-12);
    R3Vector d = mesh.EdgeDirection(diagonal);
    double s = (diagonal->vertex[0] == mesh.Vertex(0)) ? 1 : -1;
    EXPECT_NEAR((d - R3Vector(s, s, 0) / std::sqrt(2.0)).Length(), 0, 1e-12);
    R3MeshEdge* border = mesh.EdgeBetweenVertices(mesh.Vertex(0), mesh.Vertex(1));
    EXPECT_EQ(mesh.EdgeInteriorAngle(border), 0);
    EXPECT_EQ(mesh.EdgeAspect(border), 0);
  }
  {
    // Two faces folded onto each other enclose nothing: angle 0, not the flat pi.
    R3Mesh mesh;
    mesh_test::Soup fold;
    fold.points = {R3Point(0, 0, 0), R3Point(1, 0, 0), R3Point(0, 1, 0)};
    fold.triangles = {{0, 1, 2}, {1, 0, 2}};
    Build(&mesh, fold);
    EXPECT_EQ(mesh.EdgeInteriorAngle(mesh.EdgeBetweenVertices(mesh.Vertex(0), mesh.Vertex(1))), 0);
  }
}

// Closest points on a tetrahedron against a dense sampling of its surface: never farther than
// the nearest sample, never nearer than the surface allows, and on the feature reported.
TEST(R3MeshMeasure, ClosestPointsOnATetrahedronAgreeWithBruteForce) {
  R3Mesh mesh;
  Build(&mesh, mesh_test::Tetrahedron());
  const int n = 120;  // samples per face side
  std::vector<R3Point> samples;
  std::vector<int> sample_face;
  for (int k = 0; k < mesh.NFaces(); k++) {
    for (int i = 0; i <= n; i++) {
      for (int j = 0; i + j <= n; j++) {
        double w[3] = {double(i) / n, double(j) / n, double(n - i - j) / n};
        samples.push_back(mesh.FacePoint(mesh.Face(k), w));
        sample_face.push_back(k);
      }
    }
  }
  const double spacing = std::sqrt(8.0) / n;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> uniform(-3, 3);
  int features[4] = {0, 0, 0, 0};
  for (int trial = 0; trial < 60; trial++) {
    R3Point p(uniform(random), uniform(random), uniform(random));
    R3MeshIntersection closest;
    R3Point c = mesh.ClosestPoint(p, &closest);
    double best = RN_INFINITY;
    std::vector<double> best_on_face(mesh.NFaces(), RN_INFINITY);
    for (size_t s = 0; s < samples.size(); s++) {
      double d = R3Distance(samples[s], p);
      best = std::min(best, d);
      best_on_face[sample_face[s]] = std::min(best_on_face[sample_face[s]], d);
    }
    double ours = R3Distance(c, p);
    EXPECT_LE(ours, best + 1e-12) << trial;
    EXPECT_GE(ours, best - spacing) << trial;
    EXPECT_NEAR(closest.t, ours, 1e-12);
    features[closest.type]++;
    // The point lies on the reported feature.
    if (closest.type == R3_MESH_VERTEX_TYPE) ExpectPointNear(c, closest.vertex->position, 0);
    if (closest.type == R3_MESH_EDGE_TYPE) {
      ExpectPointNear(c, mesh.ClosestPointOnEdge(closest.edge, c), 1e-12);
    }
    for (int k = 0; k < mesh.NFaces(); k++) {
      double on_face = R3Distance(mesh.ClosestPointOnFace(mesh.Face(k), p), p);
      EXPECT_LE(on_face, best_on_face[k] + 1e-12);
      EXPECT_GE(on_face, best_on_face[k] - spacing);
    }
  }
  // Query points all around reach corners, edges and face insides alike.
  EXPECT_GT(features[R3_MESH_VERTEX_TYPE], 0);
  EXPECT_GT(features[R3_MESH_EDGE_TYPE], 0);
  EXPECT_GT(features[R3_MESH_FACE_TYPE], 0);
}

TEST(R3MeshMeasure, ClosestPointOfADegenerateFaceLiesOnItsEdges) {
  R3Mesh mesh;
  R3MeshVertex* a = mesh.CreateVertex(R3Point(0, 0, 0), nullptr);
  R3MeshVertex* b = mesh.CreateVertex(R3Point(1, 0, 0), nullptr);
  R3MeshVertex* c = mesh.CreateVertex(R3Point(2, 0, 0), nullptr);
  R3MeshFace* f = mesh.CreateFace(a, b, c, nullptr);
  ExpectPointNear(mesh.ClosestPointOnFace(f, R3Point(1.5, 1, 0)), R3Point(1.5, 0, 0), 1e-15);
  ExpectPointNear(mesh.ClosestPointOnFace(f, R3Point(3, 0, 4)), R3Point(2, 0, 0), 0);
}

TEST(R3MeshMeasure, RandomPointsKeepAnExplicitSeed) {
  std::unique_ptr<R3Mesh> mesh(SingleFace());
  RNSeedRandomScalar(0.5);
  R3Point p = mesh->RandomPointOnFace(mesh->Face(0));
  srand48(500000);
  double s = std::sqrt(drand48()), r2 = drand48();
  ExpectPointNear(p, R3Point(s * (1 - r2), s * r2, 0), 0);
  // Uniform over the face: inside it, with the mean at the centroid.
  R3Point sum(0, 0, 0);
  const int n = 20000;
  for (int i = 0; i < n; i++) {
    R3Point q = mesh->RandomPointOnFace(mesh->Face(0));
    EXPECT_TRUE(q.X() >= 0 && q.Y() >= 0 && q.X() + q.Y() <= 1);
    sum += q;
  }
  ExpectPointNear(sum / n, R3Point(1.0 / 3, 1.0 / 3, 0), 0.01);
}

// The tool's default point and world radius are the mesh's centroid and 2.5 times its
// average radius, to the last bit.
TEST(R3MeshMeasure, CentroidAndRadiusAreWhatTheToolComputes) {
  for (int which = 0; which < 3; which++) {
    R3Mesh mesh;
    if (which == 0) Build(&mesh, mesh_test::BumpySphere(2));
    if (which == 1) Build(&mesh, mesh_test::GridWithHole(9, 3));
    if (which == 2) Build(&mesh, mesh_test::Box(R3Point(0.1, 0.2, 0.3), R3Point(7, 1.3, 2.9)));
    double area = 0;
    R3Point tool_centroid = MeshCentroid(&mesh, &area);
    R3Point centroid = mesh.Centroid();
    EXPECT_EQ(centroid.X(), tool_centroid.X());
    EXPECT_EQ(centroid.Y(), tool_centroid.Y());
    EXPECT_EQ(centroid.Z(), tool_centroid.Z());
    EXPECT_EQ(mesh.Area(), area);
    for (double scale : {1.0, 0.37}) {
      EXPECT_EQ(mesh.AverageRadius() * 2.5 * scale, WorldRadius(&mesh, scale)) << which;
    }
  }
  R3Mesh empty;
  EXPECT_EQ(empty.Centroid(), R3Point(0, 0, 0));
  EXPECT_EQ(empty.AverageRadius(), 0);
  EXPECT_EQ(empty.PrincipleAxes(), R3xyz_triad);
}
