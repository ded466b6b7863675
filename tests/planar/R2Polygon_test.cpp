#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "planar/R2Shapes.h"
#include "support/expect_near_planar.h"
#include "support/counted_new.h"
#include "support/test_files.h"

namespace {

R2Polygon Polygon(const std::vector<R2Point>& corners) {
  return R2Polygon(corners.data(), static_cast<int>(corners.size()));
}

// n corners counter-clockwise on the circle of the radius about centre, from angle 0.
R2Polygon Regular(int n, double radius, const R2Point& centre = R2null_point) {
  std::vector<R2Point> corners;
  for (int k = 0; k < n; k++) {
    double a = k * RN_TWO_PI / n;
    corners.emplace_back(centre.X() + radius * std::cos(a), centre.Y() + radius * std::sin(a));
  }
  return Polygon(corners);
}

// Counter-clockwise from the origin. The orientation test lists these corners backwards to get a
// clockwise loop.
const std::vector<R2Point> kSquare = {R2Point(0, 0), R2Point(1, 0), R2Point(1, 1), R2Point(0, 1)};

TEST(R2Polygon, RegularPolygonsMatchClosedForms) {
  // The counts lie on both sides of 6, below which Tangent takes the chord of the neighbours.
  const int counts[] = {3, 4, 6, 7, 12, 50};
  for (int n : counts) {
    const double r = 2.5;
    R2Polygon p = Regular(n, r, R2Point(1, -3));
    double side = 2 * r * std::sin(RN_PI / n);
    // The polygon consists of n triangles with two sides r and the angle 2 pi / n between them: n
    // = 4 gives 0.5 * 4 * 6.25 * 1 = 12.5.
    EXPECT_NEAR(p.Area(), 0.5 * n * r * r * std::sin(RN_TWO_PI / n), 1e-12) << n;
    EXPECT_NEAR(p.Perimeter(), n * side, 1e-12) << n;
    ExpectNear(p.Centroid(), R2Point(1, -3), 1e-13, "centroid");
    for (int k = 0; k < n; k++) {
      R2Vector radial = (p.Point(k) - R2Point(1, -3)) / r;
      EXPECT_NEAR(p.InteriorAngle(k), (n - 2) * RN_PI / n, 1e-12) << n << " " << k;
      // Curvature is the turn at the corner divided by the summed length of the two sides that
      // meet there. For n = 4 the sides are 3.54 long, which gives (pi / 2) / 7.07, about 0.22.
      EXPECT_NEAR(p.Curvature(k), (RN_TWO_PI / n) / (2 * side), 1e-12) << n << " " << k;
      // With counter-clockwise corners the normal points outwards, along the radius from the
      // centre to the corner.
      R2Vector normal = p.Normal(k);
      EXPECT_NEAR(normal.X(), radial.X(), 1e-12);
      EXPECT_NEAR(normal.Y(), radial.Y(), 1e-12);
      // The tangent runs through the corner, across the radius, counter-clockwise.
      R2Line tangent = p.Tangent(k);
      EXPECT_NEAR(R2SignedDistance(tangent, p.Point(k)), 0.0, 1e-12);
      EXPECT_NEAR(tangent.Direction().X(), -radial.Y(), 1e-9) << n << " " << k;
      EXPECT_NEAR(tangent.Direction().Y(), radial.X(), 1e-9) << n << " " << k;
    }
  }
}

TEST(R2Polygon, RectanglesAndOrientation) {
  R2Polygon rectangle = Polygon({R2Point(1, 1), R2Point(4, 1), R2Point(4, 3), R2Point(1, 3)});
  EXPECT_EQ(rectangle.Area(), 6.0);
  EXPECT_EQ(rectangle.Perimeter(), 10.0);
  EXPECT_EQ(rectangle.BBox(), R2Box(1, 1, 4, 3));
  // Equal addresses show that BShape refers to one lasting object rather than to a new one per
  // call.
  EXPECT_EQ(&rectangle.BShape(), &rectangle.BShape());
  // The bounding circle is that of the bounding box, not one fitted to the corners.
  EXPECT_EQ(rectangle.BCircle(), R2Box(1, 1, 4, 3).BCircle());
  EXPECT_EQ(rectangle.Centroid(), R2Point(2.5, 2));
  // ClosestPoint picks a corner, not a place on an edge: for (2.5, 0) below, the nearest place on
  // the boundary would be (2.5, 1), yet the answer is (1, 1).
  EXPECT_EQ(rectangle.ClosestPoint(R2Point(5, 5)), R2Point(4, 3));
  // Ties go to the first corner.
  EXPECT_EQ(rectangle.ClosestPoint(R2Point(2.5, 0)), R2Point(1, 1));
  EXPECT_EQ(Polygon(kSquare).Area(), 1.0);
  // The area is signed, so the same square taken clockwise gives -1.
  EXPECT_EQ(Polygon({kSquare[3], kSquare[2], kSquare[1], kSquare[0]}).Area(), -1.0);
  // Clockwise corners see the square's corners as reflex.
  R2Polygon clockwise = Polygon({kSquare[3], kSquare[2], kSquare[1], kSquare[0]});
  EXPECT_NEAR(clockwise.InteriorAngle(0), 3 * RN_PI_OVER_TWO, 1e-15);
  // The turn is -pi / 2 and the two unit sides add up to 2, so the curvature is -pi / 4.
  EXPECT_NEAR(clockwise.Curvature(0), -RN_PI_OVER_TWO / 2, 1e-15);
  R2Polygon square = Polygon(kSquare);
  // Below 6 corners the tangent is the chord of the neighbours.
  R2Line tangent = square.Tangent(1);
  // The neighbours of corner 1 are (0, 0) and (1, 1), hence the diagonal direction. The line
  // itself is laid through the corner (1, 0), as the distance check shows.
  EXPECT_NEAR(tangent.Direction().X(), std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(tangent.Direction().Y(), std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(R2SignedDistance(tangent, R2Point(1, 0)), 0.0, 1e-15);
  // Corner indices are taken round the loop.
  EXPECT_EQ(square.Normal(5), square.Normal(1));
  // With 4 corners, -1 wraps to 3 just as 5 wraps to 1.
  EXPECT_EQ(square.InteriorAngle(-1), square.InteriorAngle(3));
}

TEST(R2Polygon, SelfTouchingPolygon) {
  // Two unit squares meeting at (1, 1), both counter-clockwise along the loop.
  R2Polygon p = Polygon({R2Point(0, 0), R2Point(1, 0), R2Point(1, 1), R2Point(2, 1), R2Point(2, 2),
                         R2Point(1, 2), R2Point(1, 1), R2Point(0, 1)});
  // The contributions of both squares add up, because the loop runs round each of them in the same
  // direction; opposite directions would cancel to 0.
  EXPECT_EQ(p.Area(), 2.0);
  EXPECT_EQ(p.Perimeter(), 8.0);
  EXPECT_EQ(p.BBox(), R2Box(0, 0, 2, 2));
  EXPECT_NEAR(p.InteriorAngle(3), RN_PI_OVER_TWO, 1e-15);
  // Where the squares touch the loop turns the other way.
  EXPECT_NEAR(p.InteriorAngle(2), 3 * RN_PI_OVER_TWO, 1e-15);
  // Six corners of pi / 2 and two of 3 pi / 2 add up to 6 pi, the (n - 2) pi expected for a loop
  // of 8 corners.
  EXPECT_NEAR(p.InteriorAngle(6), 3 * RN_PI_OVER_TWO, 1e-15);
}

TEST(R2Polygon, DegenerateCountsAndNeighbourhoods) {
  R2Polygon empty;
  EXPECT_EQ(empty.NPoints(), 0);
  EXPECT_EQ(empty.Area(), 0.0);
  EXPECT_EQ(empty.Perimeter(), 0.0);
  EXPECT_EQ(empty.Centroid(), R2null_point);
  EXPECT_EQ(empty.ClosestPoint(R2Point(3, 3)), R2null_point);
  EXPECT_EQ(empty.BBox(), R2null_box);
  // A negative count is taken as 0, so no corners are read from the array.
  EXPECT_EQ(R2Polygon(kSquare.data(), -3).NPoints(), 0);
  R2Polygon one = Polygon({R2Point(2, 3)});
  EXPECT_TRUE(one.IsPoint());
  EXPECT_EQ(one.BBox(), R2Box(2, 3, 2, 3));
  R2Polygon two = Polygon({R2Point(0, 0), R2Point(3, 4)});
  EXPECT_TRUE(two.IsLinear());
  // The loop closes even with two corners: 5 out and 5 back.
  EXPECT_EQ(two.Perimeter(), 10.0);
  EXPECT_EQ(two.Area(), 0.0);
  // Two corners span no angle, so the per-corner queries return their null values or 0 instead of
  // dividing by something that vanishes.
  EXPECT_EQ(two.Normal(0), R2null_vector);
  EXPECT_EQ(two.InteriorAngle(0), 0.0);
  EXPECT_EQ(two.Curvature(0), 0.0);
  EXPECT_EQ(two.Tangent(0), R2null_line);
  // A repeated corner leaves a chord of length 0.
  R2Polygon repeated = Polygon({R2Point(0, 0), R2Point(0, 0), R2Point(1, 0), R2Point(0, 1)});
  // Here -1 marks a corner whose angle is undefined, unlike the 0 given when there are too few
  // corners.
  EXPECT_EQ(repeated.InteriorAngle(1), -1.0);
  EXPECT_EQ(repeated.Curvature(1), -1.0);

  // With a radius, the neighbours walk past close corners: the 12-gon's corner 0 sees
  // corners 2 and 10 once the radius exceeds one side.
  R2Polygon dodecagon = Regular(12, 1);
  // A side is about 0.52 and corner 2 lies at distance 1. A radius of 1.5 sides, 0.78, therefore
  // passes corner 1 and stops at corner 2.
  double side = 2 * std::sin(RN_PI / 12);
  // Neighbours k steps away on both sides leave an angle of 180 - 30 k degrees: 120 for k = 2, 150
  // for k = 1 and 90 for k = 3.
  EXPECT_NEAR(dodecagon.InteriorAngle(0, 1.5 * side), RN_PI - 2 * RN_TWO_PI / 12, 1e-12);
  EXPECT_NEAR(dodecagon.InteriorAngle(0, 0.5 * side), RN_PI - RN_TWO_PI / 12, 1e-12);
  // The walk stops at n / 3 - 1 steps: corners 3 and 9 at most.
  EXPECT_NEAR(dodecagon.InteriorAngle(0, 100), RN_PI - 3 * RN_TWO_PI / 12, 1e-12);
}

TEST(R2Polygon, CopiesAreDeep) {
  R2Polygon a = Polygon(kSquare);
  R2Polygon b(a);
  R2Polygon c;
  c = a;
  // Emptying the source after both copies were made would show up in b or c if they shared its
  // corners.
  a.Empty();
  EXPECT_EQ(a.NPoints(), 0);
  EXPECT_EQ(a.BBox(), R2null_box);
  EXPECT_EQ(b.NPoints(), 4);
  EXPECT_EQ(c.Point(2), R2Point(1, 1));
  const R2Polygon& same = c;
  // An assignment that released its own corners before copying would lose them here, since source
  // and target are the same object.
  c = same;
  EXPECT_EQ(c.Area(), 1.0);
}

TEST(R2Polygon, ClipAgainstALine) {
  R2Polygon square = Polygon(kSquare);
  // The line stands for x - 0.5 = 0, and Clip keeps the side where the signed distance is 0 or
  // more.
  square.Clip(R2Line(1, 0, -0.5));
  ASSERT_EQ(square.NPoints(), 4);
  // The cut corner (0, 0) gives way to the crossing (0.5, 0), and (0, 1) to (0.5, 1), so the count
  // stays 4.
  const R2Point kept[] = {R2Point(0.5, 0), R2Point(1, 0), R2Point(1, 1), R2Point(0.5, 1)};
  for (int k = 0; k < 4; k++) EXPECT_EQ(square.Point(k), kept[k]);
  EXPECT_EQ(square.BBox(), R2Box(0.5, 0, 1, 1));

  // A hexagon cut through its centre keeps half its area.
  R2Polygon hexagon = Regular(6, 2);
  double area = hexagon.Area();
  // The hexagon is symmetric about its centre, so any line through the centre halves it. This one
  // meets no corner, so both cuts create new points.
  hexagon.Clip(R2Line(R2Point(0, 0), R2Point(1, 1)));
  EXPECT_NEAR(hexagon.Area(), area / 2, 1e-12);
  for (int k = 0; k < hexagon.NPoints(); k++)
    EXPECT_GE(R2SignedDistance(R2Line(R2Point(0, 0), R2Point(1, 1)), hexagon.Point(k)), -1e-15);

  R2Polygon all = Polygon(kSquare);
  all.Clip(R2Line(1, 0, 5));  // x >= -5 holds it all
  EXPECT_EQ(all.NPoints(), 4);
  all.Clip(R2Line(1, 0, -5));  // x >= 5 holds nothing
  EXPECT_EQ(all.NPoints(), 0);
  EXPECT_EQ(all.BBox(), R2null_box);
  // Clipping a polygon that is already empty must leave it empty.
  all.Clip(R2Line(1, 0, 0));
  EXPECT_EQ(all.NPoints(), 0);

  R2Polygon one = Polygon({R2Point(1, 1)});
  one.Clip(R2Line(1, 0, -1));  // on the line: kept
  EXPECT_EQ(one.NPoints(), 1);
  one.Clip(R2Line(1, 0, -2));
  EXPECT_EQ(one.NPoints(), 0);
}

TEST(R2Polygon, ClipAgainstABox) {
  // The triangle below x + y = 4 cut to [1, 3]^2 leaves (1,1), (3,1), (1,3).
  R2Polygon triangle = Polygon({R2Point(0, 0), R2Point(4, 0), R2Point(0, 4)});
  triangle.Clip(R2Box(1, 1, 3, 3));
  // What remains is a right triangle with legs of length 2. Area, perimeter and box are checked
  // rather than the corner count, which a repeated corner would change without changing the shape.
  EXPECT_NEAR(triangle.Area(), 2.0, 1e-15);
  EXPECT_NEAR(triangle.Perimeter(), 4 + 2 * std::sqrt(2.0), 1e-14);
  EXPECT_EQ(triangle.BBox(), R2Box(1, 1, 3, 3));
  for (int k = 0; k < triangle.NPoints(); k++) {
    const R2Point& p = triangle.Point(k);
    EXPECT_TRUE(R2Contains(R2Box(1, 1, 3, 3), p));
    EXPECT_LE(p.X() + p.Y(), 4 + 1e-15);
  }

  // A circle's 64-gon cut to its inscribed square's box is that square.
  R2Polygon round = Regular(64, 1);
  double h = std::sqrt(0.5);
  // Corner 8 of the 64 lies at 45 degrees, so the corners of the box are corners of the polygon as
  // well and the area is (2 h)^2 = 2.
  round.Clip(R2Box(-h, -h, h, h));
  EXPECT_NEAR(round.Area(), 2.0, 1e-12);
  R2Polygon inside = Polygon(kSquare);
  inside.Clip(R2Box(-1, -1, 2, 2));
  EXPECT_EQ(inside.Area(), 1.0);
  inside.Clip(R2Box(5, 5, 6, 6));
  EXPECT_EQ(inside.NPoints(), 0);
  R2Polygon emptied = Polygon(kSquare);
  // The null box has its minimum above its maximum, so no point lies inside it.
  emptied.Clip(R2null_box);
  EXPECT_EQ(emptied.NPoints(), 0);
}

TEST(R2PolygonDeathTest, ConvexityStops) {
  R2Polygon square = Polygon(kSquare);
  // EXPECT_DEATH runs the call in a child process, so the test program itself survives the stop,
  // and matches the text against the child's error output.
  EXPECT_DEATH(square.IsConvex(), "Not implemented");
}

TEST(R2Polygon, PrintsCountThenCorners) {
  R2Polygon p = Polygon({R2Point(1, 2.5), R2Point(-3, 0.125)});
  std::string path = TempPath("polygon_print");
  FILE* fp = fopen(path.c_str(), "w");
  ASSERT_NE(fp, nullptr);
  p.Print(fp);
  // Closing flushes the buffered text; reading the file before this could find it incomplete.
  fclose(fp);
  std::string text = ReadBytes(path);
  remove(path.c_str());
  // Coordinates are 12 characters wide with 6 decimals and a space between the two.
  EXPECT_EQ(text, "2\n    1.000000     2.500000\n   -3.000000     0.125000\n");
}

// Keeps track of the files a test writes so that TearDown can delete them, and pairs each read
// with the error text it printed. Tests call Write for a path, then Read with that path.
class R2PolygonFile : public testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = WriteTempFile("polygon_" + name, text);
    paths.push_back(path);
    return path;
  }
  // Reads into a polygon holding one corner; returns the result and what was printed.
  int Read(const std::string& path, std::string* err, R2Polygon* polygon) {
    // The capture must be ended by GetCapturedStderr before another one starts, so nothing may
    // return between the two calls.
    testing::internal::CaptureStderr();
    int n = polygon->ReadTheraFile(path.c_str());
    *err = testing::internal::GetCapturedStderr();
    return n;
  }
  // Runs after a failed ASSERT too, so the files do not outlive the test.
  void TearDown() override {
    for (const std::string& path : paths) remove(path.c_str());
  }
  std::vector<std::string> paths;
};

TEST_F(R2PolygonFile, ReadsCorners) {
  // The second number of the header is the corner count; the result is the number of corners read.
  std::string path = Write("good", "7 4 0.5 0.5\n0 0\n2 0\n2 1.5\n  0 1.5\n");
  R2Polygon p;
  std::string err;
  EXPECT_EQ(Read(path, &err, &p), 4);
  EXPECT_EQ(err, "");
  ASSERT_EQ(p.NPoints(), 4);
  EXPECT_EQ(p.Point(2), R2Point(2, 1.5));
  EXPECT_EQ(p.BBox(), R2Box(0, 0, 2, 1.5));
  EXPECT_EQ(p.Area(), 3.0);
  // A count of 0 reads an empty polygon.
  EXPECT_EQ(Read(Write("none", "1 0 0 0\n"), &err, &p), 0);
  // A failed read also returns 0, so the empty message is what tells a valid empty polygon from an
  // error.
  EXPECT_EQ(err, "");
  EXPECT_EQ(p.NPoints(), 0);
}

// A count is checked against the room left in the file before anything is reserved: a
// lying count asks for no more than the file could hold, an honest one for its corners once.
TEST_F(R2PolygonFile, ReservesWhatTheFileCanHold) {
  struct Case {
    const char* name;
    std::string text;
    int result;
    size_t most_bytes;
  };
  std::string corners = "1 1000 0 0\n";
  for (int i = 0; i < 1000; i++) corners += std::to_string(i) + " -1.5\n";
  const Case cases[] = {
      {"lying count", "1 2000000000 0 0\n0 0\n1 1\n", 0, 3 * sizeof(R2Point)},
      {"count of a long file", "1 2000000000 0 0\n" + std::string(4000, ' '), 0,
       1001 * sizeof(R2Point)},
      {"honest count", corners, 1000, 1000 * sizeof(R2Point)},
  };
  // What capturing the messages takes besides.
  const size_t slack = 512;
  for (const Case& c : cases) {
    const std::string path = Write(c.name, c.text);
    R2Polygon p;
    std::string err;
    StartCountingNew();
    const int n = Read(path, &err, &p);
    const size_t bytes = StopCountingNew();
    EXPECT_EQ(n, c.result) << c.name << err;
    EXPECT_LE(bytes, c.most_bytes + slack) << c.name;
    EXPECT_GE(bytes, c.result * sizeof(R2Point)) << c.name;
  }
}

TEST_F(R2PolygonFile, RejectsHostileFiles) {
  struct Case {
    std::string name, text, message;
  };
  // Points are numbered from 0 in the messages: the truncated file holds points 0 and 1 and half
  // of point 2, so point 2 is reported.
  const Case cases[] = {
      {"empty", "", "Unable to read polygon file header: "},
      {"words", "polygon with corners\n", "Unable to read polygon file header: "},
      {"short header", "1 4 0.5\n", "Unable to read polygon file header: "},
      // A negative count would have sized an allocation.
      {"negative", "1 -5 0 0\n0 0\n", "Unable to read polygon file header: "},
      {"overflowing", "1 99999999999 0 0\n0 0\n", "Unable to read polygon file header: "},
      {"fraction", "1 2.5 0 0\n0 0\n1 1\n", "Unable to read polygon file header: "},
      // A count far beyond the file fails at the first corner that is not there.
      {"lying count", "1 2000000000 0 0\n0 0\n1 1\n", "Unable to read point 2 from polygon file "},
      {"truncated", "1 3 0 0\n0 0\n1 1\n5", "Unable to read point 2 from polygon file "},
      {"nan", "1 3 0 0\n0 0\nnan 1\n1 1\n", "Unable to read point 1 from polygon file "},
      {"infinite", "1 3 0 0\n0 0\n1 1\n1 -inf\n", "Unable to read point 2 from polygon file "},
      {"overflow", "1 2 0 0\n0 1e999\n1 1\n", "Unable to read point 0 from polygon file "},
      {"junk", "1 2 0 0\n0 0\n1 x1\n", "Unable to read point 1 from polygon file "},
      {"long word", "1 2 0 0\n0 0\n1 " + std::string(100, '1') + "\n",
       "Unable to read point 1 from polygon file "},
  };
  for (const Case& c : cases) {
    std::string path = Write(c.name, c.text);
    // The polygon starts as the unit square, so that a failed read which emptied or partly filled
    // it would be noticed.
    R2Polygon p(kSquare.data(), 4);
    std::string err;
    EXPECT_EQ(Read(path, &err, &p), 0) << c.name;
    // The whole output is compared, so a second message or a missing path would fail as well.
    EXPECT_EQ(err, c.message + path + "\n") << c.name;
    // A failed read leaves the polygon as it was.
    EXPECT_EQ(p.NPoints(), 4) << c.name;
    EXPECT_EQ(p.Area(), 1.0) << c.name;
  }
  R2Polygon p;
  std::string err;
  // No file is written under this name, so opening it is what fails.
  std::string missing = TempPath("polygon_missing");
  EXPECT_EQ(Read(missing, &err, &p), 0);
  EXPECT_EQ(err, "Unable to open polygon file: " + missing + "\n");
}

}  // namespace
