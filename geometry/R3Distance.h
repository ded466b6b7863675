// Distances, signed distances from planes, direction relations and interpolation
// between the primitive kinds. Arguments come in the fixed kind order vector,
// point, line, ray, span, plane, halfspace, box, sphere, circle, shape. A distance
// within RN_EPSILON of zero is returned as 0; a signed distance is positive on the
// side the plane's normal points to. Members with a shape argument ask the shape.
#ifndef SIGMESH_GEOMETRY_R3DISTANCE_H
#define SIGMESH_GEOMETRY_R3DISTANCE_H

#include "foundation/RNBasics.h"
#include "geometry/R3Box.h"
#include "geometry/R3Halfspace.h"
#include "geometry/R3Line.h"
#include "geometry/R3Plane.h"
#include "geometry/R3Point.h"
#include "geometry/R3Ray.h"
#include "geometry/R3Shape.h"
#include "geometry/R3Span.h"
#include "geometry/R3Sphere.h"
#include "geometry/R3Vector.h"

// R3Distance(point, point) is in R3Point.h.
inline double R3SquaredDistance(const R3Point& a, const R3Point& b) {
  R3Vector d = a - b;
  return d.Dot(d);
}

double R3Distance(const R3Point& point, const R3Line& line);
double R3Distance(const R3Point& point, const R3Ray& ray);
double R3Distance(const R3Point& point, const R3Span& span);
double R3Distance(const R3Point& point, const R3Plane& plane);
double R3Distance(const R3Point& point, const R3Halfspace& halfspace);
// The box-to-point distance; lets a box answer its point distance without
// going round through the shape interface.
double R3Distance(const R3Point& point, const R3Box& box);
double R3Distance(const R3Point& point, const R3Sphere& sphere);
double R3Distance(const R3Point& point, const R3Shape& shape);

// The true distance between the two lines (0 where they meet).
double R3Distance(const R3Line& line1, const R3Line& line2);
// Stops with "Not implemented".
double R3Distance(const R3Line& line, const R3Ray& ray);
// Stops with "Not implemented".
double R3Distance(const R3Line& line, const R3Span& span);
double R3Distance(const R3Line& line, const R3Plane& plane);
double R3Distance(const R3Line& line, const R3Halfspace& halfspace);
// Stops with "Not implemented".
double R3Distance(const R3Line& line, const R3Box& box);
double R3Distance(const R3Line& line, const R3Sphere& sphere);
double R3Distance(const R3Line& line, const R3Shape& shape);

// Stops with "Not implemented".
double R3Distance(const R3Ray& ray1, const R3Ray& ray2);
double R3Distance(const R3Ray& ray, const R3Span& span);
double R3Distance(const R3Ray& ray, const R3Plane& plane);
double R3Distance(const R3Ray& ray, const R3Halfspace& halfspace);
// Stops with "Not implemented".
double R3Distance(const R3Ray& ray, const R3Box& box);
double R3Distance(const R3Ray& ray, const R3Sphere& sphere);
double R3Distance(const R3Ray& ray, const R3Shape& shape);

double R3Distance(const R3Span& span1, const R3Span& span2);
double R3Distance(const R3Span& span, const R3Plane& plane);
double R3Distance(const R3Span& span, const R3Halfspace& halfspace);
// Stops with "Not implemented".
double R3Distance(const R3Span& span, const R3Box& box);
double R3Distance(const R3Span& span, const R3Sphere& sphere);
double R3Distance(const R3Span& span, const R3Shape& shape);

// Nonzero only for parallel planes.
double R3Distance(const R3Plane& plane1, const R3Plane& plane2);
double R3Distance(const R3Plane& plane, const R3Halfspace& halfspace);
double R3Distance(const R3Plane& plane, const R3Box& box);
double R3Distance(const R3Plane& plane, const R3Sphere& sphere);
double R3Distance(const R3Plane& plane, const R3Shape& shape);

double R3Distance(const R3Halfspace& halfspace1, const R3Halfspace& halfspace2);
// Stops with "Not implemented".
double R3Distance(const R3Halfspace& halfspace, const R3Box& box);
double R3Distance(const R3Halfspace& halfspace, const R3Sphere& sphere);
double R3Distance(const R3Halfspace& halfspace, const R3Shape& shape);

double R3Distance(const R3Box& box, const R3Sphere& sphere);
double R3Distance(const R3Box& box, const R3Shape& shape);

