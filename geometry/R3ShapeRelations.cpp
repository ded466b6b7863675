// The relation operations of the solids. Each answers through the free relation
// function of the same name, arguments in kind order; Inside(x) is "x contains
// this". A span is met through the span-shape member, which asks for the
// intersection of the span's ray and trims it to the span.

#include "geometry/R3Box.h"
#include "geometry/R3Contain.h"
#include "geometry/R3Distance.h"
#include "geometry/R3Halfspace.h"
#include "geometry/R3Intersect.h"
#include "geometry/R3Line.h"
#include "geometry/R3Plane.h"
#include "geometry/R3Ray.h"
#include "geometry/R3Span.h"
#include "geometry/R3Sphere.h"

// In these distance calls the lower kind goes first: point, line, ray, span, plane, halfspace,
// box, sphere, then the general shape. Here the box is the second argument because a point comes
// before it.
double R3Box::Distance(const R3Point& point) const { return R3Distance(point, *this); }
double R3Box::Distance(const R3Line& line) const { return R3Distance(line, *this); }
double R3Box::Distance(const R3Ray& ray) const { return R3Distance(ray, *this); }
// The span keeps its own type here, with no cast to R3Shape as in Intersects(span), so the
// overload is chosen for a span and a box.
double R3Box::Distance(const R3Span& span) const { return R3Distance(span, *this); }
double R3Box::Distance(const R3Plane& plane) const { return R3Distance(plane, *this); }
double R3Box::Distance(const R3Halfspace& halfspace) const { return R3Distance(halfspace, *this); }
// The box moves to the front because a sphere comes after it in kind order.
// R3Sphere::Distance(box) makes the same call, so the two members cannot disagree about one pair.
double R3Box::Distance(const R3Sphere& sphere) const { return R3Distance(*this, sphere); }
// The overload is picked by the static type of the argument. A box held through an R3Shape
// reference therefore arrives here, not in a form for a more specific kind.
double R3Box::Distance(const R3Shape& shape) const { return R3Distance(*this, shape); }
double R3Box::SignedDistance(const R3Plane& plane) const { return R3SignedDistance(plane, *this); }

// The first argument of R3Contains is the container, so kind order plays no part here and *this
// leads in the whole group.
int R3Box::Contains(const R3Point& point) const { return R3Contains(*this, point); }
int R3Box::Contains(const R3Line& line) const { return R3Contains(*this, line); }
int R3Box::Contains(const R3Ray& ray) const { return R3Contains(*this, ray); }
int R3Box::Contains(const R3Span& span) const { return R3Contains(*this, span); }
int R3Box::Contains(const R3Plane& plane) const { return R3Contains(*this, plane); }
int R3Box::Contains(const R3Halfspace& halfspace) const { return R3Contains(*this, halfspace); }
// Box against box is the pair where swapped arguments still compile: this form asks whether *this
// holds the argument, and Inside(box) asks the reverse through the same overload.
int R3Box::Contains(const R3Box& box) const { return R3Contains(*this, box); }
int R3Box::Contains(const R3Sphere& sphere) const { return R3Contains(*this, sphere); }
int R3Box::Contains(const R3Shape& shape) const { return R3Contains(*this, shape); }

// The argument becomes the container and *this the contained shape, so box.Inside(sphere) makes
// the same call as sphere.Contains(box).
int R3Box::Inside(const R3Point& point) const { return R3Contains(point, *this); }
int R3Box::Inside(const R3Line& line) const { return R3Contains(line, *this); }
int R3Box::Inside(const R3Ray& ray) const { return R3Contains(ray, *this); }
int R3Box::Inside(const R3Span& span) const { return R3Contains(span, *this); }
int R3Box::Inside(const R3Plane& plane) const { return R3Contains(plane, *this); }
int R3Box::Inside(const R3Halfspace& halfspace) const { return R3Contains(halfspace, *this); }
int R3Box::Inside(const R3Box& box) const { return R3Contains(box, *this); }
int R3Box::Inside(const R3Sphere& sphere) const { return R3Contains(sphere, *this); }
// Only the container is passed as a general shape; *this keeps its static type R3Box, which takes
// part in choosing the overload.
int R3Box::Inside(const R3Shape& shape) const { return R3Contains(shape, *this); }

// Meeting is symmetric, so kind order applies again as in the distance group, with *this second up
// to the halfspace and first from the box on.
int R3Box::Intersects(const R3Point& point) const { return R3Intersects(point, *this); }
int R3Box::Intersects(const R3Line& line) const { return R3Intersects(line, *this); }
int R3Box::Intersects(const R3Ray& ray, R3Point* hit_point, R3Vector* hit_normal,
                      double* hit_t) const {
  // The three pointers go through untested and may be null, since the base declaration defaults
  // them to null. The intersection code is returned unchanged.
  return R3Intersects(ray, *this, hit_point, hit_normal, hit_t);
}
int R3Box::Intersects(const R3Span& span) const {
  // The cast selects the span-shape overload instead of one for the concrete box. It binds a
  // reference and copies nothing, so virtual calls made on that shape still reach the overrides of
  // R3Box.
  return R3Intersects(span, static_cast<const R3Shape&>(*this));
}
int R3Box::Intersects(const R3Plane& plane) const { return R3Intersects(plane, *this); }
int R3Box::Intersects(const R3Halfspace& halfspace) const { return R3Intersects(halfspace, *this); }
// Both arguments have the same kind, so kind order does not decide here; *this is simply passed
// first.
int R3Box::Intersects(const R3Box& box) const { return R3Intersects(*this, box); }
int R3Box::Intersects(const R3Sphere& sphere) const { return R3Intersects(*this, sphere); }
int R3Box::Intersects(const R3Shape& shape) const { return R3Intersects(*this, shape); }

