/*
 * Builds planes from geometric data and moves them, keeping the equation n . x + d = 0.
 * Constructors find the normal first and then take d from a point on the plane; the moves carry
 * one such point along with the normal and recompute d through Reposition.
 */
#include "geometry/R3Plane.h"

#include "geometry/R3Line.h"
#include "geometry/R3PointSet.h"
#include "geometry/R3Transformation.h"

R3Plane::R3Plane(const R3Point& p1, const R3Point& p2, const R3Point& p3) {
  // For (0,0,1), (1,0,1), (0,1,1) the cross product gives the normal (0,0,1), and d becomes -1.
  v = (p2 - p1) % (p3 - p1);
  v.Normalize();
  d = -v.Dot(p1.Vector());
}

R3Plane::R3Plane(const R3Point& p, const R3Vector& u, const R3Vector& w) {
  v = u % w;
  v.Normalize();
  d = -v.Dot(p.Vector());
}

R3Plane::R3Plane(const R3Point& p, const R3Line& line) {
  v = (p - line.Point()) % line.Vector();
  v.Normalize();
  d = -v.Dot(p.Vector());
}

R3Plane::R3Plane(const RNArray<R3Point*>& points, int polygon) {
  R3Point centroid = R3Centroid(points, nullptr);
  if (polygon) {
    // Newell's normal: robust for non-convex and slightly non-planar polygons.
    v = R3null_vector;
    int n = points.NEntries();
    for (int i = 0; i < n; i++) {
      // Adding n before the modulus pairs point 0 with the last point, which closes the polygon.
      const R3Point& q = *points[(i + n - 1) % n];
      const R3Point& r = *points[i];
      v[0] += (q.Y() - r.Y()) * (q.Z() + r.Z());
      v[1] += (q.Z() - r.Z()) * (q.X() + r.X());
      v[2] += (q.X() - r.X()) * (q.Y() + r.Y());
    }
    v.Normalize();
  } else {
    // The direction of least spread of the points.
    v = R3PrincipleAxes(centroid, points, nullptr, nullptr).Axis(2);
  }
  d = -v.Dot(centroid.Vector());
}

void R3Plane::Transform(const R3Transformation& transformation) {
  // Taken before v changes, since PointOnPlane needs v and d to match.
  R3Point p = PointOnPlane();
  transformation.Apply(p);
  transformation.ApplyInverseTranspose(v);
  v.Normalize();
  Reposition(p);
}

void R3Plane::InverseTransform(const R3Transformation& transformation) {
  R3Point p = PointOnPlane();
  transformation.ApplyInverse(p);
  transformation.ApplyTranspose(v);
  v.Normalize();
  Reposition(p);
}

void R3Plane::Mirror(const R3Plane& plane) {
  R3Point p = PointOnPlane();
  p.Mirror(plane);
  v.Mirror(plane);
  Reposition(p);
}
