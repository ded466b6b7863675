// Whether one planar primitive encloses another (R2Contains(a, b): a contains b),
// on which side of a line a span lies (R2Splits) and whether two boxes touch
// (R2Abuts). Arguments come in the kind order of R2Distance.h; predicates return 0
// when the relation does not hold and nonzero when it holds. Members whose argument
// is any other shape stop with "Not implemented": the planar shapes carry no
// relations to dispatch to.
#ifndef SIGMESH_PLANAR_R2CONTAIN_H
#define SIGMESH_PLANAR_R2CONTAIN_H

#include "foundation/RNBasics.h"
#include "planar/R2Arc.h"
#include "planar/R2Box.h"
#include "planar/R2Circle.h"
#include "planar/R2Halfspace.h"
#include "planar/R2Line.h"
#include "planar/R2Point.h"
#include "planar/R2Ray.h"
#include "planar/R2Shape.h"
#include "planar/R2Span.h"
#include "planar/R2Vector.h"

// Equal coordinate by coordinate within RN_EPSILON.
int R2Contains(const R2Vector& vector1, const R2Vector& vector2);

// A point contains only a degenerate primitive equal to it within RN_EPSILON.
int R2Contains(const R2Point& point1, const R2Point& point2);
int R2Contains(const R2Point& point, const R2Line& line);
int R2Contains(const R2Point& point, const R2Ray& ray);
int R2Contains(const R2Point& point, const R2Span& span);
int R2Contains(const R2Point& point, const R2Halfspace& halfspace);
int R2Contains(const R2Point& point, const R2Box& box);
int R2Contains(const R2Point& point, const R2Circle& circle);

int R2Contains(const R2Line& line, const R2Point& point);
// The same direction (not the opposite one) and offset, within RN_EPSILON.
int R2Contains(const R2Line& line1, const R2Line& line2);
int R2Contains(const R2Line& line, const R2Ray& ray);
int R2Contains(const R2Line& line, const R2Span& span);
int R2Contains(const R2Line& line, const R2Halfspace& halfspace);
int R2Contains(const R2Line& line, const R2Box& box);
int R2Contains(const R2Line& line, const R2Circle& circle);

// A ray without a direction contains nothing.
int R2Contains(const R2Ray& ray, const R2Point& point);
int R2Contains(const R2Ray& ray, const R2Line& line);
int R2Contains(const R2Ray& ray1, const R2Ray& ray2);
int R2Contains(const R2Ray& ray, const R2Span& span);
int R2Contains(const R2Ray& ray, const R2Halfspace& halfspace);
int R2Contains(const R2Ray& ray, const R2Box& box);
int R2Contains(const R2Ray& ray, const R2Circle& circle);

int R2Contains(const R2Span& span, const R2Point& point);
int R2Contains(const R2Span& span, const R2Line& line);
int R2Contains(const R2Span& span, const R2Ray& ray);
int R2Contains(const R2Span& span1, const R2Span& span2);
int R2Contains(const R2Span& span, const R2Halfspace& halfspace);
int R2Contains(const R2Span& span, const R2Box& box);
int R2Contains(const R2Span& span, const R2Circle& circle);

int R2Contains(const R2Halfspace& halfspace, const R2Point& point);
int R2Contains(const R2Halfspace& halfspace, const R2Line& line);
int R2Contains(const R2Halfspace& halfspace, const R2Ray& ray);
int R2Contains(const R2Halfspace& halfspace, const R2Span& span);
int R2Contains(const R2Halfspace& halfspace1, const R2Halfspace& halfspace2);
int R2Contains(const R2Halfspace& halfspace, const R2Box& box);
int R2Contains(const R2Halfspace& halfspace, const R2Circle& circle);

int R2Contains(const R2Box& box, const R2Point& point);
// Stop with "Not implemented".
int R2Contains(const R2Box& box, const R2Line& line);
int R2Contains(const R2Box& box, const R2Ray& ray);
int R2Contains(const R2Box& box, const R2Halfspace& halfspace);
int R2Contains(const R2Box& box, const R2Span& span);
int R2Contains(const R2Box& box1, const R2Box& box2);
int R2Contains(const R2Box& box, const R2Circle& circle);

// The empty circle contains nothing.
int R2Contains(const R2Circle& circle, const R2Point& point);
// Only a circle whose radius is not finite contains a line, ray or halfspace.
int R2Contains(const R2Circle& circle, const R2Line& line);
int R2Contains(const R2Circle& circle, const R2Ray& ray);
int R2Contains(const R2Circle& circle, const R2Halfspace& halfspace);
int R2Contains(const R2Circle& circle, const R2Span& span);
int R2Contains(const R2Circle& circle, const R2Box& box);
// Strictly inside by more than RN_EPSILON: a circle does not contain itself.
int R2Contains(const R2Circle& circle1, const R2Circle& circle2);

// Stop with "Not implemented".
int R2Contains(const R2Shape& shape, const R2Vector& vector);
int R2Contains(const R2Shape& shape, const R2Point& point);
int R2Contains(const R2Shape& shape, const R2Line& line);
int R2Contains(const R2Shape& shape, const R2Ray& ray);
int R2Contains(const R2Shape& shape, const R2Span& span);
int R2Contains(const R2Shape& shape, const R2Halfspace& halfspace);
int R2Contains(const R2Shape& shape, const R2Box& box);
int R2Contains(const R2Shape& shape, const R2Circle& circle);
int R2Contains(const R2Shape& shape, const R2Arc& arc);
int R2Contains(const R2Shape& shape1, const R2Shape& shape2);
int R2Contains(const R2Vector& vector, const R2Shape& shape);
int R2Contains(const R2Point& point, const R2Shape& shape);
int R2Contains(const R2Line& line, const R2Shape& shape);
int R2Contains(const R2Ray& ray, const R2Shape& shape);
int R2Contains(const R2Span& span, const R2Shape& shape);
int R2Contains(const R2Halfspace& halfspace, const R2Shape& shape);
int R2Contains(const R2Box& box, const R2Shape& shape);
int R2Contains(const R2Circle& circle, const R2Shape& shape);
int R2Contains(const R2Arc& arc, const R2Shape& shape);
// The pairs of two shape kinds that would otherwise be ambiguous.
int R2Contains(const R2Box& box, const R2Arc& arc);
int R2Contains(const R2Circle& circle, const R2Arc& arc);
int R2Contains(const R2Arc& arc, const R2Box& box);
int R2Contains(const R2Arc& arc, const R2Circle& circle);
int R2Contains(const R2Arc& arc1, const R2Arc& arc2);

// Which sides of the line the span reaches: 3 across, 1 below only (an end may lie
// on the line), 2 above only, 0 lying on the line.
int R2Splits(const R2Line& line, const R2Span& span);
// The same code; below and above (when not null) receive the parts on the negative
// and positive side, both oriented like the span, or a copy of the span for the side
// it lies on (both for a span on the line).
int R2Splits(const R2Line& line, const R2Span& span, R2Span* below, R2Span* above);

// The boxes intersect and a side of one lies on the opposite side of the other,
// within RN_EPSILON.
int R2Abuts(const R2Box& box1, const R2Box& box2);

#endif
