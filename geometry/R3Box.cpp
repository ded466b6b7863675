/*
 * Keeps an axis-aligned box as two corners and derives its size, faces, distances and bounding
 * shapes from them on demand, with nothing cached. Emptiness has no flag of its own: it is a
 * minimum above a maximum on some axis, so methods that rebuild the corners test for it first
 * where inverted corners could turn into a real box. A bounding box is grown by starting from the
 * null box and calling Union for each point or shape. Transform follows the same path with the
 * eight corners.
 */
#include "geometry/R3Box.h"

#include <cmath>

#include "geometry/R3Plane.h"
#include "geometry/R3Sphere.h"
#include "geometry/R3Transformation.h"

// The largest single-precision float: a union with any point gives that point.
static constexpr double R3_NULL_BOX_EXTENT = 3.4028234663852886e38;

const R3Box R3zero_box(0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
// Runs from -1 to 1 on each axis, so its sides are 2 long and its volume is 8.
const R3Box R3unit_box(-1.0, -1.0, -1.0, 1.0, 1.0, 1.0);
// The start-up infinity: the box keeps it when the tolerances are changed later.
const R3Box R3infinite_box(-RN_INITIAL_INFINITY, -RN_INITIAL_INFINITY, -RN_INITIAL_INFINITY,
                           RN_INITIAL_INFINITY, RN_INITIAL_INFINITY, RN_INITIAL_INFINITY);
const R3Box R3null_box(R3_NULL_BOX_EXTENT, R3_NULL_BOX_EXTENT, R3_NULL_BOX_EXTENT,
                       -R3_NULL_BOX_EXTENT, -R3_NULL_BOX_EXTENT, -R3_NULL_BOX_EXTENT);

// The virtual class queries and their static twins both read this one object, so they agree with
// or without a box at hand.
static const RNClassType r3box_class_type("R3Box");

R3Box::~R3Box() = default;

// The -1 of an empty box also passes the upper-bound tests in IsLinear and IsPlanar, which
// therefore hold for it.
int R3Box::NDimensions() const {
  if (IsEmpty()) return -1;
  int n = 0;
  for (int axis = 0; axis < 3; axis++)
    if (minpt[axis] < maxpt[axis]) n++;
  return n;
}

int R3Box::NDimensionsAlongSide(int, int axis) const {
  int n = 0;
  for (int k = 1; k <= 2; k++) {
    // Wraps round to the two other axes: axis 1 gives 2, then 0.
    int other = (axis + k) % 3;
    if (maxpt[other] > minpt[other]) n++;
  }
  return n;
}

int R3Box::LongestAxis() const {
  double dx = XLength(), dy = YLength(), dz = ZLength();
  if (dx > dy && dx > dz) return 0;
  return (dy > dz) ? 1 : 2;
}

int R3Box::ShortestAxis() const {
  double dx = XLength(), dy = YLength(), dz = ZLength();
  if (dx < dy && dx < dz) return 0;
  return (dy < dz) ? 1 : 2;
}

double R3Box::LongestAxisLength() const { return AxisLength(LongestAxis()); }

double R3Box::ShortestAxisLength() const { return AxisLength(ShortestAxis()); }

R3Point R3Box::Corner(int octant) const {
  if (octant < 0 || octant > 7) RNAbort("Invalid octant for box corner");
  // The masked bits arrive as 4, 2 or 1, which works because Corner tests its sides only for
  // nonzero. Octant 5 gives maximum x, minimum y, maximum z.
  return Corner(octant & 4, octant & 2, octant & 1);
}

R3Box R3Box::Octant(int xside, int yside, int zside) const {
  R3Point c = Centroid();
  R3Point lo = minpt, hi = maxpt;
  const int sides[3] = {xside, yside, zside};
  for (int axis = 0; axis < 3; axis++) {
    if (sides[axis] == 1) {
      lo[axis] = c[axis];
    } else {
      hi[axis] = c[axis];
    }
  }
  return R3Box(lo, hi);
}

// On the box from -1 to 1, side 1 of axis 0 gives x from 1 to 1 with y and z unchanged, a box of
// two dimensions.
R3Box R3Box::Side(int side, int axis) const {
  R3Box box(*this);
  if (side == 0) {
    box.maxpt[axis] = minpt[axis];
  } else if (side == 1) {
    box.minpt[axis] = maxpt[axis];
  }
  return box;
}

// The offset is minus the normal's dot product with a point on the face: a maximum of 3 gives -3,
// while a minimum of 2 with normal -1 gives +2.
R3Plane R3Box::Plane(int side, int axis) const {
  R3Vector normal(0, 0, 0);
  if (side) {
    normal[axis] = 1.0;
    return R3Plane(normal, -maxpt[axis]);
  }
  normal[axis] = -1.0;
  return R3Plane(normal, minpt[axis]);
}

R3Point R3Box::ClosestPoint(const R3Point& p) const {
  R3Point q = p;
  for (int axis = 0; axis < 3; axis++) {
    if (q[axis] < minpt[axis])
      q[axis] = minpt[axis];
    else if (q[axis] > maxpt[axis])
      q[axis] = maxpt[axis];
  }
  return q;
}

bool R3Box::IsFinite() const {
  // An empty box can have ordinary finite corners, so the coordinate test alone would not exclude
  // it.
  if (IsEmpty()) return false;
  return minpt.IsFinite() && maxpt.IsFinite();
}

bool R3Box::IsPoint() const { return minpt == maxpt; }

bool R3Box::IsLinear() const { return NDimensions() <= 1; }

bool R3Box::IsPlanar() const { return NDimensions() <= 2; }

bool R3Box::IsConvex() const { return true; }

RNInterval R3Box::NFacets() const { return RNInterval(6, 6); }

double R3Box::Area() const {
  double dx = XLength(), dy = YLength(), dz = ZLength();
  return 2.0 * (dx * dy + dx * dz + dy * dz);
}

double R3Box::Volume() const { return XLength() * YLength() * ZLength(); }

R3Point R3Box::Centroid() const {
  return R3Point(0.5 * (minpt.X() + maxpt.X()), 0.5 * (minpt.Y() + maxpt.Y()),
                 0.5 * (minpt.Z() + maxpt.Z()));
}

// The reference is to this box itself, so it lasts only as long as the box does.
const R3Shape& R3Box::BShape() const { return *this; }

R3Box R3Box::BBox() const { return *this; }

R3Sphere R3Box::BSphere() const { return R3Sphere(Centroid(), 0.5 * DiagonalLength()); }

void R3Box::Transform(const R3Transformation& transformation) {
  // Corners of an empty box would map to ordinary points, and their union would be a box that is
  // no longer empty.
  if (IsEmpty()) return;
  // The result encloses the mapped box but may be larger: a box from -1 to 1 turned 45 degrees
  // about z spans about -1.414 to 1.414 in x and y. Turning it back does not restore the old size.
  R3Box box(R3null_box);
  for (int octant = 0; octant < 8; octant++) {
    R3Point corner = Corner(octant);
    transformation.Apply(corner);
    box.Union(corner);
  }
  *this = box;
}

int R3Box::ClassID() const { return CLASS_ID(); }
const char* R3Box::ClassName() const { return CLASS_NAME(); }
const RNClassType& R3Box::ClassType() const { return CLASS_TYPE(); }
int R3Box::CLASS_ID() { return r3box_class_type.Id(); }
const char* R3Box::CLASS_NAME() { return r3box_class_type.Name(); }
const RNClassType& R3Box::CLASS_TYPE() { return r3box_class_type; }

// An excess within RN_EPSILON counts as zero, so points just outside a face are at distance 0. For
// the box from -1 to 1 and the point (4, 5, 0) the excesses are 3, 4 and 0, giving 5.
double R3BoxPointDistance(const R3Box& box, const R3Point& p) {
  R3Vector excess(0, 0, 0);
  for (int axis = 0; axis < 3; axis++) {
    if (p[axis] - box.Max()[axis] > RN_EPSILON) {
      excess[axis] = p[axis] - box.Max()[axis];
    } else if (p[axis] - box.Min()[axis] < -RN_EPSILON) {
      excess[axis] = box.Min()[axis] - p[axis];
    }
  }
  return excess.Length();
}

double R3Box::Distance(const R3Box& box) const {
  double separation[3];
  int nonzero = 0, last = 0;
  for (int axis = 0; axis < 3; axis++) {
    double s = 0.0;
    if (minpt[axis] - box.maxpt[axis] > RN_EPSILON) {
      s = minpt[axis] - box.maxpt[axis];
    } else if (box.minpt[axis] - maxpt[axis] > RN_EPSILON) {
      s = box.minpt[axis] - maxpt[axis];
    }
    separation[axis] = s;
    if (s != 0.0) {
      nonzero++;
      last = axis;
    }
  }
  // A lone separation is returned as is, without the rounding of a square root.
  if (nonzero == 1) return separation[last];
  // Reached with no separated axis, where the result is 0, or with two or three.
  return std::sqrt(separation[0] * separation[0] + separation[1] * separation[1] +
                   separation[2] * separation[2]);
}

void R3Box::Empty() { *this = R3null_box; }

void R3Box::Inflate(double fraction) {
  // Without this test a fraction of 0 would collapse the null box to a point at the origin, which
  // is not empty.
  if (IsEmpty()) return;
  R3Point c = Centroid();
  R3Vector h = maxpt - c;
  Reset(c - h * fraction, c + h * fraction);
}

void R3Box::Translate(const R3Vector& v) {
  minpt += v;
  maxpt += v;
}

void R3Box::Union(const R3Point& p) {
  for (int axis = 0; axis < 3; axis++) {
    if (p[axis] < minpt[axis]) minpt[axis] = p[axis];
    // Not an else branch: the first point added to the null box must replace both the minimum and
    // the maximum.
    if (p[axis] > maxpt[axis]) maxpt[axis] = p[axis];
  }
}

void R3Box::Union(const R3Box& box) {
  // An empty box adds nothing; its inverted corners would otherwise stretch this one.
  if (box.IsEmpty()) return;
  for (int axis = 0; axis < 3; axis++) {
    if (box.minpt[axis] < minpt[axis]) minpt[axis] = box.minpt[axis];
    if (box.maxpt[axis] > maxpt[axis]) maxpt[axis] = box.maxpt[axis];
  }
}

void R3Box::Union(const R3Sphere& sphere) {
  if (sphere.IsEmpty()) return;
  Union(sphere.BBox());
}

// Disjoint boxes leave inverted corners, which IsEmpty recognises: [0, 1] with [2, 3] gives
// minimum 2 and maximum 1.
void R3Box::Intersect(const R3Box& box) {
  for (int axis = 0; axis < 3; axis++) {
    if (box.minpt[axis] > minpt[axis]) minpt[axis] = box.minpt[axis];
    if (box.maxpt[axis] < maxpt[axis]) maxpt[axis] = box.maxpt[axis];
  }
}

// The corners are stored unsorted, so a minimum above its maximum makes the box empty.
void R3Box::Reset(const R3Point& min, const R3Point& max) {
  minpt = min;
  maxpt = max;
}