// A sphere is the last of the primitive kinds, so *this is the second argument in this group
// except against another sphere or a general shape.
double R3Sphere::Distance(const R3Point& point) const { return R3Distance(point, *this); }
double R3Sphere::Distance(const R3Line& line) const { return R3Distance(line, *this); }
double R3Sphere::Distance(const R3Ray& ray) const { return R3Distance(ray, *this); }
double R3Sphere::Distance(const R3Span& span) const { return R3Distance(span, *this); }
double R3Sphere::Distance(const R3Plane& plane) const { return R3Distance(plane, *this); }
double R3Sphere::Distance(const R3Halfspace& halfspace) const {
  return R3Distance(halfspace, *this);
}
// The arguments are swapped compared with R3Box::Distance(sphere), which makes both members end in
// the one box-sphere function.
double R3Sphere::Distance(const R3Box& box) const { return R3Distance(box, *this); }
double R3Sphere::Distance(const R3Sphere& sphere) const { return R3Distance(*this, sphere); }
double R3Sphere::Distance(const R3Shape& shape) const { return R3Distance(*this, shape); }
double R3Sphere::SignedDistance(const R3Plane& plane) const {
  // The plane leads here as well, matching the box form and the calls in R3Span::Clip().
  return R3SignedDistance(plane, *this);
}

// The container leads, as in the box group; reordering these calls by kind would turn each
// question round.
int R3Sphere::Contains(const R3Point& point) const { return R3Contains(*this, point); }
int R3Sphere::Contains(const R3Line& line) const { return R3Contains(*this, line); }
int R3Sphere::Contains(const R3Ray& ray) const { return R3Contains(*this, ray); }
int R3Sphere::Contains(const R3Span& span) const { return R3Contains(*this, span); }
int R3Sphere::Contains(const R3Plane& plane) const { return R3Contains(*this, plane); }
int R3Sphere::Contains(const R3Halfspace& halfspace) const { return R3Contains(*this, halfspace); }
int R3Sphere::Contains(const R3Box& box) const { return R3Contains(*this, box); }
// With a common centre, a sphere of radius 3 asked about one of radius 1 passes (3, 1), the larger
// as container. Asking the small one Inside(large) gives the same (3, 1) order.
int R3Sphere::Contains(const R3Sphere& sphere) const { return R3Contains(*this, sphere); }
int R3Sphere::Contains(const R3Shape& shape) const { return R3Contains(*this, shape); }

// Each call is the matching Contains() call with its arguments exchanged, so the two groups have
// to be kept in step when a kind is added.
int R3Sphere::Inside(const R3Point& point) const { return R3Contains(point, *this); }
int R3Sphere::Inside(const R3Line& line) const { return R3Contains(line, *this); }
int R3Sphere::Inside(const R3Ray& ray) const { return R3Contains(ray, *this); }
int R3Sphere::Inside(const R3Span& span) const { return R3Contains(span, *this); }
int R3Sphere::Inside(const R3Plane& plane) const { return R3Contains(plane, *this); }
int R3Sphere::Inside(const R3Halfspace& halfspace) const { return R3Contains(halfspace, *this); }
int R3Sphere::Inside(const R3Box& box) const { return R3Contains(box, *this); }
int R3Sphere::Inside(const R3Sphere& sphere) const { return R3Contains(sphere, *this); }
int R3Sphere::Inside(const R3Shape& shape) const { return R3Contains(shape, *this); }

int R3Sphere::Intersects(const R3Point& point) const { return R3Intersects(point, *this); }
int R3Sphere::Intersects(const R3Line& line) const { return R3Intersects(line, *this); }
int R3Sphere::Intersects(const R3Ray& ray, R3Point* hit_point, R3Vector* hit_normal,
                         double* hit_t) const {
  // The definition does not repeat the null defaults of the declaration; a caller that names only
  // the ray arrives here with three null pointers.
  return R3Intersects(ray, *this, hit_point, hit_normal, hit_t);
}
int R3Sphere::Intersects(const R3Span& span) const {
  // As for the box, the cast forces the span-shape overload while the object behind the reference
  // stays an R3Sphere for virtual calls.
  return R3Intersects(span, static_cast<const R3Shape&>(*this));
}
int R3Sphere::Intersects(const R3Plane& plane) const { return R3Intersects(plane, *this); }
int R3Sphere::Intersects(const R3Halfspace& halfspace) const {
  return R3Intersects(halfspace, *this);
}
// The box goes first, the same call that R3Box::Intersects(sphere) makes.
int R3Sphere::Intersects(const R3Box& box) const { return R3Intersects(box, *this); }
int R3Sphere::Intersects(const R3Sphere& sphere) const { return R3Intersects(*this, sphere); }
int R3Sphere::Intersects(const R3Shape& shape) const { return R3Intersects(*this, shape); }
