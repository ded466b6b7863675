/*
 * Supplies the base behaviour of shapes: neutral answers for classification and measures, and an
 * abort for operations that have no meaningful default. Bounds are derived in a chain, with the
 * centroid taken from the bounding box and both the box and the sphere from BShape. A concrete
 * shape therefore has to replace a link of that chain before its bounds can be asked for.
 * Distance, containment and intersection queries all end in one shared abort helper.
 */
#include "geometry/R3Shape.h"

#include "geometry/R3Box.h"
#include "geometry/R3Sphere.h"

// The single type record behind both the static and the per-object class queries, private to this
// file.
static const RNClassType r3shape_class_type("R3Shape");

R3Shape::~R3Shape() = default;

// Every classification defaults to false, so a shape has to claim each property it has.
bool R3Shape::IsPoint() const { return false; }
bool R3Shape::IsCurve() const { return false; }
bool R3Shape::IsLinear() const { return false; }
bool R3Shape::IsSurface() const { return false; }
bool R3Shape::IsPlanar() const { return false; }
bool R3Shape::IsSolid() const { return false; }
bool R3Shape::IsConvex() const { return false; }
RNInterval R3Shape::NFacets() const { return RNzero_interval; }
// A measure that a shape does not override reads as 0 rather than stopping the program, unlike the
// relations further down.
double R3Shape::Length() const { return 0.0; }
double R3Shape::Area() const { return 0.0; }
double R3Shape::Volume() const { return 0.0; }
// The centre of the bounding box, which need not be the true centre of mass of an asymmetric
// shape.
R3Point R3Shape::Centroid() const { return BBox().Centroid(); }

// The return only satisfies the reference type; it is not a usable bound.
const R3Shape& R3Shape::BShape() const {
  RNAbort("Not Implemented");
  return *this;
}

// The shape returned by BShape must compute its own box and sphere. A shape that returned itself
// without overriding these two would call itself without end.
R3Box R3Shape::BBox() const { return BShape().BBox(); }
R3Sphere R3Shape::BSphere() const { return BShape().BSphere(); }
// Aborts instead of doing nothing, so a shape that cannot be moved is not silently left in place.
void R3Shape::Transform(const R3Transformation&) { RNAbort("Not Implemented"); }
void R3Shape::Draw(RNFlags) const { RNAbort("Not Implemented"); }
// Drawing belongs to the display code; a build without it has nothing to outline.
void R3Shape::Outline(RNFlags) const {}

// The three object queries forward to the static ones, which can be called without an object. A
// derived class has to override them to report its own type instead of this one.
int R3Shape::ClassID() const { return CLASS_ID(); }
const char* R3Shape::ClassName() const { return CLASS_NAME(); }
const RNClassType& R3Shape::ClassType() const { return CLASS_TYPE(); }
int R3Shape::CLASS_ID() { return r3shape_class_type.Id(); }
const char* R3Shape::CLASS_NAME() { return r3shape_class_type.Name(); }
const RNClassType& R3Shape::CLASS_TYPE() { return r3shape_class_type; }

// Relations a concrete shape does not answer stop the program: a silent default
// would hide a missing case.
static void NotImplemented() { RNAbort("Not implemented"); }

// The value after the abort is no answer, only what the return type demands; the same holds for
// the relations below.
double R3Shape::Distance(const R3Point&) const {
  NotImplemented();
  return 0.0;
}
double R3Shape::Distance(const R3Line&) const {
  NotImplemented();
  return 0.0;
}
double R3Shape::Distance(const R3Ray&) const {
  NotImplemented();
  return 0.0;
}
double R3Shape::Distance(const R3Span&) const {
  NotImplemented();
  return 0.0;
}
double R3Shape::Distance(const R3Plane&) const {
  NotImplemented();
  return 0.0;
}
double R3Shape::Distance(const R3Halfspace&) const {
  NotImplemented();
  return 0.0;
}
double R3Shape::Distance(const R3Box&) const {
  NotImplemented();
  return 0.0;
}
double R3Shape::Distance(const R3Sphere&) const {
  NotImplemented();
  return 0.0;
}
// Takes the other shape through the base class, so it is chosen when the argument's static type
// has no closer overload.
double R3Shape::Distance(const R3Shape&) const {
  NotImplemented();
  return 0.0;
}
double R3Shape::SignedDistance(const R3Plane&) const {
  NotImplemented();
  return 0.0;
}

// Here 0 would read as "not contained", a plausible but wrong answer, which is why the abort comes
// first.
int R3Shape::Contains(const R3Point&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Contains(const R3Line&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Contains(const R3Ray&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Contains(const R3Span&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Contains(const R3Plane&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Contains(const R3Halfspace&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Contains(const R3Box&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Contains(const R3Sphere&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Contains(const R3Shape&) const {
  NotImplemented();
  return 0;
}

// Kept as a separate set from Contains, so a shape that supports both has to override both.
int R3Shape::Inside(const R3Point&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Inside(const R3Line&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Inside(const R3Ray&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Inside(const R3Span&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Inside(const R3Plane&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Inside(const R3Halfspace&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Inside(const R3Box&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Inside(const R3Sphere&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Inside(const R3Shape&) const {
  NotImplemented();
  return 0;
}

int R3Shape::Intersects(const R3Point&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Intersects(const R3Line&) const {
  NotImplemented();
  return 0;
}
// The output pointers are unnamed and never written here, so this default leaves the caller's hit
// point, normal and parameter as they were.
int R3Shape::Intersects(const R3Ray&, R3Point*, R3Vector*, double*) const {
  NotImplemented();
  return 0;
}
int R3Shape::Intersects(const R3Span&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Intersects(const R3Plane&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Intersects(const R3Halfspace&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Intersects(const R3Box&) const {
  NotImplemented();
  return 0;
}
int R3Shape::Intersects(const R3Sphere&) const {
  NotImplemented();
  return 0;
}
// Does not try to swap the operands or find the other shape's type; a pairing that no override
// handles ends here.
int R3Shape::Intersects(const R3Shape&) const {
  NotImplemented();
  return 0;
}
