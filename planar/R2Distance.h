// Distances, signed distances from lines, parallelism and angles between the planar
// primitives. Arguments come in the fixed kind order vector, point, line, ray, span,
// halfspace, box, circle, arc. A distance within RN_EPSILON of zero is returned as
// 0; a signed distance is positive on the side the line's normal points to. Metric
// results assume lines with a unit normal, as lines built from points have.
#ifndef SIGMESH_PLANAR_R2DISTANCE_H
#define SIGMESH_PLANAR_R2DISTANCE_H

#include "foundation/RNBasics.h"
#include "planar/R2Arc.h"
#include "planar/R2Box.h"
#include "planar/R2Circle.h"
#include "planar/R2Halfspace.h"
#include "planar/R2Line.h"
#include "planar/R2Point.h"
#include "planar/R2Ray.h"
#include "planar/R2Span.h"
#include "planar/R2Vector.h"

// R2Distance(point, point) and R2SquaredDistance(point, point) are in R2Point.h.
double R2Distance(const R2Point& point, const R2Line& line);
// A ray without a direction is its start point.
double R2Distance(const R2Point& point, const R2Ray& ray);
// A span of length within RN_EPSILON of 0 is its start point.
double R2Distance(const R2Point& point, const R2Span& span);
double R2Distance(const R2Point& point, const R2Halfspace& halfspace);
double R2Distance(const R2Point& point, const R2Box& box);
double R2Distance(const R2Point& point, const R2Circle& circle);
// To the nearest point of the arc: the circle where the point's direction from the
// centre lies on the arc, else the nearer end point.
double R2Distance(const R2Point& point, const R2Arc& arc);

// Stops with "Not implemented".
double R2Distance(const R2Line& line1, const R2Line& line2);
// Stops with "Not implemented".
double R2Distance(const R2Line& line, const R2Ray& ray);
// 0 when the span reaches the line, else its nearer end's distance.
double R2Distance(const R2Line& line, const R2Span& span);
// Stops with "Not implemented".
double R2Distance(const R2Line& line, const R2Halfspace& halfspace);
// Stops with "Not implemented".
double R2Distance(const R2Line& line, const R2Box& box);
double R2Distance(const R2Line& line, const R2Circle& circle);

// Stops with "Not implemented".
double R2Distance(const R2Ray& ray1, const R2Ray& ray2);
// Stops with "Not implemented".
double R2Distance(const R2Ray& ray, const R2Span& span);
// Stops with "Not implemented".
double R2Distance(const R2Ray& ray, const R2Halfspace& halfspace);
// Stops with "Not implemented".
double R2Distance(const R2Ray& ray, const R2Box& box);
double R2Distance(const R2Ray& ray, const R2Circle& circle);

// Stops with "Not implemented".
double R2Distance(const R2Span& span1, const R2Span& span2);
double R2Distance(const R2Span& span, const R2Halfspace& halfspace);
// Stops with "Not implemented".
double R2Distance(const R2Span& span, const R2Box& box);
double R2Distance(const R2Span& span, const R2Circle& circle);

// Stops with "Not implemented".
double R2Distance(const R2Halfspace& halfspace1, const R2Halfspace& halfspace2);
// Stops with "Not implemented".
double R2Distance(const R2Halfspace& halfspace, const R2Box& box);
double R2Distance(const R2Halfspace& halfspace, const R2Circle& circle);

double R2Distance(const R2Box& box1, const R2Box& box2);
double R2Distance(const R2Box& box, const R2Circle& circle);

double R2Distance(const R2Circle& circle1, const R2Circle& circle2);

// R2SignedDistance(line, point) is in R2Line.h. The others give the signed distance
// of the nearest point of the second argument, 0 when it reaches the line.
// Lines: c1 - c2 for the same direction, c1 + c2 for the opposite one, else 0.
double R2SignedDistance(const R2Line& line1, const R2Line& line2);
// Stops with "Not implemented".
double R2SignedDistance(const R2Line& line, const R2Ray& ray);
double R2SignedDistance(const R2Line& line, const R2Span& span);
// Stops with "Not implemented".
double R2SignedDistance(const R2Line& line, const R2Halfspace& halfspace);
double R2SignedDistance(const R2Line& line, const R2Box& box);
double R2SignedDistance(const R2Line& line, const R2Circle& circle);

// Directions are compared as stored (a vector as given): parallel means equal or
// opposite coordinate by coordinate within RN_EPSILON.
int R2Parallel(const R2Vector& vector1, const R2Vector& vector2);
int R2Parallel(const R2Vector& vector, const R2Line& line);
int R2Parallel(const R2Vector& vector, const R2Ray& ray);
int R2Parallel(const R2Vector& vector, const R2Span& span);
int R2Parallel(const R2Line& line1, const R2Line& line2);
int R2Parallel(const R2Line& line, const R2Ray& ray);
int R2Parallel(const R2Line& line, const R2Span& span);
int R2Parallel(const R2Ray& ray1, const R2Ray& ray2);
int R2Parallel(const R2Ray& ray, const R2Span& span);
int R2Parallel(const R2Span& span1, const R2Span& span2);

// Radians in [0, pi]; R2InteriorAngle(vector, vector) is in R2Vector.h. The angle
// to a line, ray or span is the angle to its direction.
double R2InteriorAngle(const R2Vector& vector, const R2Line& line);
double R2InteriorAngle(const R2Vector& vector, const R2Ray& ray);
double R2InteriorAngle(const R2Vector& vector, const R2Span& span);

#endif
