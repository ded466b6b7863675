/*
 * Implements the point operations that need the complete box, sphere, line, plane or
 * transformation types. The moves overwrite the point in place.
 */
#include "geometry/R3Point.h"

#include "geometry/R3Box.h"
#include "geometry/R3Line.h"
#include "geometry/R3Plane.h"
#include "geometry/R3Sphere.h"
#include "geometry/R3Transformation.h"

R3Box R3Point::BBox() const { return R3Box(*this, *this); }

R3Sphere R3Point::BSphere() const { return R3Sphere(*this, 0.0); }

void R3Point::Rotate(const R3Line& line, double angle) {
  R3Vector offset = *this - line.Point();
  offset.Rotate(line.Vector(), angle);
  *this = line.Point() + offset;
}

void R3Point::Project(const R3Line& line) {
  const R3Vector& direction = line.Vector();
  // Dividing by the squared length makes t right for a direction of any nonzero length.
  double t = (*this - line.Point()).Dot(direction) / direction.Dot(direction);
  *this = line.Point() + direction * t;
}

void R3Point::Project(const R3Plane& plane) {
  *this += plane.Normal() * -R3SignedDistance(plane, *this);
}

// Needs a unit normal: from z = 3, the plane z = 1 gives distance 2 and the image z = -1.
void R3Point::Mirror(const R3Plane& plane) {
  *this += plane.Normal() * (-2.0 * R3SignedDistance(plane, *this));
}

void R3Point::Transform(const R3Transformation& transformation) { transformation.Apply(*this); }

void R3Point::InverseTransform(const R3Transformation& transformation) {
  transformation.ApplyInverse(*this);
}
