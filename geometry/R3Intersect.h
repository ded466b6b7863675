// Whether two primitives meet, and where. Predicates return 0 when they do not
// meet and nonzero when they do; sphere-sphere, plane-sphere and halfspace-sphere
// return 1 when they only touch and -1 when they overlap. Members with outputs
// fill only the outputs whose pointers are not null and return a code for the
// kind of set where they meet, one of the R3_INTERSECT_ values below.
#ifndef SIGMESH_GEOMETRY_R3INTERSECT_H
#define SIGMESH_GEOMETRY_R3INTERSECT_H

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

inline constexpr int R3_INTERSECT_NONE = 0;
inline constexpr int R3_INTERSECT_POINT = 1;
inline constexpr int R3_INTERSECT_LINE = 2;
inline constexpr int R3_INTERSECT_RAY = 3;
// A bounded stretch, also the stretch of a ray or line inside a solid.
inline constexpr int R3_INTERSECT_SPAN = 4;
inline constexpr int R3_INTERSECT_PLANE = 5;

// A point meets what contains it; t receives the point's parameter along the ray
// or span.
int R3Intersects(const R3Point& point1, const R3Point& point2);
int R3Intersects(const R3Point& point, const R3Line& line);
int R3Intersects(const R3Point& point, const R3Ray& ray, double* t = nullptr);
int R3Intersects(const R3Point& point, const R3Span& span, double* t = nullptr);
int R3Intersects(const R3Point& point, const R3Plane& plane);
int R3Intersects(const R3Point& point, const R3Halfspace& halfspace);
int R3Intersects(const R3Point& point, const R3Box& box);
int R3Intersects(const R3Point& point, const R3Sphere& sphere);
int R3Intersects(const R3Point& point, const R3Shape& shape);

// 1 where they cross (hit = the crossing), 2 for the same line, 0 otherwise.
int R3Intersects(const R3Line& line1, const R3Line& line2, R3Point* hit = nullptr);
// 1 at a crossing at or after the ray's start (t along the ray), 3 when the ray
// lies on the line, 0 otherwise.
int R3Intersects(const R3Line& line, const R3Ray& ray, R3Point* hit = nullptr, double* t = nullptr);
// As for a ray, the crossing also within the span's length; 4 when the span
// lies on the line.
int R3Intersects(const R3Line& line, const R3Span& span, R3Point* hit = nullptr,
                 double* t = nullptr);
// 1 at the crossing, 2 when the line lies in the plane, 0 when parallel off it.
int R3Intersects(const R3Line& line, const R3Plane& plane, R3Point* hit = nullptr);
// 3 with the part of the line inside the halfspace; 2 when the line lies inside
// parallel to the boundary, 0 when it lies outside.
int R3Intersects(const R3Line& line, const R3Halfspace& halfspace, R3Ray* ray = nullptr);
// 4 with the first boundary point along the line (or the line's point when the
// box holds it); 0 when they miss.
int R3Intersects(const R3Line& line, const R3Box& box, R3Point* hit = nullptr);
// 4 with the first crossing along the line (or the line's point when the sphere
// holds it), 1 when the line touches the sphere, 0 when they miss.
int R3Intersects(const R3Line& line, const R3Sphere& sphere, R3Point* hit = nullptr);
int R3Intersects(const R3Line& line, const R3Shape& shape);

// Rays and spans meeting each other: 1 at a single crossing that lies on both
// (t1 and t2 along the first and second argument); 3 or 4 when collinear pieces
// overlap in a ray or a span (hit = its start along the first argument).
int R3Intersects(const R3Ray& ray1, const R3Ray& ray2, R3Point* hit = nullptr, double* t1 = nullptr,
                 double* t2 = nullptr);
int R3Intersects(const R3Ray& ray, const R3Span& span, R3Point* hit = nullptr, double* t1 = nullptr,
                 double* t2 = nullptr);
// 1 where a ray travelling against the normal meets the plane (it is hit only from
// its positive side), 3 when the ray lies in the plane.
int R3Intersects(const R3Ray& ray, const R3Plane& plane, R3Point* hit = nullptr,
                 double* t = nullptr);
