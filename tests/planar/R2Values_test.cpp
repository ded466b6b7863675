/*
 * Tests the small planar value types: lines, rays, spans, halfspaces, diads, boxes, circles, arcs
 * and the affine maps applied to them. The types lean on a few shared conventions, which the tests
 * fix with numbers. A line's normal is its direction turned a quarter clockwise, empty shapes are
 * marked by inverted bounds or a negative radius, and stored values such as a span's length or an
 * arc's stop angle must follow each edit. Operations that stop the program are checked in death
 * tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "planar/R2Shapes.h"
#include "support/expect_near_planar.h"

namespace {

// A user-written copy constructor, a destructor or a virtual method added to one of these types
// would break this, and with it code that copies them as plain bytes.
TEST(R2Values, PlainValueTypesAreTriviallyCopyable) {
  EXPECT_TRUE(std::is_trivially_copyable<R2Line>::value);
  EXPECT_TRUE(std::is_trivially_copyable<R2Halfspace>::value);
  EXPECT_TRUE(std::is_trivially_copyable<R2Ray>::value);
  EXPECT_TRUE(std::is_trivially_copyable<R2Span>::value);
  EXPECT_TRUE(std::is_trivially_copyable<R2Diad>::value);
  EXPECT_TRUE(std::is_trivially_copyable<R3Matrix>::value);
}

TEST(R2Values, NamedLinesHaveTheirDirectionsAndNormals) {
  struct Case {
    // A reference, so that the checks look at the named constant itself and not at a copy of it.
    const R2Line& line;
    R2Vector direction, normal;
  };
  const Case cases[] = {{R2null_line, R2Vector(0, 0), R2Vector(0, 0)},
                        {R2posx_line, R2Vector(1, 0), R2Vector(0, -1)},
                        {R2posy_line, R2Vector(0, 1), R2Vector(1, 0)},
                        {R2negx_line, R2Vector(-1, 0), R2Vector(0, 1)},
                        {R2negy_line, R2Vector(0, -1), R2Vector(-1, 0)}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.line.Direction(), c.direction);
    EXPECT_EQ(c.line.Normal(), c.normal);
    EXPECT_EQ(c.line.C(), 0.0);
    // No negative zeros in the constants.
    EXPECT_FALSE(std::signbit(c.line.Normal().X()) && c.line.Normal().X() == 0.0);
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign bit has to be tested separately. A
    // component of -1 may have it set.
    EXPECT_FALSE(std::signbit(c.line.Normal().Y()) && c.line.Normal().Y() == 0.0);
  }
  EXPECT_EQ(R2posx_halfspace.Normal(), R2Vector(1, 0));
  EXPECT_EQ(R2negy_halfspace.Normal(), R2Vector(0, -1));
  EXPECT_EQ(R2posy_ray.Direction(), R2Vector(0, 1));
  EXPECT_EQ(R2negx_ray.Start(), R2null_point);
  EXPECT_EQ(R2xy_diad.XAxis(), R2posx_vector);
  // Minimum and maximum are swapped on purpose: the first point united with this box replaces
  // both.
  EXPECT_EQ(R2null_box.Min(), R2Point(1e6, 1e6));
  EXPECT_EQ(R2null_box.Max(), R2Point(-1e6, -1e6));
  EXPECT_EQ(R2infinite_box.Max(), R2Point(1e6, 1e6));
  // A radius of -1 marks the empty circle, which keeps it apart from a circle of radius 0.
  EXPECT_EQ(R2null_circle.Radius(), -1.0);
  EXPECT_EQ(R2infinite_circle.Radius(), RN_INFINITY);
  EXPECT_EQ(R2zero_arc.Radius(), 0.0);
  EXPECT_EQ(R2null_arc.StopAngle(), 0.0);
  EXPECT_TRUE(R2null_affine.Matrix().IsZero());
  EXPECT_TRUE(R2identity_affine.IsIdentity());
  // 4095 is 2^12 - 1, the twelve lowest bits set.
  EXPECT_EQ(R2_EVERYTHING_DRAW_FLAGS, 4095u);
  for (int k = 0; k < R2circle_npoints; k++) {
    // The table divides the circle into 32 equal steps, so entry 8 is a quarter turn.
    EXPECT_DOUBLE_EQ(R2circle_angles[k], k * RN_TWO_PI / 32);
    EXPECT_NEAR(R2circle_points[k].X(), std::cos(k * RN_TWO_PI / 32), 1e-15);
    EXPECT_NEAR(R2circle_points[k].Y(), std::sin(k * RN_TWO_PI / 32), 1e-15);
  }
}

TEST(R2Line, ConstructionFromCoefficientsPointsAndVectors) {
  // Coefficients are kept as they are: normal (a, b), direction (-b, a).
  R2Line coefficients(3, 4, -5);
  EXPECT_EQ(coefficients.Normal(), R2Vector(3, 4));
  EXPECT_EQ(coefficients.Direction(), R2Vector(-4, 3));
  EXPECT_EQ(coefficients.C(), -5);
  // The foot of the origin on 3x + 4y = 5 is (0.6, 0.8), whatever the normal's length.
  ExpectNear(coefficients.Point(), R2Point(0.6, 0.8), 1e-15);

  R2Line through(R2Point(1, 1), R2Point(1, 3));
  EXPECT_EQ(through.Direction(), R2Vector(0, 1));
  EXPECT_EQ(through.Normal(), R2Vector(1, 0));
  EXPECT_EQ(through.C(), -1.0);
  // The distance is positive on the side the normal points to, right of the direction: 1 * 4 + 0 *
  // 0 - 1 = 3.
  EXPECT_EQ(R2SignedDistance(through, R2Point(4, 0)), 3.0);
  EXPECT_EQ(through, R2Line(1, 1, 1, 3));

  // The trailing 1 says that the vector counts as normalized already, so its length of 2 carries
  // over into the normal and into C.
  R2Line kept(R2Point(0, 2), R2Vector(2, 0), 1);
  EXPECT_EQ(kept.Direction(), R2Vector(2, 0));
  EXPECT_EQ(kept.C(), 4.0);  // normal (0, -2)

  R2Line moved(through);
  // Reposition keeps the direction and recomputes C, so that the line passes through the new
  // point: x - 5 = 0.
  moved.Reposition(R2Point(5, 0));
  EXPECT_EQ(moved.C(), -5.0);
  // Align normalizes the vector and turns the normal to (-1, 0). With C still at -5 the line is
  // now x = -5 and has left (5, 0); to turn about a point, call Reposition afterwards.
  moved.Align(R2Vector(0, -3));
  EXPECT_EQ(moved.Direction(), R2Vector(0, -1));
  EXPECT_EQ(moved.C(), -5.0);  // the offset is kept
}

TEST(R2Line, MirrorAndTransform) {
  // y = x + 1 mirrored in the y axis becomes y = -x + 1.
  R2Line line(R2Point(0, 1), R2Point(1, 2));
  // The point (0, 1) lies on the mirror line and stays, while (1, 2) goes to (-1, 2).
  line.Mirror(R2posy_line);
  EXPECT_TRUE(R2Contains(line, R2Point(1, 0)));
  EXPECT_TRUE(R2Contains(line, R2Point(-1, 2)));

  R2Affine a(R3identity_matrix, 0);
  a.Translate(R2Vector(2, 0));
  // The step added last acts first, so the line is rotated before it is moved. In the other order
  // it would slide along itself and end at x = 0.
  a.Rotate(RN_PI_OVER_TWO);
  R2Line x_axis(R2Point(0, 0), R2Point(1, 0));
  x_axis.Transform(a);
  // Turned onto the y axis, then moved to x = 2.
  ExpectNear(x_axis.Direction(), R2Vector(0, 1), 1e-15);
  EXPECT_NEAR(R2SignedDistance(x_axis, R2Point(2, 7)), 0.0, 1e-15);
  // Undoes both steps, which brings the line back to the x axis.
  x_axis.InverseTransform(a);
  EXPECT_NEAR(R2SignedDistance(x_axis, R2Point(9, 0)), 0.0, 1e-15);
  ExpectNear(x_axis.Direction(), R2Vector(1, 0), 1e-15);

  R2Point p(3, 1);
  // Mirroring in y = x swaps the coordinates.
  p.Mirror(R2Line(R2Point(0, 0), R2Point(1, 1)));
  ExpectNear(p, R2Point(1, 3), 1e-15);
  R2Vector v(1, 0);
  v.Mirror(R2posx_line);
  EXPECT_EQ(v, R2Vector(1, 0));
  // A vector has no position, so the mirror line's direction alone matters: the part across the
  // line changes sign.
  v.Mirror(R2posy_line);
  EXPECT_EQ(v, R2Vector(-1, 0));
}

TEST(R2Ray, ParameterAndHalfspaceConstruction) {
  R2Ray ray(R2Point(1, 1), R2Vector(3, 4));
  ExpectNear(ray.Direction(), R2Vector(0.6, 0.8), 1e-15);
  // T projects the point onto the ray: (3, 4) . (0.6, 0.8) = 5, the distance from the start.
  EXPECT_NEAR(ray.T(R2Point(4, 5)), 5.0, 1e-14);
  ExpectNear(ray.Point(5), R2Point(4, 5), 1e-14);
  R2Ray raw(R2Point(0, 0), R2Vector(2, 0), 1);
  // The direction (2, 0) is kept as given, so 3 along x counts as 1.5. The 9 in y is across the
  // ray and has no effect.
  EXPECT_DOUBLE_EQ(raw.T(R2Point(3, 9)), 1.5);  // in units of the direction's length
  // A null direction has length 0; the result is 0 instead of the NaN that 0 / 0 would give.
  EXPECT_EQ(R2null_ray.T(R2Point(3, 4)), 0.0);

  // The normal (3, 4) through (1, 1) is normalized: 0.6 x + 0.8 y - 1.4 >= 0.
  R2Halfspace h(R2Point(1, 1), R2Vector(3, 4));
  ExpectNear(h.Normal(), R2Vector(0.6, 0.8), 1e-15);
  EXPECT_NEAR(h.C(), -1.4, 1e-15);
}

TEST(R2RayDeathTest, ProjectionsStop) {
  R2Ray ray(R2null_point, R2posx_vector);
  EXPECT_DEATH(ray.Project(R2posy_line), "Not Implemented");
  R2Span span(R2null_point, R2Point(1, 0));
  EXPECT_DEATH(span.Project(R2posy_line), "Not Implemented");
}

TEST(R2Span, ConstructionAndEditing) {
  R2Span span(R2Point(1, 2), R2Point(4, 6));
  EXPECT_EQ(span.Length(), 5.0);
  EXPECT_EQ(span.Direction(), R2Vector(0.6, 0.8));
  EXPECT_EQ(span.Midpoint(), R2Point(2.5, 4));
  // The parameter is a distance from the start, so half the length of 5 gives the midpoint.
  ExpectNear(span.Point(2.5), R2Point(2.5, 4), 1e-15);
  EXPECT_EQ(span.BBox(), R2Box(1, 2, 4, 6));
  EXPECT_EQ(span.BCircle(), R2Circle(R2Point(2.5, 4), 2.5));
  EXPECT_EQ(R2Span(R2Point(1, 2), R2Vector(3, 4)), span);

  // Below the tolerance the direction is the difference itself.
  R2Span tiny(R2Point(0, 0), R2Point(1e-8, 0));
  // The direction of such a short span is not a unit vector, so code that relies on length 1 has
  // to exclude spans below the tolerance.
  EXPECT_EQ(tiny.Direction(), R2Vector(1e-8, 0));
  EXPECT_FALSE(tiny.IsPoint());
  EXPECT_TRUE(R2Span(R2Point(3, 3), R2Point(3, 3)).IsPoint());

  R2Span flipped(span);
  // Swapping the ends reverses the stored direction and normal too; they must change together.
  flipped.Flip();
  EXPECT_EQ(flipped.Start(), span.End());
  EXPECT_EQ(flipped.End(), span.Start());
  EXPECT_EQ(flipped.Direction(), -span.Direction());
  EXPECT_EQ(flipped.Normal(), -span.Normal());

  R2Span moved(span);
  // Index 1 selects the end point. The start stays at (1, 2), so the length becomes 2 and the
  // direction points down.
  moved.Reposition(1, R2Point(1, 0));
  EXPECT_EQ(moved.Length(), 2.0);
  EXPECT_EQ(moved.Direction(), R2Vector(0, -1));
  // Align keeps the start and the length and swings the end round: (1, 2) + 2 * (1, 0) = (3, 2).
  // The length of the argument, 5, does not matter.
  moved.Align(R2Vector(5, 0));
  EXPECT_EQ(moved.End(), R2Point(3, 2));
  EXPECT_EQ(moved.Normal(), R2Vector(0, -1));
  EXPECT_EQ(moved.Line().C(), 2.0);
  moved.Translate(R2Vector(0, 1));
  // The supporting line moves along with the end points: with the normal (0, -1), C grows from 2
  // to 3.
  EXPECT_EQ(moved.Start(), R2Point(1, 3));
  EXPECT_EQ(moved.Line().C(), 3.0);

  R2Span mirrored(R2Point(1, 0), R2Point(2, 1));
  mirrored.Mirror(R2posy_line);
  EXPECT_EQ(mirrored.Start(), R2Point(-1, 0));
  EXPECT_EQ(mirrored.End(), R2Point(-2, 1));
  ExpectNear(mirrored.Direction(), R2Vector(-1, 1) / std::sqrt(2.0), 1e-15);
}

TEST(R2Span, ClipKeepsTheNonNegativeSide) {
  struct Case {
    R2Span span;
    R2Line line;
    // In these cases 4 means that a stretch is left, 1 that a single point is left and 0 that
    // nothing is. For 0 the span collapses onto its start, so the code must be checked before the
    // ends are used.
    int code;
    R2Point start, end;
  };
  // With the normal (0, 1) the signed distance is simply y, so the part with y >= 0 survives.
  const R2Line y0(0, 1, 0);
  const Case cases[] = {
      // Crossing upwards: the part from the crossing to the end.
      {R2Span(R2Point(0, -1), R2Point(0, 1)), y0, 4, R2Point(0, 0), R2Point(0, 1)},
      // Crossing downwards: from the start to the crossing, (1, 2) to (1.5, 0).
      {R2Span(R2Point(1, 2), R2Point(2, -2)), y0, 4, R2Point(1, 2), R2Point(1.5, 0)},
      {R2Span(R2Point(0, -1), R2Point(3, -2)), y0, 0, R2Point(0, -1), R2Point(0, -1)},
      // Down to the line from below: only the end survives.
      {R2Span(R2Point(0, -1), R2Point(3, 0)), y0, 1, R2Point(3, 0), R2Point(3, 0)},
      // From the line downwards: only the start.
      {R2Span(R2Point(2, 0), R2Point(3, -1)), y0, 1, R2Point(2, 0), R2Point(2, 0)},
      {R2Span(R2Point(0, 1), R2Point(3, 2)), y0, 4, R2Point(0, 1), R2Point(3, 2)},
      {R2Span(R2Point(0, 0), R2Point(3, 0)), y0, 4, R2Point(0, 0), R2Point(3, 0)},
  };
  for (const Case& c : cases) {
    // Clip changes the span, so it works on a copy of the table entry.
    R2Span span = c.span;
    EXPECT_EQ(span.Clip(c.line), c.code);
    ExpectNear(span.Start(), c.start, 1e-15);
    ExpectNear(span.End(), c.end, 1e-15);
    // The stored length has to match the clipped ends, down to 0 when one point remains.
    EXPECT_NEAR(span.Length(), R2Distance(c.start, c.end), 1e-15);
  }
}

TEST(R2Diad, MatricesAreTheFrameAndItsTranspose) {
  R2Diad diad(R2Vector(0, 1), R2Vector(-1, 0));
  // The matrix has the axes as its columns, so (1, 0) is mapped to the x axis of the diad, (0, 1).
  R2Vector v = diad.Matrix() * R2Vector(1, 0);
  EXPECT_EQ(v, R2Vector(0, 1));
  // The transpose is the inverse here because the axes are perpendicular unit vectors.
  R3Matrix product = diad.Matrix() * diad.InverseMatrix();
  EXPECT_TRUE(product.IsIdentity());
  diad.Rotate(-RN_PI_OVER_TWO);
  ExpectNear(diad.XAxis(), R2posx_vector, 1e-15);
  ExpectNear(diad.YAxis(), R2posy_vector, 1e-15);
  R2Diad scaled(R2Vector(2, 0), R2Vector(0, -3));
  // Both axes are scaled to length 1 but keep their directions, so this left-handed pair stays
  // left-handed until the mirror below turns y round.
  scaled.Normalize();
  EXPECT_EQ(scaled, R2Diad(R2posx_vector, R2negy_vector));
  scaled.Mirror(R2posx_line);
  EXPECT_EQ(scaled, R2xy_diad);
}

TEST(R2Box, QueriesAndCorners) {
  R2Box box(1, 2, 5, 4);
  EXPECT_EQ(box.NDimensions(), 2);
  EXPECT_EQ(box.Centroid(), R2Point(3, 3));
  EXPECT_DOUBLE_EQ(box.DiagonalLength(), std::sqrt(20.0));
  // The higher bit of the index selects the maximum in x and the lower bit the maximum in y: 1 is
  // (1, 4) and 2 is (5, 2).
  EXPECT_EQ(box.Corner(0), R2Point(1, 2));
  EXPECT_EQ(box.Corner(1), R2Point(1, 4));
  EXPECT_EQ(box.Corner(2), R2Point(5, 2));
  EXPECT_EQ(box.Corner(3), R2Point(5, 4));
  // A corner's quadrant agrees with the quadrant of its direction from the centroid.
  for (int q = 0; q < 4; q++) EXPECT_EQ((box.Corner(q) - box.Centroid()).Quadrant(), q);
  EXPECT_EQ(box.Corner(1, 0), R2Point(5, 2));
  // The box is split at its centroid (3, 3); the arguments 1, 0 take the upper half in x and the
  // lower half in y.
  EXPECT_EQ(box.Quadrant(1, 0), R2Box(3, 2, 5, 3));
  // The 7 is not rejected but takes the lower half, as 0 would.
  EXPECT_EQ(box.Quadrant(7, 1), R2Box(1, 3, 3, 4));
  // Coordinates outside the box are clamped one by one; those inside are kept.
  EXPECT_EQ(box.ClosestPoint(R2Point(0, 3)), R2Point(1, 3));
  EXPECT_EQ(box.ClosestPoint(R2Point(9, 9)), R2Point(5, 4));
  EXPECT_EQ(box.LongestAxis(), 0);
  EXPECT_EQ(box.ShortestAxis(), 1);
  EXPECT_EQ(box.LongestAxisLength(), 4.0);
  EXPECT_EQ(box.ShortestAxisLength(), 2.0);
  // Ties go to y both ways.
  EXPECT_EQ(R2unit_box.LongestAxis(), 1);
  EXPECT_EQ(R2unit_box.ShortestAxis(), 1);
  EXPECT_EQ(box.Area(), 8.0);
  EXPECT_EQ(box.BCircle(), R2Circle(R2Point(3, 3), 0.5 * std::sqrt(20.0)));
  // Built from a centre and half extents: 3 - 2 to 3 + 2 in x and 3 - 1 to 3 + 1 in y.
  EXPECT_EQ(R2Box(R2Point(3, 3), 2, 1), box);
  // A box is its own bounding shape, so a reference to the box itself comes back.
  EXPECT_EQ(&box.BShape(), &box);
}

TEST(R2Box, KindsAndFiniteness) {
  struct Case {
    R2Box box;
    int dimensions;
    bool point, linear, finite;
  };
  // The null box has dimension -1 and is linear but not a point. A minimum of -1e6 counts as
  // unbounded, and a NaN bound takes away a dimension because comparisons with NaN are false.
  const Case cases[] = {
      {R2null_box, -1, false, true, true},
      {R2zero_box, 0, true, true, true},
      {R2Box(0, 0, 2, 0), 1, false, true, true},
      {R2unit_box, 2, false, false, true},
      {R2Box(-1e6, 0, 1, 1), 2, false, false, false},
      {R2Box(0, 0, 1, std::numeric_limits<double>::quiet_NaN()), 1, false, true, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.box.NDimensions(), c.dimensions);
    EXPECT_EQ(c.box.IsPoint(), c.point);
    EXPECT_EQ(c.box.IsLinear(), c.linear);
    EXPECT_EQ(c.box.IsFinite(), c.finite);
    EXPECT_TRUE(c.box.IsConvex());
  }
}

TEST(R2Box, UnionIntersectAndTransform) {
  R2Box box(R2null_box);
  // The null box takes over the first point as both minimum and maximum.
  box.Union(R2Point(1, 2));
  EXPECT_EQ(box, R2Box(1, 2, 1, 2));
  box.Union(R2Box(0, 3, 0.5, 4));
  EXPECT_EQ(box, R2Box(0, 2, 1, 4));
  box.Union(R2null_box);
  // Empty shapes add nothing, although the null circle has a centre that could otherwise have
  // stretched the box.
  box.Union(R2null_circle);
  EXPECT_EQ(box, R2Box(0, 2, 1, 4));
  // The circle enters through its bounding box, (2, 2) to (4, 4).
  box.Union(R2Circle(R2Point(3, 3), 1));
  EXPECT_EQ(box, R2Box(0, 2, 4, 4));
  // The larger minimum and the smaller maximum win on each axis.
  box.Intersect(R2Box(2, -5, 9, 3));
  EXPECT_EQ(box, R2Box(2, 2, 4, 3));
  // Boxes that do not meet leave a minimum above the maximum, here 10 over 4 in x, which counts as
  // empty.
  box.Intersect(R2Box(10, 10, 11, 11));
  EXPECT_TRUE(box.IsEmpty());
  box.Empty();
  EXPECT_EQ(box, R2null_box);
  // Translate shifts the null box like any other. It stays empty but no longer equals R2null_box,
  // so emptiness should be tested with IsEmpty.
  box.Translate(R2Vector(1, 1));
  EXPECT_EQ(box.Min(), R2Point(1e6 + 1, 1e6 + 1));

  // A quarter turn about the origin: (1, 2)-(3, 3) becomes (-3, 1)-(-2, 3).
  R2Affine turn(R3identity_matrix, 0);
  turn.Rotate(RN_PI_OVER_TWO);
  R2Box turned(1, 2, 3, 3);
  turned.Transform(turn);
  ExpectNear(turned.Min(), R2Point(-3, 1), 1e-15);
  ExpectNear(turned.Max(), R2Point(-2, 3), 1e-15);
  R2Box empty(R2null_box);
  // Unlike Translate, Transform leaves an empty box exactly as it was.
  empty.Transform(turn);
  EXPECT_EQ(empty, R2null_box);
  // Corners beyond the null box's bound of 1e6 still bound the result.
  R2Affine shift(R3identity_matrix, 0);
  shift.Translate(R2Vector(5e6, 5e6));
  R2Box far(0, 0, 1, 1);
  far.Transform(shift);
  EXPECT_EQ(far, R2Box(5e6, 5e6, 5e6 + 1, 5e6 + 1));
}

TEST(R2BoxDeathTest, BadQuadrantStops) {
  // Valid indices are 0 to 3, so the values just outside on both sides are tried.
  EXPECT_DEATH(R2unit_box.Corner(4), "Invalid quadrant for box corner");
  EXPECT_DEATH(R2unit_box.Corner(-1), "Invalid quadrant for box corner");
}

TEST(R2Circle, MeasuresAndTransform) {
  R2Circle circle(R2Point(1, 2), 3);
  EXPECT_DOUBLE_EQ(circle.Area(), RN_PI * 9);
  EXPECT_EQ(circle.BBox(), R2Box(-2, -1, 4, 5));
  EXPECT_EQ(circle.BCircle(), circle);
  EXPECT_EQ(circle.Centroid(), R2Point(1, 2));
  EXPECT_FALSE(circle.IsPoint());
  // The radius is compared with a tolerance, so 1e-7 already counts as a point.
  EXPECT_TRUE(R2Circle(R2null_point, 1e-7).IsPoint());
  EXPECT_TRUE(R2zero_circle.IsLinear());
  circle.Translate(R2Vector(1, 1));
  circle.Resize(4);
  EXPECT_EQ(circle, R2Circle(R2Point(2, 3), 4));
  circle.Reposition(R2null_point);
  // Empty resets the centre along with the radius; otherwise the comparison with the null circle
  // would fail.
  circle.Empty();
  EXPECT_EQ(circle, R2null_circle);

  R2Affine twice(R3identity_matrix, 0);
  twice.Scale(2.0);
  twice.Translate(R2Vector(1, 0));
  R2Circle unit(R2unit_circle);
  unit.Transform(twice);
  // The translation added last acts first: the centre goes from (0, 0) to (1, 0) and is then
  // doubled to (2, 0).
  EXPECT_EQ(unit.Center(), R2Point(2, 0));
  // 2 sqrt 2 over the eight-digit 1.4142136.
  EXPECT_NEAR(unit.Radius(), 2.0, 1e-7);
  // The radius is scaled by the length of the image of (1, 1), here sqrt(8), over the rounded
  // constant. Using sqrt(2) in its place would change the stored result and fail this exact
  // comparison.
  EXPECT_EQ(unit.Radius(), std::sqrt(8.0) / 1.4142136);
}

TEST(R2Circle, AnisotropicTransformIsReported) {
  R2Affine stretch(R3identity_matrix, 0);
  stretch.XScale(3.0);
  R2Affine turn(R3identity_matrix, 0);
  turn.Rotate(0.3);
  R2Circle a(R2unit_circle), b(R2unit_circle);
  testing::internal::CaptureStderr();
  // A rotation scales both axes alike and must print nothing.
  b.Transform(turn);
  std::string quiet = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  // Stretching x alone would give an ellipse. The circle is still transformed, but a warning is
  // printed.
  a.Transform(stretch);
  std::string warned = testing::internal::GetCapturedStderr();
  EXPECT_EQ(quiet, "");
  EXPECT_NE(warned.find("Circle transformed by anisotropic transformation"), std::string::npos);
  // |(3, 1)| / 1.4142136.
  EXPECT_NEAR(a.Radius(), std::sqrt(10.0) / 1.4142136, 1e-15);
}

TEST(R2Arc, AnglesAreNormalized) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double start, stop;
    // The start is stored in [0, 2 pi) and the stop in [start, start + 2 pi). From -pi / 2 to pi /
    // 2 the start becomes 3 pi / 2, and the stop moves up a turn to 5 pi / 2.
    double stored_start, stored_stop;
  };
  const Case cases[] = {
      {-RN_PI_OVER_TWO, RN_PI_OVER_TWO, RN_THREE_PI_OVER_TWO, 5 * RN_PI_OVER_TWO},
      {0, RN_PI, 0, RN_PI},
      {RN_TWO_PI, RN_TWO_PI + 1, 0, 1},
      {1, 1 - RN_TWO_PI, 1, 1},
      {3 * RN_TWO_PI + 0.5, -0.25, 0.5, RN_TWO_PI - 0.25},
      // Huge angles are reduced by the exact remainder instead of stepping for ever.
      {1e300, 1e300, std::fmod(1e300, RN_TWO_PI), std::fmod(1e300, RN_TWO_PI)},
      {-1e20, 0.0, std::fmod(-1e20, RN_TWO_PI) + RN_TWO_PI, RN_TWO_PI},
  };
  for (const Case& c : cases) {
    R2Arc arc(R2null_point, 1, c.start, c.stop);
    EXPECT_NEAR(arc.StartAngle(), c.stored_start, 1e-12) << c.start << " " << c.stop;
    EXPECT_NEAR(arc.StopAngle(), c.stored_stop, 1e-12) << c.start << " " << c.stop;
    EXPECT_GE(arc.StartAngle(), 0.0);
    EXPECT_LT(arc.StartAngle(), RN_TWO_PI);
    EXPECT_GE(arc.StopAngle(), arc.StartAngle());
    // The upper bound is excluded, so a sweep of exactly a full turn is stored as one of 0, as for
    // 1 and 1 - 2 pi in the table.
    EXPECT_LT(arc.StopAngle(), arc.StartAngle() + RN_TWO_PI);
  }
  // Angles that are not finite end as NaN instead of looping.
  const double bad[] = {nan, inf, -inf};
  for (double angle : bad) {
    R2Arc start_bad(R2null_point, 1, angle, 1.0);
    EXPECT_TRUE(std::isnan(start_bad.StartAngle()));
    // The stop's range is measured from the start, so a NaN start spoils the stop as well. A bad
    // stop leaves the start untouched, as checked below.
    EXPECT_TRUE(std::isnan(start_bad.StopAngle()));
    R2Arc stop_bad(R2null_point, 1, 1.0, angle);
    EXPECT_EQ(stop_bad.StartAngle(), 1.0);
    EXPECT_TRUE(std::isnan(stop_bad.StopAngle()));
  }
  // A new start angle brings the stop angle back into its range.
  R2Arc arc(R2null_point, 1, 0.5, 1.0);
  // The stop of 1 now lies before the start of 2, so a full turn is added to it.
  arc.SetStartAngle(2.0);
  EXPECT_DOUBLE_EQ(arc.StopAngle(), 1.0 + RN_TWO_PI);
  arc.SetStopAngle(-1.0);
  EXPECT_DOUBLE_EQ(arc.StopAngle(), RN_TWO_PI - 1.0);
}

TEST(R2Arc, BoundingBoxPassesTheExtremes) {
  struct Case {
    double start, stop;
    R2Box box;
  };
  const double h = std::sqrt(0.5);
  // The box covers the two end points and those multiples of pi / 2 that the arc crosses. From pi
  // / 4 to 3 pi / 4 it crosses pi / 2, so y reaches 1 while the ends are at h.
  const Case cases[] = {
      {0, RN_PI_OVER_TWO, R2Box(0, 0, 1, 1)},
      {RN_PI_OVER_FOUR, 3 * RN_PI_OVER_FOUR, R2Box(-h, h, h, 1)},
      {0, RN_PI, R2Box(-1, 0, 1, 1)},
      // The right half crosses +x at 2 pi, on the second turn.
      {-RN_PI_OVER_TWO, RN_PI_OVER_TWO, R2Box(0, -1, 1, 1)},
      {RN_PI, RN_PI + 0.1,
       R2Box(-1, std::sin(RN_PI + 0.1), std::cos(RN_PI + 0.1), std::sin(RN_PI))},
      // All but the stretch across +x.
      {0.1, 0.1 - 0.2, R2Box(-1, -1, std::cos(0.1), 1)},
  };
  for (const Case& c : cases) {
    R2Arc arc(R2Point(0, 0), 1, c.start, c.stop);
    R2Box box = arc.BBox();
    ExpectNear(box.Min(), c.box.Min(), 1e-15, "min");
    ExpectNear(box.Max(), c.box.Max(), 1e-15, "max");
  }
  R2Arc moved(R2Point(0, 0), 1, 0, RN_PI);
  moved.Translate(R2Vector(1, 1));
  moved.Resize(2);
  // The upper half circle of radius 2 about (1, 1) spans -1 to 3 in x and 1 to 3 in y.
  EXPECT_EQ(moved.BBox(), R2Box(-1, 1, 3, 3));
  // The bounding circle and the centroid are those of the full circle, whatever part of it the arc
  // covers.
  EXPECT_EQ(moved.BCircle(), R2Circle(R2Point(1, 1), 2));
  EXPECT_EQ(moved.Centroid(), R2Point(1, 1));
  EXPECT_FALSE(moved.IsPoint());
  // With equal angles the arc covers a single point, even though its radius is 1.
  EXPECT_TRUE(R2Arc(R2Point(0, 0), 1, 2, 2).IsPoint());
  EXPECT_TRUE(R2zero_arc.IsPoint());
  moved.Empty();
  EXPECT_EQ(moved.Circle(), R2null_circle);
}

TEST(R2ArcDeathTest, TransformStops) {
  R2Arc arc(R2null_point, 1, 0, 1);
  // Transforming an arc stops the program even for the identity, so callers must not pass arcs to
  // code that transforms shapes in general.
  EXPECT_DEATH(arc.Transform(R2identity_affine), "Not implemented");
}

}  // namespace
