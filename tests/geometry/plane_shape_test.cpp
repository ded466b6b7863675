/*
 * These tests pin down planes, lines, rays, spans, spheres and boxes by building small figures
 * whose answers can be worked out by hand. Planes come first, as the later span clipping and
 * mirroring rest on their sign rule: the signed distance of a point is the dot product with the
 * normal plus D. Tests that edit a figure run their calls as a chain, so each expected value
 * depends on the edits above it. The last part calls boxes and spheres through R3Shape references
 * and uses a bare subclass to show what the base class answers by itself. Exact comparison is used
 * where the arithmetic is exact, and a small tolerance where roots or rotations round.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/R3Shapes.h"
#include "support/expect_near.h"

namespace {

// The normal is the unit cross product of p2 - p1 and p3 - p1, so swapping two points flips it. D
// is minus the dot product of that normal with a point of the plane. In the fourth case the cross
// product is (1, 1, 1), its length is the root of 3, and p1 = (1, 0, 0) gives D = -1 / sqrt(3).
TEST(R3Plane, ThroughThreePointsCounterClockwise) {
  struct Case {
    R3Point p1, p2, p3;
    R3Vector normal;
    double d;
  };
  const Case cases[] = {
      {R3Point(0, 0, 0), R3Point(1, 0, 0), R3Point(0, 1, 0), R3Vector(0, 0, 1), 0},
      {R3Point(0, 0, 0), R3Point(0, 1, 0), R3Point(1, 0, 0), R3Vector(0, 0, -1), 0},
      {R3Point(0, 0, 2), R3Point(0, 3, 2), R3Point(0, 0, 5), R3Vector(1, 0, 0), 0},
      {R3Point(1, 0, 0), R3Point(0, 1, 0), R3Point(0, 0, 1), R3Vector(1, 1, 1) / std::sqrt(3.0),
       -1 / std::sqrt(3.0)},
      // Collinear points: zero normal and offset.
      {R3Point(0, 0, 0), R3Point(1, 1, 1), R3Point(2, 2, 2), R3Vector(0, 0, 0), 0},
  };
  for (const Case& c : cases) {
    R3Plane plane(c.p1, c.p2, c.p3);
    ExpectNear(plane.Normal(), c.normal, 1e-15);
    EXPECT_NEAR(plane.D(), c.d, 1e-15);
  }
}

TEST(R3Plane, PointAndNormalKeepTheNormalAsGiven) {
  // The normal is stored with length 2, so D is -(2 * 5) = -10 and signed distances come out
  // multiplied by 2. The origin is 5 away from the plane but measures -10. Points on the plane
  // still measure 0, whatever the length.
  R3Plane plane(R3Point(0, 0, 5), R3Vector(0, 0, 2));
  EXPECT_EQ(plane.Normal(), R3Vector(0, 0, 2));
  EXPECT_EQ(R3SignedDistance(plane, R3null_point), -10.0);
  EXPECT_EQ(R3SignedDistance(plane, R3Point(7, 8, 5)), 0.0);
}

TEST(R3Plane, OtherConstructorsNormalize) {
  // The cross product (2, 0, 0) % (0, 5, 0) is (0, 0, 10), which is brought to unit length before
  // D is taken. Without that step D would be -30, not -3.
  R3Plane spanned(R3Point(0, 0, 3), R3Vector(2, 0, 0), R3Vector(0, 5, 0));
  EXPECT_EQ(spanned.Normal(), R3posz_vector);
  EXPECT_EQ(spanned.D(), -3.0);
  // The sign follows the offset from the line to the point, (0, 1, 0), crossed with the line
  // direction (0, 0, 1). The opposite order would give the negative x axis.
  R3Plane with_line(R3Point(0, 1, 0), R3Line(R3null_point, R3Vector(0, 0, 4)));
  EXPECT_EQ(with_line.Normal(), R3posx_vector);
  EXPECT_EQ(with_line.D(), 0.0);
  const double coeffs[4] = {1, 2, 3, 4};
  R3Plane raw(coeffs);
  EXPECT_EQ(raw, R3Plane(1, 2, 3, 4));
  // Point() is the normal times -D, here (1, 2, 3) * -4. It does not divide by the squared length
  // of the normal, so it lies on the plane for unit normals but not for this one.
  EXPECT_EQ(raw.Point(), R3Point(-4, -8, -12));
}

TEST(R3Plane, FittedToPointLists) {
  R3Point square[4] = {R3Point(0, 0, 1), R3Point(2, 0, 1), R3Point(2, 2, 1), R3Point(0, 2, 1)};
  RNArray<R3Point*> ccw, cw;
  for (int i = 0; i < 4; i++) {
    ccw.Insert(&square[i]);
    // Walking the same square backwards turns the order clockwise as seen from above. The array
    // holds pointers, so the square has to outlive it.
    cw.Insert(&square[3 - i]);
  }
  // The flag 1 says that the points are the corners of a polygon in order, which is what fixes the
  // sign of the normal.
  R3Plane up(ccw, 1);
  ExpectNear(up.Normal(), R3posz_vector, 1e-15);
  EXPECT_NEAR(up.D(), -1.0, 1e-15);
  R3Plane down(cw, 1);
  ExpectNear(down.Normal(), R3negz_vector, 1e-15);
  EXPECT_NEAR(down.D(), 1.0, 1e-15);

  // Without polygon order: the direction of least spread, through the centroid.
  R3Point cloud[5] = {R3Point(0, 0, 2), R3Point(3, 1, 2), R3Point(-1, 4, 2), R3Point(2, -2, 2),
                      R3Point(5, 5, 2)};
  RNArray<R3Point*> points;
  // The loop variable must be a reference. With a copy, each inserted pointer would refer to a
  // loop variable that is gone after its pass.
  for (R3Point& p : cloud) points.Insert(&p);
  R3Plane fitted(points, 0);
  // A direction of least spread has no preferred sign, so either z direction is accepted here.
  EXPECT_NEAR(std::fabs(fitted.Normal().Z()), 1.0, 1e-12);
  for (const R3Point& p : cloud) EXPECT_NEAR(R3SignedDistance(fitted, p), 0.0, 1e-12);
}

TEST(R3Plane, RepositionTranslateFlip) {
  R3Plane plane = R3posxy_plane;
  // Reposition keeps the normal and changes D so that the plane passes through the point. For a
  // normal along z only z = 2 counts, giving D = -2.
  plane.Reposition(R3Point(3, 4, 2));
  EXPECT_EQ(plane.D(), -2.0);
  // Just the part of the shift along the normal matters: the two nines slide the plane within
  // itself, and the 1 takes D from -2 to -3.
  plane.Translate(R3Vector(9, 9, 1));
  EXPECT_EQ(plane.D(), -3.0);
  plane.Flip();
  EXPECT_EQ(plane, R3Plane(0, 0, -1, 3));
}

// A normal that is not of unit length: Point() is off the plane, yet moving the
// plane must keep every point of it on the moved plane.
TEST(R3Plane, TranslateAndTransformKeepPlanesWithLongNormals) {
  R3Plane plane(R3Point(0, 0, 5), R3Vector(0, 0, 2));
  // The plane starts as 2z - 10 = 0. Moving it up by 1 must lower D by 2, the dot product of shift
  // and normal, so that z = 6 gives 12 - 12 = 0.
  plane.Translate(R3Vector(0, 0, 1));
  EXPECT_NEAR(R3SignedDistance(plane, R3Point(1, 1, 6)), 0.0, 1e-15);
  R3Plane moved(R3Point(0, 0, 5), R3Vector(0, 0, 2));
  R3Affine a(R4identity_matrix, 0);
  a.Translate(R3Vector(0, 0, 1));
  moved.Transform(a);
  EXPECT_NEAR(R3SignedDistance(moved, R3Point(1, 1, 6)), 0.0, 1e-15);
  // Transform also leaves the normal at unit length, although it started at length 2.
  ExpectNear(moved.Normal(), R3posz_vector);
}

TEST(R3Plane, MirrorInPlane) {
  R3Plane plane(R3Point(0, 0, 1), R3posz_vector);
  plane.Mirror(R3posxy_plane);
  // Mirroring z = 1 in the xy plane gives z = -1 and turns the normal with it, so the side that
  // was positive before is still the positive one after reflection.
  EXPECT_EQ(plane.Normal(), R3negz_vector);
  EXPECT_NEAR(R3SignedDistance(plane, R3Point(5, 5, -1)), 0.0, 1e-15);
}

TEST(R3Plane, NamedPlanes) {
  EXPECT_EQ(R3posyz_plane.Normal(), R3posx_vector);
  EXPECT_EQ(R3negxz_plane.Normal(), R3negy_vector);
  EXPECT_EQ(R3posxy_plane.Normal(), R3posz_vector);
  EXPECT_EQ(R3null_plane.Normal(), R3null_vector);
  EXPECT_EQ(R3SignedDistance(R3negxy_plane, R3Point(1, 2, 3)), -3.0);
}

TEST(R3Line, ConstructionAndEquality) {
  R3Line line(R3Point(1, 0, 0), R3Point(1, 0, 4));
  EXPECT_EQ(line.Vector(), R3posz_vector);
  EXPECT_EQ(R3Line(1, 0, 0, 1, 0, 4), line);
  // Equality compares lines as sets of points with a direction: (1, 0, 9) and (1, 0, 0) lie on the
  // same vertical line, so the two are equal. Moving the point sideways to y = 1 makes them
  // differ.
  EXPECT_EQ(R3Line(R3Point(1, 0, 9), R3Vector(0, 0, 3)), line);
  EXPECT_NE(R3Line(R3Point(1, 1, 9), R3Vector(0, 0, 3)), line);
  // The last argument 1 declares the vector as already normalized, so it is stored untouched, here
  // with length 3.
  EXPECT_EQ(R3Line(R3Point(0, 0, 0), R3Vector(0, 0, 3), 1).Vector(), R3Vector(0, 0, 3));
  EXPECT_EQ(R3negy_line.Vector(), R3negy_vector);
  R3Affine a(R4identity_matrix, 0);
  a.Scale(3);
  line.Transform(a);
  EXPECT_EQ(line.Point(), R3Point(3, 0, 0));
  // Scaling by 3 moves the stored point from x = 1 to x = 3, but the direction is brought back to
  // unit length.
  EXPECT_EQ(line.Vector(), R3posz_vector);
}

TEST(R3Ray, ParameterAndPoint) {
  R3Ray ray(R3Point(1, 1, 1), R3Vector(0, 2, 0));
  EXPECT_EQ(ray.Vector(), R3posy_vector);
  // T projects the offset from the start onto the direction: (4, 3, 6) dot (0, 1, 0) = 3. The
  // point need not lie on the ray.
  EXPECT_EQ(ray.T(R3Point(5, 4, 7)), 3.0);
  EXPECT_EQ(ray.Point(2.5), R3Point(1, 3.5, 1));
  // The zero direction leaves nothing to divide by, and the parameter is defined as 0.
  EXPECT_EQ(R3null_ray.T(R3Point(1, 2, 3)), 0.0);
  R3Ray raw(R3null_point, R3Vector(0, 2, 0), 1);
  // With an unnormalized direction the dot product 8 is divided by the squared length 4. The
  // result 2 counts steps of the stored vector, not units of distance.
  EXPECT_EQ(raw.T(R3Point(0, 4, 0)), 2.0);
}

TEST(R3Span, ConstructionAndQueries) {
  R3Span span(R3Point(0, 0, 0), R3Point(3, 4, 0));
  EXPECT_EQ(span.Length(), 5.0);
  EXPECT_EQ(span.Vector(), R3Vector(0.6, 0.8, 0));
  EXPECT_EQ(span.Midpoint(), R3Point(1.5, 2, 0));
  EXPECT_EQ(span.T(R3Point(3, 4, 0)), 5.0);
  EXPECT_EQ(span.BBox(), R3Box(0, 0, 0, 3, 4, 0));
  EXPECT_EQ(span.BSphere().Radius(), 2.5);
  // With a vector argument the whole vector reaches from start to end, so its length 2 is used
  // before the direction is normalized.
  EXPECT_EQ(R3Span(R3Point(1, 1, 1), R3Vector(0, 0, 2)).End(), R3Point(1, 1, 3));
  R3Span point(R3Point(1, 1, 1), R3Point(1, 1, 1));
  EXPECT_TRUE(point.IsPoint());
  // A span of length 0 has no direction, so T answers 0 for a point anywhere.
  EXPECT_EQ(point.T(R3Point(9, 9, 9)), 0.0);
  EXPECT_TRUE(R3null_span.IsPoint());
}

// A span keeps direction and length beside its end points, so each edit has to update them
// together. The edits build on one another, and the order of the steps below matters.
TEST(R3Span, EditsKeepDirectionAndLengthConsistent) {
  R3Span span(R3Point(0, 0, 0), R3Point(2, 0, 0));
  span.Flip();
  EXPECT_EQ(span.Start(), R3Point(2, 0, 0));
  EXPECT_EQ(span.Vector(), R3negx_vector);
  // Index 1 moves the end and index 0 the start. After the flip the start is (2, 0, 0), so the new
  // end gives length 3 along y. Moving the start to y = 7 then puts it past the end, and the
  // direction turns to negative y with length 4.
  span.Reposition(1, R3Point(2, 3, 0));
  EXPECT_EQ(span.Length(), 3.0);
  EXPECT_EQ(span.Vector(), R3posy_vector);
  span.Reposition(0, R3Point(2, 7, 0));
  EXPECT_EQ(span.Length(), 4.0);
  EXPECT_EQ(span.Vector(), R3negy_vector);
  // Align turns the span about its start and keeps its length of 4. The length 7 of the argument
  // is ignored.
  span.Align(R3Vector(0, 0, 7));
  EXPECT_EQ(span.End(), R3Point(2, 7, 4));
  span.Translate(R3Vector(1, 1, 1));
  EXPECT_EQ(span, R3Span(R3Point(3, 8, 1), R3Point(3, 8, 5)));
  R3Affine a(R4identity_matrix, 0);
  a.Scale(2);
  span.Transform(a);
  EXPECT_EQ(span.Length(), 8.0);
  EXPECT_EQ(span.Start(), R3Point(6, 16, 2));
  span.InverseTransform(a);
  EXPECT_EQ(span, R3Span(R3Point(3, 8, 1), R3Point(3, 8, 5)));
}

TEST(R3Span, ClipKeepsThePositiveSide) {
  struct Case {
    R3Point a, b;
    int code;
    R3Point start, end;
  };
  // The code tells what is left: 0 for nothing, 1 for a single point, 4 for a span. With nothing
  // left the span collapses onto its start, and with just one end on the plane both ends become
  // that point. A span lying in the plane counts as kept whole.
  const Case cases[] = {
      {R3Point(0, 0, -1), R3Point(0, 0, 1), 4, R3Point(0, 0, 0), R3Point(0, 0, 1)},
      {R3Point(0, 0, 3), R3Point(0, 0, -1), 4, R3Point(0, 0, 3), R3Point(0, 0, 0)},
      {R3Point(0, 0, -1), R3Point(0, 0, -2), 0, R3Point(0, 0, -1), R3Point(0, 0, -1)},
      {R3Point(0, 0, -1), R3Point(1, 0, 0), 1, R3Point(1, 0, 0), R3Point(1, 0, 0)},
      {R3Point(1, 0, 0), R3Point(0, 0, -1), 1, R3Point(1, 0, 0), R3Point(1, 0, 0)},
      {R3Point(0, 0, 1), R3Point(0, 0, 2), 4, R3Point(0, 0, 1), R3Point(0, 0, 2)},
      {R3Point(0, 0, 0), R3Point(5, 0, 0), 4, R3Point(0, 0, 0), R3Point(5, 0, 0)},
  };
  for (const Case& c : cases) {
    // Clip edits the span in place, so each case builds a new one.
    R3Span span(c.a, c.b);
    EXPECT_EQ(span.Clip(R3posxy_plane), c.code);
    ExpectNear(span.Start(), c.start);
    ExpectNear(span.End(), c.end);
  }
}

TEST(R3Sphere, PointPredicatesAndMeasures) {
  EXPECT_FALSE(R3null_sphere.IsPoint());
  EXPECT_TRUE(R3zero_sphere.IsPoint());
  EXPECT_FALSE(R3unit_sphere.IsPoint());
  EXPECT_TRUE(R3zero_sphere.IsLinear());
  EXPECT_TRUE(R3unit_sphere.IsSolid());
  EXPECT_TRUE(R3unit_sphere.IsConvex());
  EXPECT_FALSE(R3unit_sphere.IsSurface());
  EXPECT_EQ(R3infinite_sphere.Radius(), RN_INFINITY);
  R3Sphere s(R3Point(1, 2, 3), 2);
  EXPECT_DOUBLE_EQ(s.Area(), 4 * RN_PI * 4);
  EXPECT_NEAR(s.Volume(), 4 * RN_PI * 8 / 3, 1e-11);
  EXPECT_EQ(s.BBox(), R3Box(-1, 0, 1, 3, 4, 5));
  EXPECT_EQ(s.Centroid(), R3Point(1, 2, 3));
  // A sphere is its own bounding shape: the same object comes back by reference, not a copy.
  EXPECT_EQ(&s.BShape(), &s);
  s.Translate(R3Vector(1, 0, 0));
  s.Resize(5);
  EXPECT_EQ(s, R3Sphere(R3Point(2, 2, 3), 5));
  s.Empty();
  EXPECT_EQ(s, R3null_sphere);
}

TEST(R3Sphere, TransformScalesRadiusAndWarnsWhenAnisotropic) {
  R3Affine uniform(R4identity_matrix, 0);
  uniform.Translate(R3Vector(1, 0, 0));
  uniform.Scale(3);
  R3Sphere s(R3Point(1, 0, 0), 2);
  testing::internal::CaptureStderr();
  s.Transform(uniform);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The scale reaches the point before the shift, although it was added later: 1 * 3 + 1 = 4. The
  // other order would give (1 + 1) * 3 = 6.
  ExpectNear(s.Center(), R3Point(4, 0, 0));
  EXPECT_DOUBLE_EQ(s.Radius(), 2 * uniform.ScaleFactor());

  R3Affine stretch(R4identity_matrix, 0);
  stretch.Scale(R3Vector(1, 2, 3));
  R3Sphere t(R3null_point, 2);
  testing::internal::CaptureStderr();
  // A sphere cannot become an ellipsoid, so unequal scales still give a sphere, its radius
  // multiplied by the one scale factor, along with a warning on stderr.
  t.Transform(stretch);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Sphere transformed by anisotropic transformation"), std::string::npos);
  EXPECT_EQ(t.Radius(), 2 * stretch.ScaleFactor());
}

TEST(R3Box, TransformBoundsTheTurnedCorners) {
  R3Box box = R3unit_box;
  R3Affine a(R4identity_matrix, 0);
  a.ZRotate(RN_PI / 4);
  box.Transform(a);
  // The corner (1, 1) turns onto the y axis at distance sqrt(2), so the new box is wider than the
  // old one. Turning just the minimum and maximum corners would miss these bounds.
  EXPECT_NEAR(box.XMax(), std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(box.YMin(), -std::sqrt(2.0), 1e-15);
  EXPECT_EQ(box.ZMax(), 1.0);
  R3Box empty = R3null_box;
  empty.Transform(a);
  // An empty box has its corners reversed, and bounding its turned corners would make it look
  // filled. It has to stay empty.
  EXPECT_EQ(empty, R3null_box);
}

TEST(R3Box, BoxToBoxDistance) {
  struct Case {
    R3Box a, b;
    double distance;
  };
  const R3Box cube(0, 0, 0, 1, 1, 1);
  // The distance is the root of the summed squared gaps per axis, where touching or overlapping
  // axes add 0. The third case has a gap of 2 on each axis, hence sqrt(4 + 4 + 4).
  const Case cases[] = {
      {cube, R3Box(2, 0, 0, 3, 1, 1), 1.0},
      {cube, R3Box(2, 2, 0, 3, 3, 1), std::sqrt(2.0)},
      {cube, R3Box(-3, -3, -3, -2, -2, -2), std::sqrt(12.0)},
      {cube, R3Box(1, 0, 0, 2, 1, 1), 0.0},
      {cube, R3Box(0.5, 0.5, 0.5, 2, 2, 2), 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.a.Distance(c.b), c.distance);
    EXPECT_DOUBLE_EQ(c.b.Distance(c.a), c.distance);
  }
}

TEST(R3Box, ShapeAnswers) {
  const R3Shape& shape = R3unit_box;
  EXPECT_TRUE(shape.IsSolid());
  EXPECT_TRUE(shape.IsConvex());
  EXPECT_FALSE(shape.IsCurve());
  EXPECT_EQ(shape.Length(), 0.0);
  EXPECT_EQ(shape.NFacets().Min(), 6.0);
  EXPECT_EQ(shape.BBox(), R3unit_box);
  EXPECT_EQ(&shape.BShape(), &shape);
  EXPECT_EQ(shape.Volume(), 8.0);
}

// The solids answer relation queries through the shape interface.
TEST(R3Shape, SolidsAnswerRelationsThroughTheInterface) {
  const R3Box cube(0, 0, 0, 1, 1, 1);
  const R3Sphere ball(R3null_point, 1);
  const R3Shape& box = cube;
  const R3Shape& sphere = ball;
  EXPECT_TRUE(box.Contains(R3Point(0.5, 0.5, 0.5)));
  EXPECT_FALSE(box.Contains(R3Point(1.5, 0.5, 0.5)));
  EXPECT_TRUE(box.Inside(R3Box(-1, -1, -1, 2, 2, 2)));
  EXPECT_FALSE(box.Inside(R3Box(0.5, 0, 0, 2, 2, 2)));
  EXPECT_TRUE(sphere.Contains(R3Point(0, 0.5, 0.5)));
  EXPECT_DOUBLE_EQ(sphere.Distance(R3Point(0, 0, 2)), 1.0);
  EXPECT_DOUBLE_EQ(box.Distance(R3Point(3, 0.5, 0.5)), 2.0);
  EXPECT_DOUBLE_EQ(box.Distance(R3Box(2, 0, 0, 3, 1, 1)), 1.0);
  // The plane is z = -2 with its normal upwards, and the nearest side of the cube is at z = 0, so
  // the distance is +2.
  EXPECT_DOUBLE_EQ(box.SignedDistance(R3Plane(0, 0, 1, 2)), 2.0);
  // The cast hides that the argument is a box, so the call goes to the overload for a general
  // shape and its real type has to be found at run time.
  EXPECT_TRUE(box.Intersects(static_cast<const R3Shape&>(R3Box(0.5, 0.5, 0.5, 3, 3, 3))));

  R3Point hit;
  R3Vector normal;
  // The start value -1 is not a valid answer here, so a call that reports a hit without writing t
  // fails the checks.
  double t = -1;
  EXPECT_EQ(box.Intersects(R3Ray(R3Point(-5, 0.5, 0.5), R3posx_vector), &hit, &normal, &t), 4);
  EXPECT_EQ(hit, R3Point(0, 0.5, 0.5));
  EXPECT_EQ(normal, R3negx_vector);
  EXPECT_EQ(t, 5.0);
  EXPECT_EQ(sphere.Intersects(R3Ray(R3Point(0, 0, 5), R3negz_vector), &hit, &normal, &t), 4);
  EXPECT_EQ(hit, R3Point(0, 0, 1));
  EXPECT_EQ(normal, R3posz_vector);
  EXPECT_EQ(t, 4.0);
  // Spans are met through their ray; a touching point past the end is no hit.
  EXPECT_EQ(sphere.Intersects(R3Span(R3Point(1, 0, 5), R3Point(1, 0, 3))), 0);
  // Both spans lie on a line touching the sphere at (1, 0, 0), 5 units from the start. The first
  // is 2 long and stops short, while this one is 8 long and reaches the single touching point,
  // hence code 1.
  EXPECT_EQ(sphere.Intersects(R3Span(R3Point(1, 0, 5), R3Point(1, 0, -3))), 1);
  EXPECT_NE(sphere.Intersects(R3Span(R3Point(0, 0, 5), R3Point(0, 0, 0))), 0);
}

// A ray that touches a sphere of radius 0 gets a finite unit normal.
TEST(R3Shape, PointSphereHitHasFiniteNormal) {
  const R3Shape& point = R3zero_sphere;
  R3Point hit;
  R3Vector normal;
  double t = -1;
  EXPECT_NE(point.Intersects(R3Ray(R3Point(0, 0, 5), R3negz_vector), &hit, &normal, &t), 0);
  EXPECT_EQ(hit, R3null_point);
  EXPECT_EQ(t, 5.0);
  // The offset from centre to hit is the zero vector here, and dividing it by its length would
  // give NaN, so another unit direction has to stand in.
  EXPECT_TRUE(std::isfinite(normal.X()) && std::isfinite(normal.Y()) && std::isfinite(normal.Z()));
  EXPECT_DOUBLE_EQ(normal.Length(), 1.0);
}

// The least shape: it answers nothing itself, so every inherited answer shows.
class BareShape : public R3Shape {};

TEST(R3Shape, BaseAnswersAndClassIdentity) {
  BareShape bare;
  EXPECT_FALSE(bare.IsPoint());
  EXPECT_FALSE(bare.IsSolid());
  EXPECT_FALSE(bare.IsSurface());
  EXPECT_EQ(bare.Area(), 0.0);
  EXPECT_EQ(bare.NFacets().Max(), 0.0);
  // The subclass declares no identity of its own, so it reports the name it inherits.
  EXPECT_STREQ(bare.ClassName(), "R3Shape");
  EXPECT_STREQ(R3unit_box.ClassName(), "R3Box");
  EXPECT_STREQ(R3unit_sphere.ClassName(), "R3Sphere");
  EXPECT_EQ(R3unit_box.ClassID(), R3Box::CLASS_ID());
  EXPECT_NE(R3Box::CLASS_ID(), R3Sphere::CLASS_ID());
  EXPECT_NE(R3Box::CLASS_ID(), R3Shape::CLASS_ID());
  EXPECT_NE(R3Shape::CLASS_ID(), 0);
  EXPECT_EQ(&R3unit_sphere.ClassType(), &R3Sphere::CLASS_TYPE());
  // The intermediate classes answer with the root's identity.
  const R3Solid& solid = R3unit_box;
  EXPECT_TRUE(solid.IsSolid());
}

TEST(R3ShapeDeathTest, UnansweredOperationsStop) {
  BareShape bare;
  // Each statement runs in a child process, so stopping there leaves this object and the following
  // checks untouched. The text is matched with its case: the first four operations print a capital
  // I, the queries below a small one.
  EXPECT_DEATH(bare.BShape(), "Not Implemented");
  EXPECT_DEATH(bare.BBox(), "Not Implemented");
  EXPECT_DEATH(bare.Transform(R3identity_affine), "Not Implemented");
  EXPECT_DEATH(bare.Draw(RNFlags()), "Not Implemented");
  EXPECT_DEATH(bare.Distance(R3null_point), "Not implemented");
  EXPECT_DEATH(bare.SignedDistance(R3posxy_plane), "Not implemented");
  EXPECT_DEATH(bare.Contains(R3unit_box), "Not implemented");
  EXPECT_DEATH(bare.Inside(R3unit_sphere), "Not implemented");
  EXPECT_DEATH(bare.Intersects(R3posx_ray), "Not implemented");
  EXPECT_DEATH(bare.Intersects(R3Span(R3null_point, R3ones_point)), "Not implemented");
}

}  // namespace