// 3 when the ray from inside heads deeper in; 4 when it starts inside and
// heads out; 3 at the entry point when it starts outside and heads in; 0 otherwise.
int R3Intersects(const R3Ray& ray, const R3Halfspace& halfspace, R3Point* hit = nullptr,
                 double* t = nullptr);
// 4 with the entry point, the outward face normal against the ray and t; a start
// inside gives the start, the ray's direction and t = 0.
int R3Intersects(const R3Ray& ray, const R3Box& box, R3Point* hit = nullptr,
                 R3Vector* normal = nullptr, double* t = nullptr);
// 4 with the entry point, the outward normal and t; 1 for a grazing ray; a start
// inside gives the start, the ray's direction and t = 0.
int R3Intersects(const R3Ray& ray, const R3Sphere& sphere, R3Point* hit = nullptr,
                 R3Vector* normal = nullptr, double* t = nullptr);
// 1 where the ray crosses the disc (normal = the circle's), 4 when it lies in the
// circle's plane.
int R3Intersects(const R3Ray& ray, const R3Circle& circle, R3Point* hit = nullptr,
                 R3Vector* normal = nullptr, double* t = nullptr);
int R3Intersects(const R3Ray& ray, const R3Shape& shape, R3Point* hit = nullptr,
                 R3Vector* normal = nullptr, double* t = nullptr);

int R3Intersects(const R3Span& span1, const R3Span& span2, R3Point* hit = nullptr,
                 double* t1 = nullptr, double* t2 = nullptr);
// 1 at the crossing (t along the span), 4 when the span lies in the plane.
int R3Intersects(const R3Span& span, const R3Plane& plane, R3Point* hit = nullptr,
                 double* t = nullptr);
// 4 with the first point of the span inside the halfspace; 0 when none is.
int R3Intersects(const R3Span& span, const R3Halfspace& halfspace, R3Point* hit = nullptr,
                 double* t = nullptr);
// The shape's ray answer for the span taken as a ray, cut to the span's length.
int R3Intersects(const R3Span& span, const R3Shape& shape, R3Point* hit = nullptr,
                 double* t = nullptr);

// 2 with the line where the planes meet, 5 for the same plane, 0 for parallel
// planes apart.
int R3Intersects(const R3Plane& plane1, const R3Plane& plane2, R3Line* line = nullptr);
// 1 with the common point; 5 when all three are the same plane; 0 otherwise.
int R3Intersects(const R3Plane& plane1, const R3Plane& plane2, const R3Plane& plane3,
                 R3Point* hit = nullptr);
int R3Intersects(const R3Plane& plane, const R3Halfspace& halfspace);
int R3Intersects(const R3Plane& plane, const R3Box& box);
int R3Intersects(const R3Plane& plane, const R3Sphere& sphere);
int R3Intersects(const R3Plane& plane, const R3Shape& shape);

int R3Intersects(const R3Halfspace& halfspace1, const R3Halfspace& halfspace2);
int R3Intersects(const R3Halfspace& halfspace, const R3Box& box);
int R3Intersects(const R3Halfspace& halfspace, const R3Sphere& sphere);
// The disc reaches r |n_h x n_c| along the halfspace's normal from its centre.
int R3Intersects(const R3Halfspace& halfspace, const R3Circle& circle);
int R3Intersects(const R3Halfspace& halfspace, const R3Shape& shape);

// overlap receives the common box when they meet.
int R3Intersects(const R3Box& box1, const R3Box& box2, R3Box* overlap = nullptr);
int R3Intersects(const R3Box& box, const R3Sphere& sphere);
int R3Intersects(const R3Box& box, const R3Shape& shape);

int R3Intersects(const R3Sphere& sphere1, const R3Sphere& sphere2);
int R3Intersects(const R3Sphere& sphere, const R3Shape& shape);

int R3Intersects(const R3Shape& shape1, const R3Shape& shape2);

#endif
