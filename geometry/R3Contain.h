// Containment between the primitive kinds: R3Contains(a, b) is nonzero when a
// contains b, within RN_EPSILON. Kinds that can never contain the other answer 0;
// members with a shape argument ask the shape (Contains or Inside).
#ifndef SIGMESH_GEOMETRY_R3CONTAIN_H
#define SIGMESH_GEOMETRY_R3CONTAIN_H

#include "foundation/RNBasics.h"
#include "geometry/R3Box.h"
#include "geometry/R3Circle.h"
#include "geometry/R3Halfspace.h"
#include "geometry/R3Line.h"
#include "geometry/R3Plane.h"
#include "geometry/R3Point.h"
#include "geometry/R3Ray.h"
#include "geometry/R3Shape.h"
#include "geometry/R3Span.h"
#include "geometry/R3Sphere.h"
#include "geometry/R3Vector.h"

// Equal coordinate by coordinate within RN_EPSILON.
int R3Contains(const R3Vector& vector1, const R3Vector& vector2);
int R3Contains(const R3Point& point1, const R3Point& point2);

// A point contains only what collapses onto it.
int R3Contains(const R3Point& point, const R3Line& line);
int R3Contains(const R3Point& point, const R3Ray& ray);
int R3Contains(const R3Point& point, const R3Span& span);
int R3Contains(const R3Point& point, const R3Plane& plane);
int R3Contains(const R3Point& point, const R3Halfspace& halfspace);
int R3Contains(const R3Point& point, const R3Box& box);
int R3Contains(const R3Point& point, const R3Sphere& sphere);
int R3Contains(const R3Point& point, const R3Shape& shape);

int R3Contains(const R3Line& line, const R3Point& point);
// Same direction (opposite does not count) and the point on the line.
int R3Contains(const R3Line& line1, const R3Line& line2);
int R3Contains(const R3Line& line, const R3Ray& ray);
int R3Contains(const R3Line& line, const R3Span& span);
int R3Contains(const R3Line& line, const R3Plane& plane);
int R3Contains(const R3Line& line, const R3Halfspace& halfspace);
int R3Contains(const R3Line& line, const R3Box& box);
int R3Contains(const R3Line& line, const R3Sphere& sphere);
int R3Contains(const R3Line& line, const R3Shape& shape);

// A ray with an all-zero direction contains nothing.
int R3Contains(const R3Ray& ray, const R3Point& point);
int R3Contains(const R3Ray& ray, const R3Line& line);
int R3Contains(const R3Ray& ray1, const R3Ray& ray2);
int R3Contains(const R3Ray& ray, const R3Span& span);
int R3Contains(const R3Ray& ray, const R3Plane& plane);
int R3Contains(const R3Ray& ray, const R3Halfspace& halfspace);
int R3Contains(const R3Ray& ray, const R3Box& box);
int R3Contains(const R3Ray& ray, const R3Sphere& sphere);
int R3Contains(const R3Ray& ray, const R3Shape& shape);

int R3Contains(const R3Span& span, const R3Point& point);
int R3Contains(const R3Span& span, const R3Line& line);
int R3Contains(const R3Span& span, const R3Ray& ray);
int R3Contains(const R3Span& span1, const R3Span& span2);
int R3Contains(const R3Span& span, const R3Plane& plane);
int R3Contains(const R3Span& span, const R3Halfspace& halfspace);
int R3Contains(const R3Span& span, const R3Box& box);
int R3Contains(const R3Span& span, const R3Sphere& sphere);
int R3Contains(const R3Span& span, const R3Shape& shape);

int R3Contains(const R3Plane& plane, const R3Point& point);
int R3Contains(const R3Plane& plane, const R3Line& line);
int R3Contains(const R3Plane& plane, const R3Ray& ray);
int R3Contains(const R3Plane& plane, const R3Span& span);
// Normals and offsets equal within RN_EPSILON.
int R3Contains(const R3Plane& plane1, const R3Plane& plane2);
int R3Contains(const R3Plane& plane, const R3Halfspace& halfspace);
int R3Contains(const R3Plane& plane, const R3Box& box);
int R3Contains(const R3Plane& plane, const R3Sphere& sphere);
int R3Contains(const R3Plane& plane, const R3Shape& shape);

