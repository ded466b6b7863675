#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "planar/R2Shapes.h"
#include "support/expect_near_planar.h"

namespace {

// x -> (2 R(30 degrees) x) + (3, -1): a similarity with a known inverse.
R2Affine Similarity() {
  R2Affine a(R3identity_matrix, 0);
  a.Translate(R2Vector(3, -1));
  a.Rotate(RN_PI / 6);
  a.Scale(2.0);
  return a;
}

TEST(R2Affine, AppliesAsMatrixTimesColumn) {
  R2Affine a = Similarity();
  R2Point p(1, 0);
  a.Apply(p);
  ExpectNear(p, R2Point(3 + std::sqrt(3.0), 0), 1e-14);
  R2Vector v(0, 1);
  a.Apply(v);
  ExpectNear(v, R2Vector(-1, std::sqrt(3.0)), 1e-14);
  a.ApplyInverse(p);
  ExpectNear(p, R2Point(1, 0), 1e-14);
  a.ApplyInverse(v);
  ExpectNear(v, R2Vector(0, 1), 1e-14);
  EXPECT_NEAR(a.ScaleFactor(), 2.0, 1e-11);
  EXPECT_TRUE(a.IsAffine());
  EXPECT_FALSE(a.IsLinear());
  EXPECT_TRUE(a.IsIsotropic());
  EXPECT_FALSE(a.IsMirrored());
  R2Affine stretch(R3identity_matrix, 0);
  stretch.YScale(2.0);
  EXPECT_FALSE(stretch.IsIsotropic());
  R2Affine shear(R3Matrix(1, 0.5, 0, 0, 0.8660254037844386, 0, 0, 0, 1), 0);
  EXPECT_FALSE(shear.IsIsotropic());  // columns of equal length, not at right angles
  // A similarity found numerically has columns unequal by a few ulps: still isotropic,
  // and a circle it moves is not reported.
  const R2Point corners[] = {R2Point(0, 0), R2Point(3, 0), R2Point(3, 1), R2Point(1, 2)};
  R3Matrix f = R3identity_matrix;
  f.Rotate(0.1);
  f.Scale(1.7);
  R2Point q[4];
  for (int i = 0; i < 4; i++) q[i] = f * corners[i];
  R2Affine fitted(R2AlignPoints(4, corners, q, nullptr, 1, 1, 1), 0);
  EXPECT_TRUE(fitted.IsIsotropic());
  R2Circle circle(R2unit_circle);
  testing::internal::CaptureStderr();
  circle.Transform(fitted);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_NEAR(circle.Radius(), 1 / 1.7, 1e-6);
}

TEST(R2Affine, ComposesAndInverts) {
  R2Affine a = Similarity();
  R2Affine b(R3identity_matrix, 0);
  b.Rotate(-0.7);
  b.Translate(R2Vector(-2, 5));
  b.XMirror();
  EXPECT_TRUE(b.IsMirrored());

  // a then b's inverse, applied point by point and as one composition.
  R2Affine ab = a;
  ab.Transform(b);
  EXPECT_TRUE(ab.IsMirrored());
  R2Point p(0.3, -4), q = p;
  b.Apply(q);
  a.Apply(q);
  R2Point r = p;
  ab.Apply(r);
  ExpectNear(r, q, 1e-13);

  // Composing with the inverse gives the identity, and the mirrored flag returns.
  ab.InverseTransform(b);
  ExpectNear(ab.Matrix(), a.Matrix(), 1e-13);
  EXPECT_FALSE(ab.IsMirrored());
  R2Affine self = a;
  self.InverseTransform(self);
  ExpectNear(self.Matrix(), R3identity_matrix, 1e-14);

  // Apply composes the argument: its matrix becomes its own times this one.
  R2Affine c = a;
  b.Apply(c);
  ExpectNear(c.Matrix(), a.Matrix() * b.Matrix(), 1e-14);
  EXPECT_TRUE(c.IsMirrored());
  b.ApplyInverse(c);
  ExpectNear(c.Matrix(), a.Matrix(), 1e-13);
  EXPECT_FALSE(c.IsMirrored());

  // Through the interface the forms dispatch to the concrete kind.
  const R2Transformation& t = b;
  R2Affine d(R3identity_matrix, 0);
  d.Transform(t);
  ExpectNear(d.Matrix(), b.Matrix(), 0);
  d.Reset(t);
  ExpectNear(d.Matrix(), b.Matrix(), 0);
  EXPECT_TRUE(d.IsMirrored());
  d.InverseTransform(t);
  ExpectNear(d.Matrix(), R3identity_matrix, 1e-14);
  EXPECT_FALSE(d.IsMirrored());
  d.Reset(b.Matrix(), 1);
  EXPECT_TRUE(d.IsMirrored());
}

TEST(R2Affine, InverseOfLargeAndSmallWorlds) {
  // One world unit per 1e-5 or 1e5 grid units: determinants far from 1 either way.
  const double scales[] = {1e-5, 1e-9, 1e5, 1e9};
  for (double s : scales) {
    R2Affine a(R3identity_matrix, 0);
    a.Translate(R2Vector(7, -3));
    a.Scale(R2Vector(s, 2 * s));
    testing::internal::CaptureStderr();
    R3Matrix inverse = a.InverseMatrix();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << s;
    EXPECT_NEAR(inverse[0][0], 1 / s, 1e-15 / s);
    EXPECT_NEAR(inverse[1][1], 0.5 / s, 1e-15 / s);
    R2Point p(123.5, -77.25);
    R2Point q = p;
    a.Apply(q);
    a.ApplyInverse(q);
    ExpectNear(q, p, 1e-9, std::to_string(s));
  }
  // A matrix that is singular in shape is reported and kept.
  R2Affine flat(R3Matrix(1, 2, 0, 2, 4, 0, 0, 0, 1), 0);
  testing::internal::CaptureStderr();
  R3Matrix kept = flat.InverseMatrix();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Unable to invert matrix with zero determinant"), std::string::npos);
  EXPECT_EQ(kept, flat.Matrix());
}

TEST(R2Affine, MirrorFlagFollowsTheAxis) {
  R2Affine a(R3identity_matrix, 0);
  a.YMirror();
  EXPECT_TRUE(a.IsMirrored());
  R2Point p(2, 3);
  a.Apply(p);
  EXPECT_EQ(p, R2Point(2, -3));
  testing::internal::CaptureStderr();
  a.Mirror(2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("undefined axis"), std::string::npos);
  EXPECT_TRUE(a.IsMirrored());
  a.XMirror();
  EXPECT_FALSE(a.IsMirrored());
  EXPECT_FALSE(a.IsIdentity());
}

// Every shape kind transformed and transformed back is itself again.
TEST(R2Affine, RoundTripsEveryKind) {
  const R2Affine a = Similarity();
  const double tol = 1e-13;

  R2Point point(1.5, -2);
  point.Transform(a);
  point.InverseTransform(a);
  ExpectNear(point, R2Point(1.5, -2), tol, "point");

  R2Vector vector(-3, 0.25);
  vector.Transform(a);
  ExpectNear(vector,
             R2Vector(-6 * std::cos(RN_PI / 6) - 0.5 * std::sin(RN_PI / 6),
                      -6 * std::sin(RN_PI / 6) + 0.5 * std::cos(RN_PI / 6)),
             tol, "vector forward");
  vector.InverseTransform(a);
  ExpectNear(vector, R2Vector(-3, 0.25), tol, "vector");

  const R2Line line0(R2Point(1, 2), R2Point(4, -2));
  R2Line line = line0;
  line.Transform(a);
  // The image of a point on the line lies on the image of the line.
  R2Point on(2.5, 0);
  a.Apply(on);
  EXPECT_NEAR(R2SignedDistance(line, on), 0.0, tol);
  line.InverseTransform(a);
  ExpectNear(line.Direction(), line0.Direction(), tol, "line direction");
  EXPECT_NEAR(line.C(), line0.C(), tol);

  R2Halfspace halfspace(R2Point(1, 1), R2Vector(1, 2));
  R2Point inside(3, 3);
  halfspace.Transform(a);
  a.Apply(inside);
  EXPECT_TRUE(R2Contains(halfspace, inside));
  halfspace.InverseTransform(a);
  ExpectNear(halfspace.Normal(), R2Vector(1, 2) / std::sqrt(5.0), tol, "halfspace");

  R2Ray ray(R2Point(1, 1), R2Vector(0, 1));
  ray.Transform(a);
  ray.InverseTransform(a);
  ExpectNear(ray.Start(), R2Point(1, 1), tol, "ray start");
  ExpectNear(ray.Direction(), R2Vector(0, 1), tol, "ray direction");

  R2Span span(R2Point(0, 0), R2Point(3, 4));
  span.Transform(a);
  EXPECT_NEAR(span.Length(), 10.0, tol);
  span.InverseTransform(a);
  ExpectNear(span.End(), R2Point(3, 4), tol, "span end");
  EXPECT_NEAR(span.Length(), 5.0, tol);

  R2Diad diad(R2xy_diad);
  diad.Transform(a);
  diad.InverseTransform(a);
  ExpectNear(diad.XAxis(), R2posx_vector, tol, "diad");

  R2Circle circle(R2Point(1, 2), 3);
  circle.Transform(a);
  ExpectNear(circle.Center(),
             R2Point(3 + 2 * (std::cos(RN_PI / 6) - 2 * std::sin(RN_PI / 6)),
                     -1 + 2 * (std::sin(RN_PI / 6) + 2 * std::cos(RN_PI / 6))),
             tol, "circle centre");
  EXPECT_NEAR(circle.Radius(), 6.0, 1e-6);

  const R2Point corners[] = {R2Point(0, 0), R2Point(2, 0), R2Point(2, 1), R2Point(0, 1)};
  R2Polygon polygon(corners, 4);
  polygon.Transform(a);
  EXPECT_NEAR(polygon.Area(), 8.0, tol);  // scaled by 2 squared
  R2Affine back(a.InverseMatrix(), 0);
  polygon.Transform(back);
  for (int k = 0; k < 4; k++) ExpectNear(polygon.Point(k), corners[k], tol, "polygon");
  ExpectNear(polygon.BBox().Max(), R2Point(2, 1), tol, "polygon box");

  // A box becomes the box of its turned corners.
  R2Box box(0, 0, 1, 1);
  box.Transform(a);
  R2Box expected(R2null_box);
  for (int q = 0; q < 4; q++) {
    R2Point c = R2Box(0, 0, 1, 1).Corner(q);
    a.Apply(c);
    expected.Union(c);
  }
  ExpectNear(box.Min(), expected.Min(), tol, "box min");
  ExpectNear(box.Max(), expected.Max(), tol, "box max");
}

}  // namespace
