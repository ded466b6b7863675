/*
 * Checks circles, coordinate systems and ellipses after construction, edits and transformations.
 * Results of exact arithmetic are compared for equality; those that pass through a rotation or a
 * measured scale factor get a small tolerance. Edits within a test build on one another, so their
 * order matters. Two tests touch global state: one swaps the error stream through CaptureErrors,
 * the other overwrites the circle outline tables and has the library fill them again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "geometry/R3Ellipse.h"
#include "geometry/R3Shapes.h"
#include "support/expect_near.h"

namespace {

// Runs f with the error stream sent to a temporary file; returns what was written.
template <class F>
std::string CaptureErrors(F f) {
  // The stream in use is kept and put back after f, so f has to return normally for later messages
  // to reach their usual place.
  FILE* saved = RNErrorFile();
  FILE* file = std::tmpfile();
  RNSetErrorFile(file);
  f();
  RNSetErrorFile(saved);
  // C requires a repositioning between writing to a stream and reading from it; this one also
  // makes the reading start at the first message.
  std::rewind(file);
  std::string text;
  // fgets takes at most 255 characters at a time. A longer line arrives in pieces that are joined
  // again, so its length does not matter.
  char buffer[256];
  while (std::fgets(buffer, sizeof(buffer), file)) text += buffer;
  std::fclose(file);
  return text;
}

TEST(R3Circle, NamedCirclesAndMeasures) {
  EXPECT_EQ(R3unit_circle.Length(), 6.283185307179586);
  EXPECT_EQ(R3unit_circle.BBox(), R3unit_box);
  EXPECT_DOUBLE_EQ(R3unit_circle.Area(), RN_PI);
  EXPECT_EQ(R3unit_circle.Normal(), R3posz_vector);
  EXPECT_TRUE(R3zero_circle.IsPoint());
  EXPECT_FALSE(R3unit_circle.IsPoint());
  EXPECT_TRUE(R3unit_circle.IsPlanar() && R3unit_circle.IsSurface() && R3unit_circle.IsConvex());
  // A radius of -1 marks the empty circle. It differs from R3zero_circle, which is a point, so
  // code using a radius must allow for a negative one.
  EXPECT_EQ(R3null_circle.Radius(), -1.0);
  EXPECT_EQ(R3null_circle.Normal(), R3null_vector);
  EXPECT_EQ(R3infinite_circle.Radius(), RN_INFINITY);
  EXPECT_STREQ(R3unit_circle.ClassName(), "R3Circle");
  EXPECT_NE(R3Circle::CLASS_ID(), R3Sphere::CLASS_ID());
  R3Sphere bound = R3unit_circle.BSphere();
  EXPECT_EQ(bound.Radius(), 1.0);
}

TEST(R3Circle, OutlineTables) {
  // An ASSERT, because the expected angles below divide by a literal 32. Index 8 is then a quarter
  // turn, 8 * 2pi / 32 = pi/2, whose sine is 1.
  ASSERT_EQ(R3circle_npoints, 32);
  // Filled before main; the module's initialisation fills them again.
  EXPECT_EQ(R3circle_points[8].Y(), 1.0);
  // Each entry gets a value that no outline point has: a negative angle, the centre, and texture
  // coordinates below 0. An entry that is not refilled therefore fails below.
  for (int i = 0; i < R3circle_npoints; i++) {
    R3circle_angles[i] = -1;
    R3circle_points[i] = R3null_point;
    R3circle_texcoords[i][0] = R3circle_texcoords[i][1] = -1;
  }
  EXPECT_EQ(R3InitCircle(), 1);
  EXPECT_EQ(R3InitShapes(), 1);
  for (int i = 0; i < R3circle_npoints; i++) {
    EXPECT_DOUBLE_EQ(R3circle_angles[i], i * RN_TWO_PI / 32);
    EXPECT_DOUBLE_EQ(R3circle_points[i].X(), std::cos(R3circle_angles[i]));
    EXPECT_DOUBLE_EQ(R3circle_points[i].Y(), std::sin(R3circle_angles[i]));
    EXPECT_EQ(R3circle_points[i].Z(), 0.0);
    // Texture coordinates map -1..1 to 0..1: the first point (1, 0) gets (1, 0.5).
    EXPECT_DOUBLE_EQ(R3circle_texcoords[i][0], (R3circle_points[i].X() + 1) / 2);
    EXPECT_DOUBLE_EQ(R3circle_texcoords[i][1], (R3circle_points[i].Y() + 1) / 2);
  }
}

TEST(R3Circle, TransformScalesRadiusAndWarnsWhenAnisotropic) {
  R3Circle circle(R3Point(1, 0, 0), 1, R3posz_vector);
  R4Matrix uniform = R4identity_matrix;
  uniform.Scale(3.0);
  std::string errors = CaptureErrors([&] { circle.Transform(R3Affine(uniform, 0)); });
  EXPECT_EQ(errors, "");
  // ScaleFactor() measures a vector of length about 1, so the factor is not exact.
  EXPECT_NEAR(circle.Radius(), 3.0, 1e-8);
  ExpectNear(circle.Center(), R3Point(3, 0, 0), 1e-12);
  // The centre and the plane must move together, so the transformed centre still has to lie in the
  // transformed plane.
  EXPECT_NEAR(R3SignedDistance(circle.Plane(), circle.Center()), 0.0, 1e-12);

  R4Matrix stretch = R4identity_matrix;
  // Doubling y alone would turn the circle into an ellipse, which a single radius cannot describe.
  // Only the warning is checked, not the radius that results.
  stretch.Scale(R3Vector(1, 2, 1));
  R3Circle other(R3null_point, 1, R3posz_vector);
  errors = CaptureErrors([&] { other.Transform(R3Affine(stretch, 0)); });
  EXPECT_NE(errors.find("Circle transformed by anisotropic transformation"), std::string::npos);
}

TEST(R3Circle, Editing) {
  R3Circle circle(R3Point(0, 0, 2), 1, R3posz_vector);
  circle.Translate(R3Vector(1, 1, 1));
  ExpectNear(circle.Center(), R3Point(1, 1, 3), 0);
  EXPECT_EQ(R3SignedDistance(circle.Plane(), circle.Center()), 0.0);
  circle.Flip();
  EXPECT_EQ(circle.Normal(), R3negz_vector);
  EXPECT_EQ(R3SignedDistance(circle.Plane(), circle.Center()), 0.0);
  circle.Align(R3posx_vector);
  EXPECT_EQ(circle.Normal(), R3posx_vector);
  // The plane is rebuilt through the current centre (1, 1, 3): with the normal along x, D = -1.
  EXPECT_EQ(circle.Plane().D(), -1.0);
  circle.Reposition(R3Point(5, 0, 0));
  EXPECT_EQ(circle.Plane().D(), -5.0);
  circle.Resize(4);
  EXPECT_EQ(circle.Radius(), 4.0);
  circle.Reset(R3null_point, 2, R3posy_vector);
  EXPECT_EQ(circle, R3Circle(R3null_point, 2, R3posy_vector));
}

TEST(R3Circle, AnswersThroughTheShapeInterface) {
  const R3Circle disc(R3Point(0, 0, 1), 2, R3posz_vector);
  const R3Shape& shape = disc;
  R3Point hit;
  R3Vector normal;
  double t = 0;
  EXPECT_EQ(shape.Intersects(R3Ray(R3Point(1, 0, 4), R3negz_vector), &hit, &normal, &t), 1);
  EXPECT_EQ(hit, R3Point(1, 0, 1));
  EXPECT_EQ(normal, R3posz_vector);
  EXPECT_EQ(t, 3.0);
  // The halfspace is z - 1 >= 0 and the disc lies at z = 1, so they touch, which is code 1.
  EXPECT_EQ(R3Intersects(R3Halfspace(0, 0, 1, -1), shape), 1);
  EXPECT_TRUE(R3Contains(R3Halfspace(0, 0, 1, -0.5), shape));
  EXPECT_FALSE(R3Contains(R3Halfspace(0, 0, -1, 0.5), shape));
}

TEST(R3Circle, StopsWhereUndefined) {
  EXPECT_DEATH(R3Circle(R3Point(0, 0, 0), R3Point(1, 0, 0), R3Point(0, 1, 0)), "Not Implemented");
  const R3Shape& shape = R3unit_circle;
  EXPECT_DEATH(shape.Distance(R3null_point), "Not implemented");
  EXPECT_DEATH(shape.Contains(R3null_point), "Not implemented");
}

TEST(R3CoordSystem, MatrixMapsFrameToWorld) {
  // The frame is the world frame turned a quarter about z, so a mix-up of the matrix with its
  // inverse shows in the results.
  R3Triad axes(R3posy_vector, R3negx_vector, R3posz_vector);
  R3CoordSystem cs(R3Point(1, 2, 3), axes);
  R4Matrix inverse = cs.InverseMatrix();
  ExpectNear(inverse * cs.Origin(), R3null_point, 1e-15);
  ExpectNear(inverse * (cs.Origin() + axes.Axis(0)), R3Point(1, 0, 0), 1e-15);
  ExpectNear(inverse * (cs.Origin() + axes.Axis(1)), R3Point(0, 1, 0), 1e-15);
  // The frame's x axis is world y, so (1, 0, 0) goes to (1, 2, 3) + (0, 1, 0) = (1, 3, 3).
  ExpectNear(cs.Matrix() * R3Point(1, 0, 0), R3Point(1, 3, 3), 1e-15);
  R4Matrix product = cs.Matrix() * inverse;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(product[i][j], i == j ? 1 : 0, 1e-15);

  EXPECT_EQ(R3xyz_coordinate_system.Origin(), R3null_point);
  EXPECT_EQ(R3xyz_coordinate_system.Axes(), R3xyz_triad);

  R3CoordSystem turned(R3xyz_coordinate_system);
  turned.Rotate(2, RN_PI_OVER_TWO);
  EXPECT_NEAR(turned.Axes().Axis(0).Y(), 1.0, 1e-15);
  EXPECT_NEAR(turned.Axes().Axis(0).Length(), 1.0, 1e-15);
  turned.Translate(R3Vector(0, 0, 4));
  EXPECT_EQ(turned.Origin(), R3Point(0, 0, 4));

  // A uniform scaling moves the origin; the axes stay of unit length.
  R4Matrix scale = R4identity_matrix;
  scale.Scale(2.0);
  turned.Transform(R3Affine(scale, 0));
  EXPECT_EQ(turned.Origin(), R3Point(0, 0, 8));
  for (int k = 0; k < 3; k++) EXPECT_NEAR(turned.Axes().Axis(k).Length(), 1.0, 1e-15);
}

TEST(R3Ellipse, MeasuresAndBox) {
  R3CoordSystem cs(R3Point(1, 0, 0), R3xyz_triad);
  R3Ellipse ellipse(cs, R2Vector(3, 2));
  EXPECT_DOUBLE_EQ(ellipse.Area(), 3.141592653589793 * 6);
  EXPECT_EQ(ellipse.Centroid(), R3Point(1, 0, 0));
  EXPECT_EQ(ellipse.BSphere().Radius(), 3.0);
  // The box is that of the bounding sphere of radius 3 around (1, 0, 0), not a tight one: it
  // reaches 3 along z although the ellipse is flat there.
  EXPECT_EQ(ellipse.BBox(), R3Box(-2, -3, -3, 4, 3, 3));
  EXPECT_FALSE(ellipse.IsPoint());
  EXPECT_FALSE(ellipse.IsLinear());
  EXPECT_TRUE(ellipse.IsPlanar());
  EXPECT_STREQ(ellipse.ClassName(), "R3Ellipse");

  ellipse.Translate(R3Vector(0, 1, 0));
  EXPECT_EQ(ellipse.BBox(), R3Box(-2, -2, -3, 4, 4, 3));
  ellipse.Reposition(R3null_point);
  EXPECT_EQ(ellipse.Centroid(), R3null_point);
  ellipse.Resize(R2Vector(1, 0));
  EXPECT_TRUE(ellipse.IsLinear());
  EXPECT_EQ(ellipse.BBox(), R3unit_box);
  ellipse.Flip();
  EXPECT_EQ(ellipse.Normal(), R3negz_vector);
  EXPECT_EQ(ellipse.CoordSystem().Axes().Axis(0), R3posx_vector);

  R4Matrix scale = R4identity_matrix;
  scale.Scale(2.0);
  ellipse.Transform(R3Affine(scale, 0));
  EXPECT_NEAR(ellipse.Radius(0), 2.0, 1e-8);
  EXPECT_NEAR(ellipse.BBox().XMax(), 2.0, 1e-8);

  ellipse.Empty();
  // IsPoint also holds for an emptied ellipse, so it cannot tell an empty one from a point; the
  // box, R3null_box, shows the difference.
  EXPECT_TRUE(ellipse.IsPoint());
  EXPECT_EQ(ellipse.CoordSystem(), R3xyz_coordinate_system);
  EXPECT_EQ(ellipse.BBox(), R3null_box);
}

}  // namespace