int R3Contains(const R3Halfspace& halfspace, const R3Point& point);
int R3Contains(const R3Halfspace& halfspace, const R3Line& line);
int R3Contains(const R3Halfspace& halfspace, const R3Ray& ray);
int R3Contains(const R3Halfspace& halfspace, const R3Span& span);
int R3Contains(const R3Halfspace& halfspace, const R3Plane& plane);
int R3Contains(const R3Halfspace& halfspace1, const R3Halfspace& halfspace2);
int R3Contains(const R3Halfspace& halfspace, const R3Box& box);
int R3Contains(const R3Halfspace& halfspace, const R3Sphere& sphere);
// The disc reaches r |n_h x n_c| along the halfspace's normal from its centre.
int R3Contains(const R3Halfspace& halfspace, const R3Circle& circle);
int R3Contains(const R3Halfspace& halfspace, const R3Shape& shape);

int R3Contains(const R3Box& box, const R3Point& point);
// 0 for a finite box; any other box stops with "Not Implemented".
int R3Contains(const R3Box& box, const R3Line& line);
int R3Contains(const R3Box& box, const R3Ray& ray);
int R3Contains(const R3Box& box, const R3Plane& plane);
int R3Contains(const R3Box& box, const R3Halfspace& halfspace);
int R3Contains(const R3Box& box, const R3Span& span);
int R3Contains(const R3Box& box1, const R3Box& box2);
int R3Contains(const R3Box& box, const R3Sphere& sphere);
int R3Contains(const R3Box& box, const R3Shape& shape);

// An empty sphere (negative radius) contains no point.
int R3Contains(const R3Sphere& sphere, const R3Point& point);
// Only a sphere of radius RN_INFINITY or more holds an unbounded primitive.
int R3Contains(const R3Sphere& sphere, const R3Line& line);
int R3Contains(const R3Sphere& sphere, const R3Ray& ray);
int R3Contains(const R3Sphere& sphere, const R3Span& span);
int R3Contains(const R3Sphere& sphere, const R3Plane& plane);
int R3Contains(const R3Sphere& sphere, const R3Halfspace& halfspace);
int R3Contains(const R3Sphere& sphere, const R3Box& box);
// Strictly inside by more than RN_EPSILON.
int R3Contains(const R3Sphere& sphere1, const R3Sphere& sphere2);
int R3Contains(const R3Sphere& sphere, const R3Shape& shape);

int R3Contains(const R3Shape& shape, const R3Point& point);
int R3Contains(const R3Shape& shape, const R3Line& line);
int R3Contains(const R3Shape& shape, const R3Ray& ray);
int R3Contains(const R3Shape& shape, const R3Span& span);
int R3Contains(const R3Shape& shape, const R3Plane& plane);
int R3Contains(const R3Shape& shape, const R3Halfspace& halfspace);
int R3Contains(const R3Shape& shape, const R3Box& box);
int R3Contains(const R3Shape& shape, const R3Sphere& sphere);
int R3Contains(const R3Shape& shape1, const R3Shape& shape2);

// Bit 0 when an end lies below the plane, bit 1 when one lies above: 3 crosses,
// 0 lies in the plane.
int R3Splits(const R3Plane& plane, const R3Span& span);
// 3: cut at the crossing into below (negative side) and above, both oriented like
// the span; 1: wholly on the negative side, copied to below; 2: otherwise, copied
// to above. Null outputs are skipped.
int R3Splits(const R3Plane& plane, const R3Span& span, R3Span* below, R3Span* above);

// The boxes intersect and a face of one lies on the opposite face of the other.
int R3Abuts(const R3Box& box1, const R3Box& box2);

#endif
