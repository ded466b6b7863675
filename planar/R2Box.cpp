/*
 * Carries out the larger operations of an axis-aligned box stored as a minimum and a maximum
 * corner. Growing, shrinking and moving edit those corners in place, and emptiness is no separate
 * flag but an axis whose minimum exceeds its maximum. NDimensions, IsFinite, Transform and the
 * union with a box therefore ask IsEmpty before using the corners, while Intersect can itself
 * leave them inverted.
 */
#include "planar/R2Box.h"

#include "planar/R2Circle.h"
#include "planar/R2Transformation.h"

const R2Box R2zero_box(0.0, 0.0, 0.0, 0.0);
const R2Box R2unit_box(-1.0, -1.0, 1.0, 1.0);
// The start-up infinity: the boxes keep it when the tolerances are changed later.
const R2Box R2infinite_box(-RN_INITIAL_INFINITY, -RN_INITIAL_INFINITY, RN_INITIAL_INFINITY,
                           RN_INITIAL_INFINITY);
const R2Box R2null_box(RN_INITIAL_INFINITY, RN_INITIAL_INFINITY, -RN_INITIAL_INFINITY,
                       -RN_INITIAL_INFINITY);

R2Box::~R2Box() = default;

int R2Box::NDimensions() const {
  if (IsEmpty()) return -1;
  return (minpt.X() < maxpt.X() ? 1 : 0) + (minpt.Y() < maxpt.Y() ? 1 : 0);
}

R2Point R2Box::Corner(int quadrant) const {
  if (quadrant < 0 || quadrant > 3) RNAbort("Invalid quadrant for box corner");
  // The masks give 2 or 0 for x and 1 or 0 for y, which is enough because the two-sided Corner
  // tests for nonzero: quadrant 2 is (xmax, ymin).
  return Corner(quadrant & 2, quadrant & 1);
}

R2Box R2Box::Quadrant(int xside, int yside) const {
  R2Point c = Centroid();
  R2Point lo = minpt, hi = maxpt;
  const int sides[2] = {xside, yside};
  for (int axis = 0; axis < 2; axis++) {
    // Compared with 1 exactly, so a masked bit worth 2 would pick the lower half. For the box
    // (0,0)-(4,2), sides 1 and 0 give (2,0)-(4,1).
    if (sides[axis] == 1) {
      lo[axis] = c[axis];
    } else {
      hi[axis] = c[axis];
    }
  }
  return R2Box(lo, hi);
}

R2Point R2Box::ClosestPoint(const R2Point& p) const {
  R2Point q = p;
  for (int axis = 0; axis < 2; axis++) {
    if (q[axis] < minpt[axis])
      q[axis] = minpt[axis];
    else if (q[axis] > maxpt[axis])
      q[axis] = maxpt[axis];
  }
  return q;
}

bool R2Box::IsFinite() const {
  if (IsEmpty()) return true;
  return minpt.IsFinite() && maxpt.IsFinite();
}

void R2Box::Draw(RNFlags) const {}

bool R2Box::IsPoint() const { return minpt == maxpt; }

bool R2Box::IsLinear() const { return NDimensions() <= 1; }

bool R2Box::IsConvex() const { return true; }

double R2Box::Area() const { return XLength() * YLength(); }

const R2Shape& R2Box::BShape() const { return *this; }

R2Box R2Box::BBox() const { return *this; }

R2Circle R2Box::BCircle() const { return R2Circle(Centroid(), 0.5 * DiagonalLength()); }

void R2Box::Empty() { *this = R2null_box; }

void R2Box::Translate(const R2Vector& v) {
  minpt += v;
  maxpt += v;
}

void R2Box::Union(const R2Point& p) {
  for (int axis = 0; axis < 2; axis++) {
    // Two independent tests, not an else-if: the first point added to R2null_box must replace both
    // bounds, so that (3,4) becomes minimum and maximum at once.
    if (p[axis] < minpt[axis]) minpt[axis] = p[axis];
    if (p[axis] > maxpt[axis]) maxpt[axis] = p[axis];
  }
}

void R2Box::Union(const R2Box& box) {
  // An empty box's inverted corners would otherwise stretch this one.
  if (box.IsEmpty()) return;
  Union(box.minpt);
  Union(box.maxpt);
}

void R2Box::Union(const R2Circle& circle) {
  if (circle.IsEmpty()) return;
  Union(circle.BBox());
}

void R2Box::Intersect(const R2Box& box) {
  for (int axis = 0; axis < 2; axis++) {
    // Disjoint extents end up inverted, which is what marks the result empty: [0,1] with [2,3]
    // leaves minimum 2 and maximum 1.
    if (box.minpt[axis] > minpt[axis]) minpt[axis] = box.minpt[axis];
    if (box.maxpt[axis] < maxpt[axis]) maxpt[axis] = box.maxpt[axis];
  }
}

void R2Box::Transform(const R2Transformation& transformation) {
  if (IsEmpty()) return;
  // Grown from the first corner rather than from R2null_box, whose bound of 1e6
  // would clip corners that lie farther out.
  R2Point first = Corner(0);
  transformation.Apply(first);
  R2Box box(first, first);
  for (int quadrant = 1; quadrant < 4; quadrant++) {
    // Corner reads this box, so the result grows in a separate one until the last corner is
    // mapped. Repeated rotations enlarge it: the unit box turned by 45 degrees reaches 1.414, and
    // turned back reaches 2.
    R2Point corner = Corner(quadrant);
    transformation.Apply(corner);
    box.Union(corner);
  }
  *this = box;
}
