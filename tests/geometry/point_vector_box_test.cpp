/*
 * These tests fix the memory layout and arithmetic of the basic geometry values, then the rules of
 * axis-aligned boxes. Layout comes first by copying objects into arrays of doubles, which holds
 * the order of the members as well as their size. The vector and point tests then cover products,
 * angles, projection and mirroring, including zero vectors and repeated points. The box tests
 * build on them, with one numbering of axes and octants shared by vectors and boxes. Emptiness
 * runs through the box part: a box whose minimum exceeds its maximum is an empty set, and the
 * operations tested on such boxes have to respect that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "geometry/R3Shapes.h"
#include "support/expect_near.h"

namespace {

// The value types sit in the inner loops and are copied as bytes: plain doubles in
// their documented order, nothing else.
template <class T>
void ExpectPlain(size_t doubles, const char* name) {
  // Copying by bytes is defined only for trivially copyable types. A virtual method would add a
  // hidden pointer and break the size check, as would padding or an extra member.
  EXPECT_TRUE(std::is_trivially_copyable<T>::value) << name;
  EXPECT_FALSE(std::is_polymorphic<T>::value) << name;
  EXPECT_EQ(sizeof(T), doubles * sizeof(double)) << name;
}

TEST(R3ValueTypes, PlainDataInOrder) {
  ExpectPlain<R3Point>(3, "R3Point");
  ExpectPlain<R3Vector>(3, "R3Vector");
  ExpectPlain<R4Matrix>(16, "R4Matrix");
  ExpectPlain<R3Matrix>(9, "R3Matrix");
  ExpectPlain<R3Triad>(9, "R3Triad");
  ExpectPlain<R3Plane>(4, "R3Plane");
  ExpectPlain<R3Halfspace>(4, "R3Halfspace");
  ExpectPlain<R3Line>(6, "R3Line");
  ExpectPlain<R3Ray>(6, "R3Ray");
  ExpectPlain<R3Span>(10, "R3Span");
  ExpectPlain<R3CoordSystem>(12, "R3CoordSystem");
  ExpectPlain<R2Point>(2, "R2Point");
  ExpectPlain<R2Vector>(2, "R2Vector");

  const R3Point p(1, 2, 3);
  double xyz[3];
  // Copying the bytes out shows the stored order without reading the object through a pointer of
  // another type.
  std::memcpy(xyz, &p, sizeof(xyz));
  EXPECT_EQ(xyz[0], 1.0);
  EXPECT_EQ(xyz[2], 3.0);
  const R4Matrix m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  double rows[16];
  std::memcpy(rows, &m, sizeof(rows));
  for (int i = 0; i < 16; i++) EXPECT_EQ(rows[i], i) << "matrices are stored by rows";
  const R3Plane plane(1, 2, 3, 4);
  double abcd[4];
  std::memcpy(abcd, &plane, sizeof(abcd));
  // D is the last of the four doubles, after the three of the normal.
  EXPECT_EQ(abcd[3], 4.0);
}

TEST(R3Vector, NormalizeScalesToUnitAndKeepsZero) {
  R3Vector zero(0, 0, 0);
  // Dividing by the length 0 would give NaN in each coordinate, so the zero vector has to be left
  // alone.
  zero.Normalize();
  EXPECT_EQ(zero, R3null_vector);
  R3Vector v(3, 0, 4);
  v.Normalize();
  EXPECT_DOUBLE_EQ(v.X(), 0.6);
  EXPECT_DOUBLE_EQ(v.Z(), 0.8);
  EXPECT_EQ(v.Y(), 0.0);
}

TEST(R3Vector, CrossProductIsRightHanded) {
  EXPECT_EQ(R3posx_vector % R3posy_vector, R3posz_vector);
  EXPECT_EQ(R3posy_vector % R3posx_vector, R3negz_vector);
  EXPECT_EQ(R3posy_vector % R3posz_vector, R3posx_vector);
  R3Vector a(1, 2, 3);
  // Cross replaces the vector by its product with the argument, here (6.5, -10, 4.5). Each new
  // coordinate needs old values of the other two, so they cannot be overwritten one by one as they
  // are computed.
  a.Cross(R3Vector(-2, 0.5, 4));
  EXPECT_EQ(a, R3Vector(2 * 4 - 3 * 0.5, 3 * -2 - 1 * 4, 1 * 0.5 - 2 * -2));
}

TEST(R3Vector, DominantAxisSextantAndOctant) {
  struct Case {
    R3Vector v;
    int min_dim, max_dim, sextant, octant;
  };
  // Dimensions compare absolute values, and ties go to the lower axis. The sextant is twice the
  // largest axis, plus 1 if that coordinate is positive: (0.1, -5, 2) gives 2 * 1 + 0 = 2. The
  // octant adds 4, 2 and 1 for x, y and z that are not negative. Zero counts as positive there, so
  // (0, 0, -1) gives 4 + 2 = 6.
  const Case cases[] = {
      {R3Vector(1, -1, 0.5), 2, 0, 1, 5}, {R3Vector(-3, 1, 2), 1, 0, 0, 3},
      {R3Vector(0.1, -5, 2), 0, 1, 2, 5}, {R3Vector(0, 0, -1), 0, 2, 4, 6},
      {R3Vector(1, 1, 1), 0, 0, 1, 7},    {R3Vector(-1, -2, -2), 0, 1, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.v.MinDimension(), c.min_dim) << c.v.X() << " " << c.v.Y() << " " << c.v.Z();
    EXPECT_EQ(c.v.MaxDimension(), c.max_dim) << c.v.X() << " " << c.v.Y() << " " << c.v.Z();
    EXPECT_EQ(c.v.Sextant(), c.sextant) << c.v.X() << " " << c.v.Y() << " " << c.v.Z();
    EXPECT_EQ(c.v.Octant(), c.octant) << c.v.X() << " " << c.v.Y() << " " << c.v.Z();
  }
}

TEST(R3Vector, InteriorAngleClampsToExactEnds) {
  struct Case {
    R3Vector a, b;
    double angle;
  };
  const Case cases[] = {
      {R3Vector(1, 0, 0), R3Vector(-2, 0, 0), RN_PI},
      {R3Vector(1, 0, 0), R3null_vector, 0.0},
      {R3Vector(1, 1, 1), R3Vector(3, 3, 3), 0.0},
      {R3Vector(1, 0, 0), R3Vector(0, 5, 0), RN_PI_OVER_TWO},
  };
  // The comparison is exact on purpose. Rounding can carry the cosine of parallel vectors slightly
  // past 1, where acos returns NaN, so the ends have to be clamped. A zero vector has no angle and
  // yields 0.
  for (const Case& c : cases) EXPECT_EQ(R3InteriorAngle(c.a, c.b), c.angle);
  EXPECT_NEAR(R3InteriorAngle(R3Vector(1, 0, 0), R3Vector(1, 1, 0)), RN_PI / 4, 1e-15);
}

TEST(R3Vector, RotateProjectMirror) {
  R3Vector v = R3posx_vector;
  v.Rotate(R3posz_vector, RN_PI_OVER_TWO);
  ExpectNear(v, R3posy_vector);

  R3Vector p(2, 3, 4);
  // The length of the target does not matter: 6 / 4 * 2 = 3, the dot product divided by the
  // squared length.
  p.Project(R3Vector(0, 2, 0));
  ExpectNear(p, R3Vector(0, 3, 0));

  R3Vector m(1, 2, 3);
  m.Mirror(R3posxy_plane);
  EXPECT_EQ(m, R3Vector(1, 2, -3));
  R3Vector q(1, 2, 3);
  q.Project(R3posxy_plane);
  EXPECT_EQ(q, R3Vector(1, 2, 0));
}

TEST(R3Vector, AnglesConstructorAndCoordinateOperators) {
  // The first angle turns from x towards y within the xy plane, and the second lifts the direction
  // towards z.
  ExpectNear(R3Vector(RN_PI_OVER_TWO, 0.0), R3posy_vector);
  ExpectNear(R3Vector(0.0, RN_PI_OVER_TWO), R3posz_vector);
  // Between two vectors these operators work coordinate by coordinate, so the product is a vector
  // and not the dot product.
  EXPECT_EQ(R3Vector(1, 2, 3) * R3Vector(2, 3, 4), R3Vector(2, 6, 12));
  EXPECT_EQ(R3Vector(2, 6, 12) / R3Vector(2, 3, 4), R3Vector(1, 2, 3));
  EXPECT_EQ(-R3Vector(1, -2, 3), R3Vector(-1, 2, -3));
}

TEST(R3Point, OperatorsMakeGeometricSense) {
  R3Point a(1, 2, 3), b(4, 6, 8);
  EXPECT_EQ(b - a, R3Vector(3, 4, 5));
  EXPECT_EQ(a + R3Vector(1, 1, 1), R3Point(2, 3, 4));
  EXPECT_EQ((a + b) / 2.0, R3Point(2.5, 4, 5.5));
  EXPECT_DOUBLE_EQ(R3Distance(a, b), std::sqrt(50.0));
}

TEST(R3Point, IsFiniteExcludesInfinityItself) {
  EXPECT_TRUE(R3Point(1, 2, 3).IsFinite());
  // The limit itself counts as infinite on both sides, so a single coordinate at either bound is
  // enough to fail.
  EXPECT_FALSE(R3Point(RN_INFINITY, 0, 0).IsFinite());
  EXPECT_FALSE(R3Point(0, 0, -RN_INFINITY).IsFinite());
}

TEST(R3Point, Collinear) {
  struct Case {
    R3Point p, a, b;
    bool collinear;
  };
  // Three points of which two coincide always share a line, so the last two cases are true even
  // though the third point is elsewhere.
  const Case cases[] = {
      {R3Point(0, 0, 0), R3Point(1, 1, 1), R3Point(2, 2, 2), true},
      {R3Point(0, 0, 0), R3Point(1, 0, 0), R3Point(0, 1, 0), false},
      {R3Point(5, 5, 5), R3Point(1, 0, 0), R3Point(1, 0, 0), true},
      {R3Point(1, 0, 0), R3Point(1, 0, 0), R3Point(0, 7, 0), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.p.Collinear(c.a, c.b), c.collinear);
}

TEST(R3Point, ProjectMirrorAndRotateAboutLines) {
  R3Point p(1, 2, 3);
  p.Project(R3Line(R3Point(0, 0, 1), R3Vector(1, 0, 0)));
  ExpectNear(p, R3Point(1, 0, 1));

  R3Plane plane(R3Point(0, 0, 1), R3posz_vector);
  R3Point q(4, 5, 3);
  q.Project(plane);
  ExpectNear(q, R3Point(4, 5, 1));
  R3Point r(4, 5, 3);
  r.Mirror(plane);
  // The height above the plane changes sign: z = 3 is 2 above z = 1 and lands 2 below it, at -1.
  ExpectNear(r, R3Point(4, 5, -1));

  R3Point s(2, 0, 0);
  // The offset from the axis, (1, 0, 0), is what turns, giving (0, 1, 0) before the axis point is
  // added back. A turn about the origin would end at (0, 2, 0).
  s.Rotate(R3Line(R3Point(1, 0, 0), R3posz_vector), RN_PI_OVER_TWO);
  ExpectNear(s, R3Point(1, 1, 0));
}

TEST(R3Box, NullBoxIsEmptyAndUnionsToExactBounds) {
  EXPECT_EQ(R3null_box.NDimensions(), -1);
  EXPECT_FALSE(R3null_box.IsFinite());
  R3Box box = R3null_box;
  // The null box starts with its bounds reversed, so the first point becomes both corners exactly.
  // This makes it the right start for collecting bounds.
  box.Union(R3Point(1, 2, 3));
  EXPECT_EQ(box.Min(), R3Point(1, 2, 3));
  EXPECT_EQ(box.Max(), R3Point(1, 2, 3));
  EXPECT_EQ(box.NDimensions(), 0);
  EXPECT_TRUE(box.IsPoint());
  box.Union(R3Point(-1, 5, 3));
  EXPECT_EQ(box, R3Box(-1, 2, 3, 1, 5, 3));
  // The count covers the axes with an extent above zero. Here z runs from 3 to 3, which leaves
  // two.
  EXPECT_EQ(box.NDimensions(), 2);
  EXPECT_TRUE(box.IsPlanar());
  EXPECT_FALSE(box.IsLinear());
}

TEST(R3Box, EmptyBoxDimensionPredicates) {
  // These two predicates ask for at most one or two dimensions, so the -1 of an empty box passes.
  // IsPoint asks for exactly 0 and rejects it.
  EXPECT_TRUE(R3null_box.IsLinear());
  EXPECT_TRUE(R3null_box.IsPlanar());
  EXPECT_FALSE(R3null_box.IsPoint());
  EXPECT_TRUE(R3zero_box.IsPoint());
  EXPECT_EQ(R3unit_box.NDimensions(), 3);
  // The axis given is left out of the count. With extents 1, 0 and 2, the side across x has only z
  // left, and the side across y has both x and z.
  EXPECT_EQ(R3Box(0, 0, 0, 1, 0, 2).NDimensionsAlongSide(0, 0), 1);
  EXPECT_EQ(R3Box(0, 0, 0, 1, 0, 2).NDimensionsAlongSide(1, 1), 2);
}

TEST(R3Box, NamedConstants) {
  EXPECT_EQ(R3unit_box, R3Box(-1, -1, -1, 1, 1, 1));
  EXPECT_EQ(R3infinite_box.Min(), R3Point(-RN_INFINITY, -RN_INFINITY, -RN_INFINITY));
  EXPECT_EQ(R3infinite_box.Max(), R3Point(RN_INFINITY, RN_INFINITY, RN_INFINITY));
  // The bounds are finite doubles with the minimum above the maximum, so ordinary comparisons see
  // the box as empty.
  EXPECT_EQ(R3null_box.XMin(), 3.4028234663852886e38);
  EXPECT_EQ(R3null_box.ZMax(), -3.4028234663852886e38);
  EXPECT_FALSE(R3infinite_box.IsFinite());
  EXPECT_TRUE(R3unit_box.IsFinite());
}

TEST(R3Box, AxesTiesGoToTheLaterAxis) {
  struct Case {
    R3Box box;
    int longest, shortest;
  };
  // Equal lengths go to the higher axis, unlike the dimensions of a vector. A cube therefore
  // reports axis 2 as both its longest and its shortest.
  const Case cases[] = {
      {R3Box(0, 0, 0, 2, 2, 1), 1, 2},
      {R3Box(0, 0, 0, 1, 1, 1), 2, 2},
      {R3Box(0, 0, 0, 3, 1, 2), 0, 1},
      {R3Box(0, 0, 0, 1, 2, 2), 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.box.LongestAxis(), c.longest);
    EXPECT_EQ(c.box.ShortestAxis(), c.shortest);
  }
  R3Box b(0, 0, 0, 3, 1, 2);
  EXPECT_EQ(b.LongestAxisLength(), 3.0);
  EXPECT_EQ(b.ShortestAxisLength(), 1.0);
  EXPECT_DOUBLE_EQ(b.DiagonalLength(), std::sqrt(14.0));
}

TEST(R3Box, CornersFollowOctantBits) {
  R3Box box(0, 10, 20, 1, 11, 21);
  for (int octant = 0; octant < 8; octant++) {
    R3Point corner = box.Corner(octant);
    EXPECT_EQ(corner.X(), (octant & 4) ? 1 : 0);
    EXPECT_EQ(corner.Y(), (octant & 2) ? 11 : 10);
    EXPECT_EQ(corner.Z(), (octant & 1) ? 21 : 20);
    // The octant of a direction names the corner farthest along it.
    R3Vector direction((octant & 4) ? 1 : -1, (octant & 2) ? 1 : -1, (octant & 1) ? 1 : -1);
    // Vectors and boxes must use the same bits, x as 4, y as 2 and z as 1. Octant 5 is the corner
    // (1, 10, 21), farthest along (1, -1, 1).
    EXPECT_EQ(box.Corner(direction.Octant()), corner);
  }
  // With three separate selectors, a nonzero value picks the maximum, so 7 acts like 1.
  EXPECT_EQ(box.Corner(1, 0, 7), R3Point(1, 10, 21));
}

TEST(R3BoxDeathTest, CornerOutsideOctantsAborts) {
  R3Box box(R3unit_box);
  EXPECT_DEATH(box.Corner(8), "Invalid octant for box corner");
  EXPECT_DEATH(box.Corner(-1), "Invalid octant for box corner");
}

TEST(R3Box, MeasuresAndClosestPoint) {
  R3Box box(0, 0, 0, 1, 2, 3);
  EXPECT_EQ(box.Area(), 2.0 * (2 + 3 + 6));
  EXPECT_EQ(box.Volume(), 6.0);
  EXPECT_EQ(box.Centroid(), R3Point(0.5, 1, 1.5));
  // Each coordinate is clamped to the box by itself: -1 rises to 0, 1 stays and 9 drops to 3. A
  // point inside is its own closest point.
  EXPECT_EQ(box.ClosestPoint(R3Point(-1, 1, 9)), R3Point(0, 1, 3));
  EXPECT_EQ(box.ClosestPoint(R3Point(0.5, 0.5, 0.5)), R3Point(0.5, 0.5, 0.5));
  R3Sphere s = box.BSphere();
  EXPECT_EQ(s.Center(), box.Centroid());
  EXPECT_DOUBLE_EQ(s.Radius(), 0.5 * std::sqrt(14.0));
}

TEST(R3Box, InflateScalesAboutCentroid) {
  R3Box box = R3unit_box;
  box.Inflate(2);
  EXPECT_EQ(box, R3Box(-2, -2, -2, 2, 2, 2));
  R3Box empty = R3null_box;
  empty.Inflate(2);
  EXPECT_EQ(empty, R3null_box);
  R3Box offset(1, 1, 1, 3, 5, 7);
  // The factor scales the distance of the sides from the centroid, so 0 collapses the box onto (2,
  // 3, 4), which is still a point and not an empty box.
  offset.Inflate(0);
  EXPECT_EQ(offset, R3Box(2, 3, 4, 2, 3, 4));
}

TEST(R3Box, OctantSideAndPlane) {
  R3Box box(0, 0, 0, 2, 4, 6);
  EXPECT_EQ(box.Octant(1, 0, 1), R3Box(1, 0, 3, 2, 2, 6));
  // The box splits at its centroid (1, 2, 3). A selector of 2 gives the lower half just as 0 does,
  // unlike in Corner, where 7 picks the upper side.
  EXPECT_EQ(box.Octant(2, 0, 0), R3Box(0, 0, 0, 1, 2, 3));
  EXPECT_EQ(box.Side(1, 0), R3Box(2, 0, 0, 2, 4, 6));
  EXPECT_EQ(box.Side(0, 2), R3Box(0, 0, 0, 2, 4, 0));
  // A side number other than 0 and 1 leaves the box whole.
  EXPECT_EQ(box.Side(5, 2), box);
  // Face planes: points outside the box are on the positive side.
  for (int axis = 0; axis < 3; axis++) {
    for (int side = 0; side < 2; side++) {
      R3Plane plane = box.Plane(side, axis);
      R3Point outside = box.Centroid();
      // Moving the centroid past one face by 1 changes a single coordinate, so the distance to
      // that face plane is exactly 1 if its normal is of unit length and points outwards.
      outside[axis] = side ? box.Max()[axis] + 1 : box.Min()[axis] - 1;
      EXPECT_DOUBLE_EQ(R3SignedDistance(plane, outside), 1.0);
      EXPECT_LT(R3SignedDistance(plane, box.Centroid()), 0.0);
    }
  }
}

TEST(R3Box, UnionIntersectTranslateReset) {
  R3Box a(0, 0, 0, 2, 2, 2);
  a.Intersect(R3Box(1, 1, 1, 3, 3, 3));
  EXPECT_EQ(a, R3Box(1, 1, 1, 2, 2, 2));
  a.Union(R3Box(-1, 0, 0, 0, 0, 0));
  EXPECT_EQ(a, R3Box(-1, 0, 0, 2, 2, 2));
  // The sphere counts through its bounds, (-1, -1, 4) to (1, 1, 6), which pull the minimum y down
  // to -1 and raise the maximum z to 6.
  a.Union(R3Sphere(R3Point(0, 0, 5), 1));
  EXPECT_EQ(a, R3Box(-1, -1, 0, 2, 2, 6));
  a.Translate(R3Vector(1, 1, 1));
  EXPECT_EQ(a, R3Box(0, 0, 1, 3, 3, 7));
  R3Box disjoint(0, 0, 0, 1, 1, 1);
  disjoint.Intersect(R3Box(2, 2, 2, 3, 3, 3));
  // The corners become (2, 2, 2) and (1, 1, 1) when maximum and minimum are taken, and that
  // reversal is what marks the result as empty.
  EXPECT_EQ(disjoint.NDimensions(), -1);
  a.Empty();
  EXPECT_EQ(a, R3null_box);
}

// Uniting with an empty set leaves the box as it is, whatever the empty set's corners.
TEST(R3Box, UnionWithEmptyChangesNothing) {
  const R3Box empty(5, 5, 5, 4, 4, 4);
  ASSERT_EQ(empty.NDimensions(), -1);
  R3Box a(0, 0, 0, 2, 2, 2);
  // Taking plain minima and maxima would stretch the box to (4, 4, 4), as the reversed corner 4
  // exceeds 2. Emptiness has to be checked first.
  a.Union(empty);
  EXPECT_EQ(a, R3Box(0, 0, 0, 2, 2, 2));
  // A negative radius makes an empty sphere. Its reversed bounds, 10 and 8, would otherwise
  // stretch the box to 8.
  a.Union(R3Sphere(R3Point(9, 9, 9), -1));
  EXPECT_EQ(a, R3Box(0, 0, 0, 2, 2, 2));
  a.Union(R3null_box);
  EXPECT_EQ(a, R3Box(0, 0, 0, 2, 2, 2));
  R3Box b = R3null_box;
  b.Union(R3Box(1, 2, 3, 4, 5, 6));
  EXPECT_EQ(b, R3Box(1, 2, 3, 4, 5, 6));
}

TEST(R3Box, ResetSetsBothCorners) {
  R3Box a = R3null_box;
  // Reset replaces the corners instead of uniting with what was there, so the earlier state of the
  // box plays no part.
  a.Reset(R3Point(1, 2, 3), R3Point(4, 5, 6));
  EXPECT_EQ(a, R3Box(1, 2, 3, 4, 5, 6));
}

}  // namespace
