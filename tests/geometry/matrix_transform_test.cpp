/*
 * Checks the matrix, affine, triad and planar vector operations of the geometry library by
 * comparing results with hand-worked values, round trips and equivalent routes. The 4x4 matrix
 * tests come first, then affines that wrap such a matrix with a mirrored state and a cached
 * inverse, then triads, and last the 3x3 matrices for planar work. Sample and kSamples feed the
 * round-trip loops. Modifiers multiply on the right, so the last one called acts first on a point,
 * and many expected numbers depend on that order. Error paths are checked by capturing stderr,
 * where every capture must be closed before the next one starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/R3Shapes.h"
#include "support/expect_near.h"

namespace {

// A few matrices built from the modifiers, for round trips.
R4Matrix Sample(int k) {
  // The cases cover a pure translation, a rotation with uneven scale, a uniform scale with
  // rotation and translation, a mirrored matrix, and a general affine one. All must stay
  // invertible because the loops invert them; the explicit matrix in the default case has
  // determinant 2*(3*4 - 1*0) - 1*(0*4 - 1*1) = 25.
  R4Matrix m = R4identity_matrix;
  switch (k) {
    case 0:
      m.Translate(R3Vector(1, -2, 3));
      break;
    case 1:
      m.Rotate(R3Vector(1, 2, 3));
      m.Scale(R3Vector(2, 0.5, 3));
      break;
    case 2:
      m.Scale(4);
      m.ZRotate(0.3);
      m.Translate(R3Vector(-5, 0, 7));
      break;
    case 3:
      m.XRotate(1);
      m.YTranslate(2);
      m.ZScale(-1);
      break;
    default:
      m = R4Matrix(2, 1, 0, 1, 0, 3, 1, -1, 1, 0, 4, 2, 0, 0, 0, 1);
      break;
  }
  return m;
}

// Must match the switch in Sample: k = 4 reaches the default case, and a larger count would only
// repeat that matrix.
const int kSamples = 5;

TEST(R4Matrix, TimesInverseIsIdentity) {
  for (int k = 0; k < kSamples; k++) {
    R4Matrix m = Sample(k);
    // Both orders are checked, since the product with the inverse has to be the identity from the
    // left and from the right.
    ExpectNear(m * m.Inverse(), R4identity_matrix, 1e-12);
    ExpectNear(m.Inverse() * m, R4identity_matrix, 1e-12);
    R4Matrix inverted = m;
    inverted.Invert();
    // Exact comparison: inverting in place and returning an inverse must give equal elements, not
    // merely close ones.
    EXPECT_EQ(inverted, m.Inverse());
  }
}

TEST(R4Matrix, DeterminantOfTriangularIsDiagonalProduct) {
  // Upper triangular, so the determinant is the diagonal product 2 * 3 * -4 * 0.5 = -12, whatever
  // the entries above the diagonal are.
  R4Matrix m(2, 7, -1, 3, 0, 3, 5, 1, 0, 0, -4, 8, 0, 0, 0, 0.5);
  EXPECT_DOUBLE_EQ(m.Determinant(), 2 * 3 * -4 * 0.5);
  EXPECT_DOUBLE_EQ(m.Transpose().Determinant(), m.Determinant());
  EXPECT_DOUBLE_EQ(R4MatrixDet2(1, 2, 3, 4), -2.0);
  // Expanding along the first row gives 1*(0 - 24) - 2*(0 - 20) + 3*(0 - 5) = -24 + 40 - 15 = 1.
  EXPECT_DOUBLE_EQ(R4MatrixDet3(1, 2, 3, 0, 1, 4, 5, 6, 0), 1.0);
}

TEST(R4Matrix, SingularMatrixWarnsAndStays) {
  testing::internal::CaptureStderr();
  R4Matrix m = R4null_matrix;
  // A zero determinant is reported on stderr and the matrix is left as it was, so the caller gets
  // no other sign here that nothing was inverted.
  m.Invert();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Unable to invert matrix with zero determinant"), std::string::npos);
  EXPECT_TRUE(m.IsZero());

  // The bound is fixed at 1e-8: a determinant of 2e-8 still inverts.
  R4Matrix small(2e-8, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  testing::internal::CaptureStderr();
  R4Matrix inverse = small.Inverse();
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
  // The reciprocal of the 2e-8 entry is 5e7, which shows that a real inverse was computed and not
  // the input handed back.
  EXPECT_DOUBLE_EQ(inverse[0][0], 5e7);
}

TEST(R4Matrix, ElementaryRotationsAreRightHanded) {
  R4Matrix x = R4identity_matrix;
  // The first argument is an axis index, 0 for X. A right-handed quarter turn about X takes Y to
  // Z, about Z takes X to Y, and about Y takes Z to X.
  x.Rotate(0, RN_PI_OVER_TWO);
  ExpectNear(x * R3Point(0, 1, 0), R3Point(0, 0, 1));
  R4Matrix z = R4identity_matrix;
  z.ZRotate(RN_PI_OVER_TWO);
  ExpectNear(z * R3Point(1, 0, 0), R3Point(0, 1, 0));
  R4Matrix y = R4identity_matrix;
  y.YRotate(RN_PI_OVER_TWO);
  ExpectNear(y * R3Vector(0, 0, 1), R3Vector(1, 0, 0));
  // The axis-angle form agrees with the elementary one.
  R4Matrix k = R4identity_matrix;
  k.Rotate(R3posz_vector, 0.7);
  R4Matrix e = R4identity_matrix;
  e.ZRotate(0.7);
  ExpectNear(k, e, 1e-15);
}

TEST(R4Matrix, ModifiersActFirstOnPoints) {
  R4Matrix m = R4identity_matrix;
  m.Translate(R3Vector(1, 2, 3));
  m.Scale(2);
  // The matrix is translate times scale, so the point is doubled to (2, 2, 2) and then moved by
  // (1, 2, 3). The opposite order would give (4, 6, 8).
  EXPECT_EQ(m * R3Point(1, 1, 1), R3Point(3, 4, 5));
  // Vectors ignore translation.
  EXPECT_EQ(m * R3Vector(1, 1, 1), R3Vector(2, 2, 2));
  EXPECT_TRUE(m.HasTranslation());
  EXPECT_TRUE(m.HasScale());
  EXPECT_FALSE(m.HasRotation());
  EXPECT_TRUE(m.IsIsotropic());
  EXPECT_FALSE(m.HasMirror());
  // The axis scales are now 2, 2 and -2. Isotropy looks at their size and not their sign, so the
  // matrix is mirrored yet still isotropic until Y grows to 6.
  m.ZScale(-1);
  EXPECT_TRUE(m.HasMirror());
  EXPECT_TRUE(m.IsIsotropic());
  m.YScale(3);
  EXPECT_FALSE(m.IsIsotropic());
}

TEST(R4Matrix, BadAxesWarnAndChangeNothing) {
  struct Case {
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*apply)(R4Matrix&);
    const char* message;
  };
  const Case cases[] = {
      {[](R4Matrix& m) { m.Rotate(3, 0.5); }, "Matrix rotation around undefined axis"},
      {[](R4Matrix& m) { m.Translate(-1, 0.5); }, "Matrix translate along undefined axis"},
      {[](R4Matrix& m) { m.Scale(7, 0.5); }, "Matrix scale along undefined axis"},
  };
  for (const Case& c : cases) {
    // A fresh matrix for each case, so a change made by one bad call can't hide in or spill into
    // the next. The indices 3, -1 and 7 fall outside 0 to 2 on both sides.
    R4Matrix m = Sample(2);
    testing::internal::CaptureStderr();
    c.apply(m);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << c.message;
    EXPECT_EQ(m, Sample(2)) << c.message;
  }
}

TEST(R4Matrix, ByteComparisonsDistinguishNegativeZero) {
  EXPECT_TRUE(R4identity_matrix.IsIdentity());
  EXPECT_TRUE(R4null_matrix.IsZero());
  R4Matrix m = R4null_matrix;
  // Negative zero equals zero under floating-point comparison but has its sign bit set. IsZero
  // therefore says no while operator== still says yes, and the two can't be swapped freely.
  m[1][2] = -0.0;
  EXPECT_FALSE(m.IsZero());
  EXPECT_TRUE(m == R4null_matrix);
}

// Rotations turning from onto to, including exact opposites, which must stay
// proper rotations (determinant +1), never reflections.
TEST(R4Matrix, RotationFromVectorToVector) {
  // The pairs cover a right angle, a general turn, three exact opposites and two equal vectors.
  // For opposites the cross product is zero and gives no rotation axis; for equal vectors the
  // result should leave the direction alone.
  const R3Vector pairs[][2] = {
      {R3Vector(1, 0, 0), R3Vector(0, 1, 0)},    {R3Vector(1, 2, 3), R3Vector(-2, 0.5, 1)},
      {R3Vector(1, 0, 0), R3Vector(-1, 0, 0)},   {R3Vector(0, 0, 2), R3Vector(0, 0, -5)},
      {R3Vector(1, 1, 1), R3Vector(-1, -1, -1)}, {R3Vector(0, 3, 4), R3Vector(0, 3, 4)},
  };
  for (const auto& pair : pairs) {
    R3Vector from = pair[0], to = pair[1];
    R4Matrix m = R4identity_matrix;
    m.Rotate(from, to);
    R3Vector image = m * from;
    // A rotation keeps the length of from, which may differ from that of to, as with (0, 0, 2) and
    // (0, 0, -5). Only directions can be compared.
    image.Normalize();
    R3Vector target = to;
    target.Normalize();
    ExpectNear(image, target, 1e-12);
    EXPECT_NEAR(m.Determinant(), 1.0, 1e-12);
    EXPECT_FALSE(m.HasMirror());
    // A matrix times its transpose is the identity only if it is orthogonal. With determinant +1
    // this makes it a proper rotation, free of scale and shear.
    ExpectNear(m * m.Transpose(), R4identity_matrix, 1e-12);
  }
}

TEST(R3Affine, MirroredBitCarriesThroughComposition) {
  R4Matrix reflect = R4identity_matrix;
  reflect.XScale(-1);
  R3Affine a(reflect, 1);
  EXPECT_TRUE(a.IsMirrored());
  // Two reflections cancel, so the mirrored state has to toggle when mirrored affines are
  // composed; merely keeping it set would fail the next check.
  a.Transform(R3Affine(reflect, 1));
  EXPECT_FALSE(a.IsMirrored());
  ExpectNear(a.Matrix(), R4identity_matrix, 0.0);
  a.XMirror();
  EXPECT_TRUE(a.IsMirrored());
  EXPECT_EQ(a.Matrix() * R3Point(1, 2, 3), R3Point(-1, 2, 3));
  // Binding to a base reference keeps the temporary alive to the end of the test and passes it on
  // as an R3Transformation. The mirrored state must survive that route too.
  const R3Transformation& t = R3Affine(reflect, 1);
  a.Transform(t);
  EXPECT_FALSE(a.IsMirrored());
  EXPECT_TRUE(a.IsIdentity());
}

TEST(R3Affine, InverseIsCachedUntilTheMatrixChanges) {
  R3Affine a(R4identity_matrix, 0);
  a.Scale(2);
  EXPECT_FALSE(a.Flags() & R3_AFFINE_INVERSE_VALID_FLAG);
  // The address is kept to show that InverseMatrix returns a reference to storage inside the
  // affine. The first call fills it and sets the valid flag.
  const R4Matrix* first = &a.InverseMatrix();
  EXPECT_TRUE(a.Flags() & R3_AFFINE_INVERSE_VALID_FLAG);
  EXPECT_EQ(&a.InverseMatrix(), first);
  EXPECT_DOUBLE_EQ(a.InverseMatrix()[0][0], 0.5);
  // Changing the matrix has to clear the flag, or later inverse calls would use the inverse of the
  // old matrix.
  a.Translate(R3Vector(1, 0, 0));
  EXPECT_FALSE(a.Flags() & R3_AFFINE_INVERSE_VALID_FLAG);
  R3Point p(3, 0, 0);
  // The affine maps x to 2 * (x + 1), so going back from 3 gives 3 / 2 - 1 = 0.5. A stale inverse
  // without the translation would give 1.5.
  a.ApplyInverse(p);
  ExpectNear(p, R3Point(0.5, 0, 0));
  EXPECT_TRUE(a.Flags() & R3_AFFINE_INVERSE_VALID_FLAG);
}

TEST(R3Affine, InverseOfAMappingInAnyWorldUnit) {
  // Scales whose determinant is far inside the matrix inverse's fixed bound, or whose
  // cofactors would overflow, still invert without a report; a degenerate one still reports.
  for (double scale : {1e-4, 1e-40, 1e40, 3.0}) {
    // A uniform scale with the translation scaled along with it. The determinant is the cube of
    // scale, so 1e-4 already gives 1e-12, well under the 1e-8 bound.
    R4Matrix m(scale, 0, 0, 7 * scale, 0, scale, 0, -2 * scale, 0, 0, scale, 5 * scale, 0, 0, 0, 1);
    m.ZRotate(0.3);
    R3Affine affine(m, 0);
    testing::internal::CaptureStderr();
    const R4Matrix& inverse = affine.InverseMatrix();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << scale;
    R3Point p(1e3, -2e3, 0.5);
    R3Point back = inverse * (m * p);
    // The tolerance is relative to the largest coordinate of p, 2e3, because rounding error grows
    // with the size of the values.
    EXPECT_NEAR(R3Distance(back, p), 0.0, 1e-9 * 2e3) << scale;
  }
  // The zero third row flattens z, so no inverse exists at any scale and the report must still
  // appear.
  R3Affine flat(R4Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), 0);
  testing::internal::CaptureStderr();
  flat.InverseMatrix();
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST(R3Affine, TransformThenInverseRestoresValues) {
  for (int k = 0; k < kSamples; k++) {
    R3Affine a(Sample(k), 0);
    R3Point p(0.3, -1.7, 2.5);
    p.Transform(a);
    p.InverseTransform(a);
    ExpectNear(p, R3Point(0.3, -1.7, 2.5), 1e-12);
    R3Vector v(1, 2, -3);
    v.Transform(a);
    v.InverseTransform(a);
    ExpectNear(v, R3Vector(1, 2, -3), 1e-12);
    R3Plane plane(R3Point(1, 2, 3), R3Point(2, 0, 1), R3Point(-1, 1, 0));
    R3Plane moved = plane;
    moved.Transform(a);
    // The transformed plane holds the transformed points.
    R3Point q(1, 2, 3);
    q.Transform(a);
    // q starts as one of the three points that define the plane, so after the same mapping it must
    // lie on the moved plane.
    EXPECT_NEAR(R3SignedDistance(moved, q), 0.0, 1e-12);
    moved.InverseTransform(a);
    ExpectNear(moved.Normal(), plane.Normal(), 1e-12);
    EXPECT_NEAR(moved.D(), plane.D(), 1e-12);
  }
}

TEST(R3Affine, NormalsMapByTheInverseTranspose) {
  R3Affine a(R4identity_matrix, 0);
  a.Scale(R3Vector(1, 4, 1));
  a.ZRotate(0.4);
  // A surface through the origin with tangent t keeps the mapped normal perpendicular.
  R3Vector tangent(1, 1, 0), normal(1, -1, 0);
  a.Apply(tangent);
  // The inverse transpose keeps dot products with mapped tangents. With the scale alone, the
  // tangent becomes (1, 4, 0) and the normal (1, -0.25, 0), whose product is 0; scaling the normal
  // directly to (1, -4, 0) would give -15.
  a.ApplyInverseTranspose(normal);
  EXPECT_NEAR(tangent.Dot(normal), 0.0, 1e-12);
  R3Vector v(1, 2, 3), w(1, 2, 3);
  a.ApplyTranspose(v);
  EXPECT_EQ(v, a.Matrix().Transpose() * w);
}

TEST(R3Affine, ComposesAndResets) {
  R3Affine a(Sample(1), 0), b(Sample(2), 0);
  R3Affine ab = a;
  ab.Transform(b);
  R3Point p(1, 2, 3), q(1, 2, 3);
  p.Transform(ab);
  // Composing b into a yields a times b, so b has to be applied first and a second to match ab.
  q.Transform(b);
  q.Transform(a);
  ExpectNear(p, q, 1e-12);
  R3Affine back = ab;
  // Multiplies by the inverse of b on the right, which cancels the b composed last and leaves a.
  back.InverseTransform(b);
  ExpectNear(back.Matrix(), a.Matrix(), 1e-12);
  R3Affine reset(Sample(3), 1);
  // The cast selects the base-class argument. The target was built as mirrored, so Reset must
  // replace that state together with the matrix.
  reset.Reset(static_cast<const R3Transformation&>(b));
  EXPECT_EQ(reset.Matrix(), b.Matrix());
  EXPECT_FALSE(reset.IsMirrored());
  R3Affine self(Sample(4), 0);
  // The argument is the object itself, so its inverse has to be taken before its own matrix is
  // overwritten.
  self.InverseTransform(self);
  ExpectNear(self.Matrix(), R4identity_matrix, 1e-12);
}

TEST(R3Affine, ScaleFactorUsesItsProbe) {
  R3Affine a(R4identity_matrix, 0);
  a.Scale(2);
  // The factor comes back about 2.8e-9 above 2, and the 1e-9 tolerance is tight enough to exclude
  // 2.0 itself. Callers should compare scale factors with a tolerance.
  EXPECT_NEAR(a.ScaleFactor(), 2.0000000028, 1e-9);
  EXPECT_NE(a.ScaleFactor(), 2.0);
  EXPECT_TRUE(a.IsIsotropic());
  EXPECT_TRUE(a.IsAffine());
  EXPECT_FALSE(a.IsLinear());
}

TEST(R3Affine, MirrorInPlaneReflectsPoints) {
  // One plane through the origin, one offset along z and one oblique. In the plane z = 2, the
  // point (1, 2, 3) goes to z = 2 * 2 - 3 = 1; it lies on the third plane and stays put there.
  const R3Plane planes[] = {R3posxy_plane, R3Plane(R3Point(0, 0, 2), R3Vector(0, 0, 1)),
                            R3Plane(R3Point(1, 2, 3), R3Point(0, 1, 5), R3Point(-2, 0, 1))};
  for (const R3Plane& plane : planes) {
    R3Affine a(R4identity_matrix, 0);
    a.Mirror(plane);
    EXPECT_TRUE(a.IsMirrored());
    const R3Point points[] = {R3Point(1, 2, 3), R3Point(-4, 0.5, 7), R3Point(0, 0, 0)};
    for (const R3Point& p : points) {
      R3Point image = p, expected = p;
      // Two routes to one answer: the affine's matrix on one side, the point's own Mirror on the
      // other.
      image.Transform(a);
      expected.Mirror(plane);
      ExpectNear(image, expected, 1e-12);
    }
  }
}

TEST(R3Affine, MirrorOnBadAxisChangesNothing) {
  R3Affine a(R4identity_matrix, 0);
  testing::internal::CaptureStderr();
  a.Mirror(3);
  std::string err = testing::internal::GetCapturedStderr();
  // A mirror by axis index reports a bad axis with the message for scaling, so a search for a
  // mirror message would find nothing.
  EXPECT_NE(err.find("Matrix scale along undefined axis"), std::string::npos);
  EXPECT_TRUE(a.IsIdentity());
}

TEST(R3Affine, NamedTransformations) {
  EXPECT_TRUE(R3identity_affine.IsIdentity());
  EXPECT_TRUE(R3null_affine.Matrix().IsZero());
  EXPECT_FALSE(R3null_affine.IsMirrored());
}

TEST(R3Triad, TowardsAndUpFrame) {
  R3Triad t(R3negz_vector, R3posy_vector);
  // The arguments are the towards and up directions, and Z points away from towards. Looking down
  // -Z with Y up therefore gives the world frame exactly.
  EXPECT_EQ(t, R3xyz_triad);
  R3Triad u(R3Vector(1, 1, 0), R3Vector(0, 0, 3));
  R3Vector towards(1, 1, 0);
  towards.Normalize();
  ExpectNear(u.ZAxis(), -towards);
  EXPECT_GT(u.YAxis().Z(), 0.0);
  // For these vectors % is the cross product, so X cross Y equal to Z means that the frame is
  // right-handed.
  ExpectNear(u.XAxis() % u.YAxis(), u.ZAxis());
  ExpectNear(u.Matrix() * u.InverseMatrix(), R4identity_matrix, 1e-15);
}

TEST(R3Triad, MatricesMapBetweenFrameAndWorld) {
  // Up is not perpendicular to towards here (their dot product is 0.3), so the constructor has to
  // straighten it for the inverse checks below to hold.
  R3Triad t(R3Vector(0.3, -1, 2), R3Vector(1, 0, 0));
  for (int k = 0; k < 3; k++) {
    R3Vector unit(0, 0, 0);
    unit[k] = 1;
    ExpectNear(t.Matrix() * unit, t[k]);
    ExpectNear(t.InverseMatrix() * t[k], unit, 1e-15);
  }
  // Round trip through an affine built from the triad.
  R3Affine a(t.InverseMatrix(), 0);
  R3Point p(1, -2, 5);
  p.Transform(a);
  p.InverseTransform(a);
  ExpectNear(p, R3Point(1, -2, 5), 1e-12);
}

TEST(R3Triad, RotationsKeepAFrameRightHanded) {
  const R3Vector pairs[][2] = {{R3Vector(1, 0, 0), R3Vector(0, 0, 1)},
                               {R3Vector(1, 0, 0), R3Vector(-1, 0, 0)},
                               {R3Vector(0, -2, 0), R3Vector(0, 4, 0)},
                               {R3Vector(1, 1, 1), R3Vector(-1, -1, -1)}};
  for (const auto& pair : pairs) {
    R3Triad t = R3xyz_triad;
    t.Rotate(pair[0], pair[1]);
    // The triad started as the world frame, so its matrix is now the applied rotation and can be
    // tested directly on the source vector.
    R3Vector image = t.Matrix() * pair[0];
    R3Vector target = pair[1];
    image.Normalize();
    target.Normalize();
    ExpectNear(image, target, 1e-12);
    EXPECT_NEAR(t.Matrix().Determinant(), 1.0, 1e-12);
    ExpectNear(t.XAxis() % t.YAxis(), t.ZAxis(), 1e-12);
  }
  R3Triad t = R3xyz_triad;
  t.Rotate(2, RN_PI_OVER_TWO);
  ExpectNear(t.XAxis(), R3posy_vector);
  testing::internal::CaptureStderr();
  t.Rotate(5, 1.0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Triad rotation around undefined axis"),
            std::string::npos);
  // The X axis still points along Y from the quarter turn, so the rejected call left it alone.
  ExpectNear(t.XAxis(), R3posy_vector);
}

TEST(R3Triad, TransformAndMirror) {
  R3Affine a(R4identity_matrix, 0);
  a.Rotate(R3Vector(0.2, 0.4, -0.1));
  R3Triad t = R3xyz_triad;
  t.Transform(a);
  t.InverseTransform(a);
  for (int k = 0; k < 3; k++) ExpectNear(t[k], R3xyz_triad[k], 1e-12);
  t.Mirror(R3posxy_plane);
  // Mirroring in the xy plane negates Z and keeps X, so a mirrored triad is no longer
  // right-handed.
  ExpectNear(t.ZAxis(), R3negz_vector, 1e-12);
  ExpectNear(t.XAxis(), R3posx_vector, 1e-12);
}

TEST(R3Matrix, PlanarTransformations) {
  R3Matrix m = R3identity_matrix;
  m.Translate(R2Vector(1, 2));
  m.Rotate(RN_PI_OVER_TWO);
  // The rotation acts first: (1, 0) turns to (0, 1) and then moves by (1, 2) to (1, 3). The vector
  // below skips the move.
  R2Point p = m * R2Point(1, 0);
  EXPECT_NEAR(p.X(), 1, 1e-15);
  EXPECT_NEAR(p.Y(), 3, 1e-15);
  R2Vector v = m * R2Vector(1, 0);
  EXPECT_NEAR(v.X(), 0, 1e-15);
  EXPECT_NEAR(v.Y(), 1, 1e-15);
  EXPECT_TRUE(m.HasTranslation());
  EXPECT_TRUE(m.HasRotation());
  EXPECT_FALSE(m.HasScale());
  R3Matrix product = m * m.Inverse();
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, 1e-15);
  m.XScale(-2);
  EXPECT_TRUE(m.HasMirror());
  EXPECT_FALSE(m.IsIsotropic());
  EXPECT_DOUBLE_EQ(m.Determinant(), -2.0);
}

TEST(R3Matrix, SingularAndBadAxes) {
  R3Matrix m = R3null_matrix;
  testing::internal::CaptureStderr();
  m.Invert();
  // Planar matrices accept axes 0 and 1 only; index 2 is the homogeneous row. The single capture
  // collects all three reports.
  m.Translate(2, 1.0);
  m.Scale(2, 1.0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Unable to invert matrix with zero determinant"), std::string::npos);
  EXPECT_NE(err.find("Matrix translate along undefined axis"), std::string::npos);
  EXPECT_NE(err.find("Matrix scale along undefined axis"), std::string::npos);
  EXPECT_TRUE(m.IsZero());
  EXPECT_TRUE(R3identity_matrix.IsIdentity());
}

TEST(R2Vector, AngleRotateAndRowVectorProducts) {
  struct Case {
    R2Vector v;
    double angle;
  };
  const Case cases[] = {{R2Vector(0, -1), RN_PI_OVER_TWO},
                        {R2Vector(-1, 0), RN_PI},
                        {R2Vector(0, 0), 0.0},
                        {R2Vector(1, 1), RN_PI_OVER_FOUR},
                        {R2Vector(1, -1), -RN_PI_OVER_FOUR}};
  // Angle doesn't follow atan2 everywhere: (0, -1) is expected to give +pi/2, where atan2 gives
  // -pi/2. The zero vector gives 0.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.v.Angle(), c.angle);
  R2Vector v(1, 0);
  v.Rotate(RN_PI_OVER_TWO);
  EXPECT_NEAR(v.X(), 0.0, 1e-15);
  EXPECT_NEAR(v.Y(), 1.0, 1e-15);
  // In the plane % yields a scalar, 1*4 - 2*3 = -2.
  EXPECT_EQ(R2Vector(1, 2) % R2Vector(3, 4), -2.0);
  // Quadrants count from 0, so the upper left one is 1.
  EXPECT_EQ(R2Vector(-1, 2).Quadrant(), 1);
  EXPECT_EQ(R2Vector(-1, 2).MaxDimension(), 1);
  // Row vectors multiply on the left: the translation sits in row 2.
  R3Matrix m(1, 2, 0, 3, 4, 0, 5, 6, 1);
  // With an implied third coordinate of 1, x = 1 + 3 + 5 = 9 and y = 2 + 4 + 6 = 12. A vector
  // leaves out row 2 and gives (4, 6).
  R2Point p = R2Point(1, 1) * m;
  EXPECT_EQ(p, R2Point(9, 12));
  R2Point q(1, 1);
  q *= m;
  EXPECT_EQ(q, R2Point(9, 12));
  EXPECT_EQ(R2Vector(1, 1) * m, R2Vector(4, 6));
}

TEST(R2PointDeathTest, UnprovidedOperationsStop) {
  R2Point p(1, 2);
  // EXPECT_DEATH runs the call in a child process and matches its stderr, so the test program
  // itself survives the stop.
  EXPECT_DEATH(p.Rotate(R2null_point, 1.0), "Not Implemented");
  EXPECT_DEATH(p.Collinear(R2null_point, R2ones_point), "Not Implemented");
}

TEST(R3MatrixDeathTest, DrawingStops) {
  EXPECT_DEATH(R3identity_matrix.Push(), "Not Implemented");
  EXPECT_DEATH(R3identity_matrix.Draw(), "Not Implemented");
}

}  // namespace
