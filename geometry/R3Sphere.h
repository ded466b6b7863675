// A ball given by its centre and radius; a negative radius is the empty sphere.
#ifndef SIGMESH_GEOMETRY_R3SPHERE_H
#define SIGMESH_GEOMETRY_R3SPHERE_H

#include "foundation/RNBasics.h"
#include "geometry/R3Point.h"
#include "geometry/R3Solid.h"

// The whole state is a centre and a radius, and neither the constructor nor the setters check the
// radius, so each query has to cope with a negative one. Copying is public here although it is
// protected in the base classes, which lets spheres be returned by value while shapes cannot be
// sliced through a base.
class R3Sphere : public R3Solid {
 public:
  // Leaves centre and radius undefined.
  R3Sphere() = default;
  // Being constexpr, it lets a namespace-scope sphere with constant arguments be initialised
  // before any dynamic initialisation runs.
  constexpr R3Sphere(const R3Point& centre, double r) : center(centre), radius(r) {}
  // The base is default-built and not copied, which loses nothing because R3Solid and R3Shape hold
  // no data. A new field must be added here and in the assignment below.
  constexpr R3Sphere(const R3Sphere& sphere)
      : R3Solid(), center(sphere.center), radius(sphere.radius) {}
  R3Sphere& operator=(const R3Sphere& sphere) {
    center = sphere.center;
    radius = sphere.radius;
    return *this;
  }
  ~R3Sphere() override;

  const R3Point& Center() const { return center; }
  double Radius() const { return radius; }
  // A negative radius.
  bool IsEmpty() const { return radius < 0.0; }

  // The comparison is exact, without RN_EPSILON, so two empty spheres with radii -1 and -2 are
  // different.
  bool operator==(const R3Sphere& s) const { return center == s.center && radius == s.radius; }
  bool operator!=(const R3Sphere& s) const { return !(*this == s); }

  // The radius is zero within RN_EPSILON.
  bool IsPoint() const override;
  // True only when the sphere has shrunk to a point; the same holds for IsPlanar().
  bool IsLinear() const override;
  bool IsPlanar() const override;
  bool IsConvex() const override;
  RNInterval NFacets() const override;
  double Area() const override;
  double Volume() const override;
  R3Point Centroid() const override;
  // Refers to this very object, so the result must not outlive the sphere; BSphere() returns an
  // independent copy.
  const R3Shape& BShape() const override;
  R3Box BBox() const override;
  R3Sphere BSphere() const override;
  // The centre moves as a point and the radius scales by ScaleFactor(); a
  // transformation that is not isotropic is reported.
  void Transform(const R3Transformation& transformation) override;
  int ClassID() const override;
  const char* ClassName() const override;
  const RNClassType& ClassType() const override;
  // The static forms name the class without an object, while the virtual ones above answer for the
  // object's actual type.
  static int CLASS_ID();
  static const char* CLASS_NAME();
  static const RNClassType& CLASS_TYPE();

  // The full set of overloads is declared again because one declaration of a name in a derived
  // class hides the base overloads of that name for calls on an R3Sphere.
  double Distance(const R3Point& point) const override;
  double Distance(const R3Line& line) const override;
  double Distance(const R3Ray& ray) const override;
  double Distance(const R3Span& span) const override;
  double Distance(const R3Plane& plane) const override;
  double Distance(const R3Halfspace& halfspace) const override;
  double Distance(const R3Box& box) const override;
  double Distance(const R3Sphere& sphere) const override;
  double Distance(const R3Shape& shape) const override;
  double SignedDistance(const R3Plane& plane) const override;
  int Contains(const R3Point& point) const override;
  int Contains(const R3Line& line) const override;
  int Contains(const R3Ray& ray) const override;
  int Contains(const R3Span& span) const override;
  int Contains(const R3Plane& plane) const override;
  int Contains(const R3Halfspace& halfspace) const override;
  int Contains(const R3Box& box) const override;
  int Contains(const R3Sphere& sphere) const override;
  int Contains(const R3Shape& shape) const override;
  int Inside(const R3Point& point) const override;
  int Inside(const R3Line& line) const override;
  int Inside(const R3Ray& ray) const override;
  int Inside(const R3Span& span) const override;
  int Inside(const R3Plane& plane) const override;
  int Inside(const R3Halfspace& halfspace) const override;
  int Inside(const R3Box& box) const override;
  int Inside(const R3Sphere& sphere) const override;
  int Inside(const R3Shape& shape) const override;
  int Intersects(const R3Point& point) const override;
  int Intersects(const R3Line& line) const override;
  // The null defaults are repeated because default arguments come from the static type of the call
  // and are not inherited by an override.
  int Intersects(const R3Ray& ray, R3Point* hit_point = nullptr, R3Vector* hit_normal = nullptr,
                 double* hit_t = nullptr) const override;
  int Intersects(const R3Span& span) const override;
  int Intersects(const R3Plane& plane) const override;
  int Intersects(const R3Halfspace& halfspace) const override;
  int Intersects(const R3Box& box) const override;
  int Intersects(const R3Sphere& sphere) const override;
  int Intersects(const R3Shape& shape) const override;

  // Becomes R3null_sphere.
  virtual void Empty();
  virtual void Translate(const R3Vector& v);
  // Moves the centre to p itself, whereas Translate() adds an offset; both leave the radius alone.
  virtual void Reposition(const R3Point& p);
  // A negative value makes the sphere empty but keeps its centre, unlike Empty().
  virtual void Resize(double r);

 private:
  R3Point center;
  // Scaling by a positive factor keeps the sign, so an empty sphere stays empty: -1 scaled by 2 is
  // -2.
  double radius;
};

// A const object at namespace scope is local to its source file by default. R3Sphere.cpp sees
// these declarations before its definitions, and that gives them the external linkage other files
// need.
extern const R3Sphere R3null_sphere;
extern const R3Sphere R3zero_sphere;
extern const R3Sphere R3unit_sphere;
extern const R3Sphere R3infinite_sphere;

#endif