double R3Distance(const R3Sphere& sphere1, const R3Sphere& sphere2);
// The shape's distance to the centre minus the radius, not below 0.
double R3Distance(const R3Sphere& sphere, const R3Shape& shape);

double R3Distance(const R3Shape& shape1, const R3Shape& shape2);

// R3SignedDistance(plane, point) is in R3Plane.h. The others give the signed
// distance of the nearest point of the second argument, 0 when it reaches the plane.
double R3SignedDistance(const R3Plane& plane, const R3Line& line);
double R3SignedDistance(const R3Plane& plane, const R3Ray& ray);
double R3SignedDistance(const R3Plane& plane, const R3Span& span);
double R3SignedDistance(const R3Plane& plane1, const R3Plane& plane2);
double R3SignedDistance(const R3Plane& plane, const R3Halfspace& halfspace);
double R3SignedDistance(const R3Plane& plane, const R3Box& box);
double R3SignedDistance(const R3Plane& plane, const R3Sphere& sphere);
double R3SignedDistance(const R3Plane& plane, const R3Shape& shape);

// Directions are compared as stored: parallel means equal or opposite coordinate
// by coordinate within RN_EPSILON, so (1, 0, 0) and (2, 0, 0) are not parallel.
// A direction is parallel to a plane when it is perpendicular to the normal.
int R3Parallel(const R3Vector& vector1, const R3Vector& vector2);
int R3Parallel(const R3Vector& vector, const R3Line& line);
int R3Parallel(const R3Vector& vector, const R3Ray& ray);
int R3Parallel(const R3Vector& vector, const R3Span& span);
int R3Parallel(const R3Vector& vector, const R3Plane& plane);
int R3Parallel(const R3Line& line1, const R3Line& line2);
int R3Parallel(const R3Line& line, const R3Ray& ray);
int R3Parallel(const R3Line& line, const R3Span& span);
int R3Parallel(const R3Line& line, const R3Plane& plane);
int R3Parallel(const R3Ray& ray1, const R3Ray& ray2);
int R3Parallel(const R3Ray& ray, const R3Span& span);
int R3Parallel(const R3Ray& ray, const R3Plane& plane);
int R3Parallel(const R3Span& span1, const R3Span& span2);
int R3Parallel(const R3Span& span, const R3Plane& plane);
int R3Parallel(const R3Plane& plane1, const R3Plane& plane2);

// The dot product of the directions within RN_EPSILON of 0; a direction is
// perpendicular to a plane when it is parallel to the normal.
int R3Perpendicular(const R3Vector& vector1, const R3Vector& vector2);
int R3Perpendicular(const R3Vector& vector, const R3Line& line);
int R3Perpendicular(const R3Vector& vector, const R3Ray& ray);
int R3Perpendicular(const R3Vector& vector, const R3Span& span);
int R3Perpendicular(const R3Vector& vector, const R3Plane& plane);
int R3Perpendicular(const R3Line& line1, const R3Line& line2);
int R3Perpendicular(const R3Line& line, const R3Ray& ray);
int R3Perpendicular(const R3Line& line, const R3Span& span);
int R3Perpendicular(const R3Line& line, const R3Plane& plane);
int R3Perpendicular(const R3Ray& ray1, const R3Ray& ray2);
int R3Perpendicular(const R3Ray& ray, const R3Span& span);
int R3Perpendicular(const R3Ray& ray, const R3Plane& plane);
int R3Perpendicular(const R3Span& span1, const R3Span& span2);
int R3Perpendicular(const R3Span& span, const R3Plane& plane);
int R3Perpendicular(const R3Plane& plane1, const R3Plane& plane2);

// Radians; R3InteriorAngle(vector, vector) is in R3Vector.h. The angle to a plane
// is RN_PI_OVER_TWO minus the angle to its normal.
double R3InteriorAngle(const R3Vector& vector, const R3Line& line);
double R3InteriorAngle(const R3Vector& vector, const R3Ray& ray);
double R3InteriorAngle(const R3Vector& vector, const R3Span& span);
double R3InteriorAngle(const R3Vector& vector, const R3Plane& plane);

// The point at parameter c on the segment from point1 at parameter a to point2
// at parameter b; point1 when a and b coincide within RN_EPSILON.
R3Point R3Interpolate(const R3Point& point1, const R3Point& point2, double a, double b, double c);

#endif
