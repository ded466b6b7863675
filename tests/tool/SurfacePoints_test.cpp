/*
 * Tests an area-weighted point sampler, the point taken from a single mesh vertex and the binary
 * point record. Small hand-built meshes give positions, normals and counts that can be worked out
 * on paper. The sampler is also compared point by point with a plain linear table of running area
 * sums, which repeats its random draws from the same seed. That comparison holds only while both
 * sides use up random numbers in the same order and do the same arithmetic.
 */
#include "tool/SurfacePoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "mesh/R3Mesh.h"

namespace {

// Two triangles in the plane z = 0 with areas 1 and 3, and between them a sliver of zero
// area that must never be chosen.
class TwoTriangles : public testing::Test {
 protected:
  void SetUp() override {
    R3MeshVertex* v[9];
    const double xy[9][2] = {{0, 0},  {2, 0},  {0, 1},  {10, 0}, {12, 0},
                             {10, 3}, {20, 0}, {21, 0}, {22, 0}};
    for (int i = 0; i < 9; i++) v[i] = mesh_.CreateVertex(R3Point(xy[i][0], xy[i][1], 0));
    mesh_.CreateFace(v[0], v[1], v[2]);
    // Created second, the sliver is face 1, so the running area sums are 1, 1, 4 and it sits
    // between the two real faces.
    mesh_.CreateFace(v[6], v[7], v[8]);
    mesh_.CreateFace(v[3], v[4], v[5]);
  }
  R3Mesh mesh_;
};

TEST_F(TwoTriangles, PointsFollowTheAreasAndLieInTheirFace) {
  SurfaceSampler sampler(mesh_, 42);
  ASSERT_TRUE(sampler.CanSample());
  EXPECT_DOUBLE_EQ(sampler.Area(), 4.0);
  // Of 40000 draws 10000 are expected on the first face, and the tolerance below comes to about
  // 433.
  const int n = 40000;
  int in_first = 0;
  for (int k = 0; k < n; k++) {
    Point p = sampler.Next();
    EXPECT_EQ(p.position.Z(), 0.0);
    EXPECT_EQ(p.normal, R3Vector(0, 0, 1));
    double x = p.position.X(), y = p.position.Y();
    // The first triangle ends at x = 2 and the others start at x = 10, so x alone tells which face
    // was drawn.
    if (x < 5) {
      in_first++;
      EXPECT_LE(x / 2 + y, 1 + 1e-12);
    } else {
      ASSERT_GE(x, 10) << "a point on the zero-area face";
      ASSERT_LT(x, 12);
      EXPECT_LE((x - 10) / 2 + y / 3, 1 + 1e-12);
    }
    ASSERT_GE(y, 0);
  }
  // A quarter of the points, within five standard deviations of the binomial count.
  EXPECT_NEAR(in_first, n / 4, 5 * std::sqrt(n * 0.25 * 0.75));
}

TEST_F(TwoTriangles, TheSeedFixesTheSequence) {
  SurfaceSampler a(mesh_, 7), b(mesh_, 7), c(mesh_, 8);
  int differ = 0;
  for (int k = 0; k < 100; k++) {
    Point pa = a.Next(), pb = b.Next(), pc = c.Next();
    EXPECT_EQ(pa.position, pb.position);
    // One equal position among the 100 is enough to fail the check after the loop.
    differ += pa.position != pc.position;
  }
  EXPECT_EQ(differ, 100);
}

// The points of a plain search of the running sums over all faces: the sampler must draw
// exactly these, whatever index it searches with.
std::vector<R3Point> PointsOfAFullSearch(const R3Mesh& mesh, uint64_t seed, int n) {
  std::vector<double> cumulative;
  double sum = 0;
  int last = -1;
  for (int i = 0; i < mesh.NFaces(); i++) {
    const double area = mesh.FaceArea(mesh.Face(i));
    if (area > 0) last = i;
    cumulative.push_back(sum += area);
  }
  std::mt19937_64 random(seed);
  // The top 53 bits scaled by 2^-53 are exact in a double and give a value from 0 up to, but not
  // including, 1.
  auto uniform = [&] { return (double)(random() >> 11) * 0x1.0p-53; };
  std::vector<R3Point> points;
  for (int k = 0; k < n; k++) {
    const double target = uniform() * sum;
    // Finds the first sum strictly above the target, which skips zero-area faces because they
    // repeat the sum before them: with sums 1, 1, 4 a target of 1 gives face 2.
    int f =
        (int)(std::upper_bound(cumulative.begin(), cumulative.end(), target) - cumulative.begin());
    // A target not below the final sum would give the end index; the clamp brings it back to the
    // last face that has area.
    f = std::min(f, last);
    const R3MeshFace* face = mesh.Face(f);
    // The draws go target, s, t for each point. The square root spreads points evenly over the
    // triangle: draws of 0.25 and 0.5 give s = 0.5 and weights 0.5, 0.25, 0.25.
    const double s = std::sqrt(uniform()), t = uniform();
    const double a = 1.0 - s, b = s * (1.0 - t), c = s * t;
    R3Point p[3];
    for (int j = 0; j < 3; j++) p[j] = mesh.VertexPosition(mesh.VertexOnFace(face, j));
    points.push_back(R3Point(a * p[0].X() + b * p[1].X() + c * p[2].X(),
                             a * p[0].Y() + b * p[1].Y() + c * p[2].Y(),
                             a * p[0].Z() + b * p[1].Z() + c * p[2].Z()));
  }
  return points;
}

TEST(SurfaceSampler, DrawsTheFacesOfAFullSearchForEveryAreaPattern) {
  // Separate right triangles of the given areas: equal ones, a span of 24 orders of
  // magnitude, runs of zero area (also at both ends), a huge face among tiny ones, and
  // sums that lie on the buckets' edges.
  std::mt19937_64 random(3);
  std::vector<std::vector<double>> patterns(6);
  for (int i = 0; i < 64; i++) patterns[0].push_back(1.0);
  // The exponents run from -12 to 5.982.
  for (int i = 0; i < 200; i++)
    patterns[1].push_back(std::pow(10.0, -12 + 18.0 * (random() % 1000) / 1000));
  for (int i = 0; i < 90; i++)
    patterns[2].push_back((i % 7 < 3 || i < 5 || i > 84) ? 0.0 : 0.5 + (i % 5));
  for (int i = 0; i < 300; i++) patterns[3].push_back(i == 150 ? 1e9 : 1e-3);
  for (int i = 0; i < 128; i++) patterns[4].push_back(i % 2 ? 0.25 : 0.75);
  patterns[5] = {0.0, 0.0, 2.0, 0.0};
  // A tiny total, whose buckets have a huge scale.
  patterns.push_back({1e-150, 3e-150, 0.0, 2e-150});
  for (size_t k = 0; k < patterns.size(); k++) {
    SCOPED_TRACE(testing::Message() << "pattern " << k);
    R3Mesh mesh;
    for (size_t i = 0; i < patterns[k].size(); i++) {
      // Legs of sqrt(2 * area) give the wanted area, so area 2 has legs of 2; for area 0 the three
      // corners coincide.
      const double x = 3.0 * i, side = std::sqrt(2 * patterns[k][i]);
      mesh.CreateFace(mesh.CreateVertex(R3Point(x, 0, 0)),
                      mesh.CreateVertex(R3Point(x + side, 0, 0)),
                      mesh.CreateVertex(R3Point(x, side, 0)));
    }
    for (uint64_t seed : {0ull, 5ull, 0xffffffffffffffffull}) {
      SurfaceSampler sampler(mesh, seed);
      ASSERT_TRUE(sampler.CanSample());
      const std::vector<R3Point> expected = PointsOfAFullSearch(mesh, seed, 20000);
      for (size_t i = 0; i < expected.size(); i++) {
        ASSERT_EQ(sampler.Next().position, expected[i]) << "point " << i << ", seed " << seed;
      }
    }
  }
}

TEST(SurfaceSampler, MeshesWithoutAreaCannotBeSampled) {
  R3Mesh empty;
  EXPECT_FALSE(SurfaceSampler(empty, 0).CanSample());
  R3Mesh flat;
  flat.CreateFace(flat.CreateVertex(R3Point(0, 0, 0)), flat.CreateVertex(R3Point(1, 0, 0)),
                  flat.CreateVertex(R3Point(2, 0, 0)));
  EXPECT_FALSE(SurfaceSampler(flat, 0).CanSample());
  R3Mesh huge;
  huge.CreateFace(huge.CreateVertex(R3Point(0, 0, 0)), huge.CreateVertex(R3Point(1e300, 0, 0)),
                  huge.CreateVertex(R3Point(0, 1e300, 0)));
  EXPECT_FALSE(SurfaceSampler(huge, 0).CanSample()) << "an infinite area";
}

TEST(VertexPoint, NormalOfAVertexWithAndWithoutFaces) {
  R3Mesh mesh;
  R3MeshVertex* a = mesh.CreateVertex(R3Point(0, 0, 0));
  R3MeshVertex* b = mesh.CreateVertex(R3Point(1, 0, 0));
  R3MeshVertex* c = mesh.CreateVertex(R3Point(0, 0, 1));
  mesh.CreateVertex(R3Point(5, 5, 5));
  mesh.CreateFace(a, b, c);
  Point p = VertexPoint(mesh, 1);
  EXPECT_EQ(p.position, R3Point(1, 0, 0));
  // The edges (1, 0, 0) and (0, 0, 1) have the cross product (0, -1, 0), so the winding a, b, c
  // decides the sign.
  EXPECT_EQ(p.normal, R3Vector(0, -1, 0));
  EXPECT_EQ(VertexPoint(mesh, 3).normal, R3Vector(0, 0, 0));
}

TEST(WritePointRecord, SixFloatsOrAFailure) {
  FILE* fp = tmpfile();
  ASSERT_NE(fp, nullptr);
  ASSERT_TRUE(WritePointRecord(fp, Point{R3Point(0.1, 2, -3), R3Vector(0, 0, 1)}));
  rewind(fp);
  // Asking for a seventh float shows that nothing follows the six.
  float record[7];
  ASSERT_EQ(fread(record, sizeof(float), 7, fp), 6u);
  const float expected[6] = {0.1f, 2, -3, 0, 0, 1};
  for (int i = 0; i < 6; i++) EXPECT_EQ(record[i], expected[i]);
  fclose(fp);

  FILE* read_only = fopen("/dev/null", "rb");
  ASSERT_NE(read_only, nullptr);
  EXPECT_FALSE(WritePointRecord(read_only, Point{R3Point(0, 0, 0), R3Vector(0, 0, 0)}));
  fclose(read_only);
}

}  // namespace
