// Whether two planar primitives meet, and where. Predicates return 0 when they do
// not meet and nonzero when they do; the circle, halfspace-circle, halfspace-box,
// halfspace-halfspace and box-box members return 1 when they only touch and -1 when
// they overlap. Members with outputs fill only the outputs whose pointers are not
// null and return a code for the kind of set where they meet, one of the
// R2_INTERSECT_ values below.
#ifndef SIGMESH_PLANAR_R2INTERSECT_H
#define SIGMESH_PLANAR_R2INTERSECT_H

#include "foundation/RNBasics.h"
#include "planar/R2Box.h"
#include "planar/R2Circle.h"
#include "planar/R2Halfspace.h"
#include "planar/R2Line.h"
#include "planar/R2Point.h"
#include "planar/R2Ray.h"
#include "planar/R2Span.h"
#include "planar/R2Vector.h"

inline constexpr int R2_INTERSECT_NONE = 0;
inline constexpr int R2_INTERSECT_POINT = 1;
inline constexpr int R2_INTERSECT_LINE = 2;
// The whole ray lies on the line, or two rays overlap in a ray.
inline constexpr int R2_INTERSECT_RAY = 3;
// A bounded stretch, also the stretch of a ray inside a solid.
inline constexpr int R2_INTERSECT_SPAN = 4;

// A point meets what contains it; t receives the point's parameter along the ray
// or span.
int R2Intersects(const R2Point& point1, const R2Point& point2);
int R2Intersects(const R2Point& point, const R2Line& line);
int R2Intersects(const R2Point& point, const R2Ray& ray, double* t = nullptr);
int R2Intersects(const R2Point& point, const R2Span& span, double* t = nullptr);
int R2Intersects(const R2Point& point, const R2Halfspace& halfspace);
int R2Intersects(const R2Point& point, const R2Box& box);
int R2Intersects(const R2Point& point, const R2Circle& circle);

// 1 where they cross (hit = the crossing), 2 for the same line, 0 for parallel
// lines apart.
int R2Intersects(const R2Line& line1, const R2Line& line2, R2Point* hit = nullptr);
// 1 at a crossing at or after the start (t along the ray), 3 when the ray lies on
// the line, 0 otherwise.
int R2Intersects(const R2Line& line, const R2Ray& ray, R2Point* hit = nullptr, double* t = nullptr);
// As for a ray, the crossing also within the span's length; 4 when the span lies on
// the line.
int R2Intersects(const R2Line& line, const R2Span& span, R2Point* hit = nullptr,
                 double* t = nullptr);
// Stop with "Not implemented".
int R2Intersects(const R2Line& line, const R2Halfspace& halfspace, R2Ray* ray = nullptr);
int R2Intersects(const R2Line& line, const R2Box& box, R2Point* hit = nullptr);
int R2Intersects(const R2Line& line, const R2Circle& circle, R2Point* hit = nullptr);

// Rays and spans meeting each other: 1 at a single point that lies on both (t1 and
// t2 along the first and second argument); for collinear arguments 3 when two rays
// overlap in a ray and 4 when the overlap is a stretch, with hit, t1 and t2 at its
// start along the first argument, or 1 when it is a single point.
int R2Intersects(const R2Ray& ray1, const R2Ray& ray2, R2Point* hit = nullptr, double* t1 = nullptr,
                 double* t2 = nullptr);
int R2Intersects(const R2Ray& ray, const R2Span& span, R2Point* hit = nullptr, double* t1 = nullptr,
                 double* t2 = nullptr);
// Stops with "Not implemented".
int R2Intersects(const R2Ray& ray, const R2Halfspace& halfspace, R2Point* hit = nullptr,
                 double* t = nullptr);
// 4 with the entry point, the outward side normal against the ray and t; a start
// inside gives the start, the ray's direction and t = 0.
int R2Intersects(const R2Ray& ray, const R2Box& box, R2Point* hit = nullptr,
                 R2Vector* normal = nullptr, double* t = nullptr);
// 4 with the entry point, the outward normal and t; 1 for a grazing ray; a start
// inside gives the start, the ray's direction and t = 0. The empty circle is never
// met.
int R2Intersects(const R2Ray& ray, const R2Circle& circle, R2Point* hit = nullptr,
                 R2Vector* normal = nullptr, double* t = nullptr);

int R2Intersects(const R2Span& span1, const R2Span& span2, R2Point* hit = nullptr,
                 double* t1 = nullptr, double* t2 = nullptr);
// Stops with "Not implemented".
int R2Intersects(const R2Span& span, const R2Halfspace& halfspace, R2Point* hit = nullptr,
                 double* t = nullptr);
// The ray answers for the span taken as a ray, cut to the span's length.
int R2Intersects(const R2Span& span, const R2Box& box, R2Point* hit = nullptr, double* t = nullptr);
int R2Intersects(const R2Span& span, const R2Circle& circle, R2Point* hit = nullptr,
                 double* t = nullptr);

// -1 unless the normals are opposite; then 1 when they overlap or touch, else 0.
int R2Intersects(const R2Halfspace& halfspace1, const R2Halfspace& halfspace2);
// -1 when the box reaches into the halfspace; the empty box meets nothing.
int R2Intersects(const R2Halfspace& halfspace, const R2Box& box);
int R2Intersects(const R2Halfspace& halfspace, const R2Circle& circle);

// -1 when they meet; overlap receives the common box.
int R2Intersects(const R2Box& box1, const R2Box& box2, R2Box* overlap = nullptr);
int R2Intersects(const R2Box& box, const R2Circle& circle);

int R2Intersects(const R2Circle& circle1, const R2Circle& circle2);

#endif
