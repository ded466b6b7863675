/*
 * Changes a segment in place while keeping its ray, end point and length in step. Reset() is the
 * common path: it rebuilds all three from two points, and moving one end, clipping and both
 * transforms go through it. Align(), Translate() and Flip() write the fields directly and leave
 * the length as it is. The bounds are worked out from the stored values on each call.
 */
#include "geometry/R3Span.h"

#include "geometry/R3Box.h"
#include "geometry/R3Plane.h"
#include "geometry/R3Sphere.h"
#include "geometry/R3Transformation.h"

R3Box R3Span::BBox() const {
  R3Box box(R3null_box);
  box.Union(Start());
  box.Union(end);
  return box;
}

R3Sphere R3Span::BSphere() const { return R3Sphere(Midpoint(), 0.5 * length); }

void R3Span::Reset(const R3Point& a, const R3Point& b) {
  R3Vector v = b - a;
  // Taken before Normalize(), which would lose the distance between the points.
  length = v.Length();
  v.Normalize();
  ray = R3Ray(a, v, 1);
  end = b;
}

void R3Span::Reposition(int k, const R3Point& p) {
  if (k) {
    Reset(Start(), p);
  } else {
    Reset(p, end);
  }
}

void R3Span::Align(const R3Vector& v) {
  R3Vector direction = v;
  direction.Normalize();
  ray = R3Ray(Start(), direction, 1);
  end = Start() + direction * length;
}

void R3Span::Translate(const R3Vector& v) {
  ray.Translate(v);
  end += v;
}

void R3Span::Flip() {
  // A copy is needed, since Start() refers into the ray that the next line overwrites.
  R3Point start = Start();
  ray = R3Ray(end, -ray.Vector(), 1);
  end = start;
}

// An end within RN_EPSILON of the plane counts as on it, so a span with both ends there is kept
// whole and gives 4.
int R3Span::Clip(const R3Plane& plane) {
  double d1 = R3SignedDistance(plane, Start());
  double d2 = R3SignedDistance(plane, end);
  if (d1 < -RN_EPSILON) {
    if (d2 < -RN_EPSILON) {
      Reset(Start(), Start());
      return 0;
    }
    if (d2 <= RN_EPSILON) {
      Reset(end, end);
      return 1;
    }
    // Each end is weighted by the other's distance: d1 = -1 and d2 = 3 give (3 start + end) / 4, a
    // quarter of the way along. The ends lie on opposite sides beyond the tolerance, so the
    // divisor is not zero.
    Reset((Start() * d2 + end * -d1) / (d2 - d1), end);
    return 4;
  }
  if (d1 <= RN_EPSILON) {
    if (d2 < -RN_EPSILON) {
      Reset(Start(), Start());
      return 1;
    }
    return 4;
  }
  if (d2 < -RN_EPSILON) {
    // The same formula with both signs reversed: d1 = 3 and d2 = -1 give (-start - 3 end) / -4,
    // three quarters of the way along.
    Reset(Start(), (Start() * d2 + end * -d1) / (d2 - d1));
  }
  return 4;
}

void R3Span::Transform(const R3Transformation& transformation) {
  R3Point a = Start(), b = end;
  transformation.Apply(a);
  transformation.Apply(b);
  Reset(a, b);
}

void R3Span::InverseTransform(const R3Transformation& transformation) {
  R3Point a = Start(), b = end;
  transformation.ApplyInverse(a);
  transformation.ApplyInverse(b);
  Reset(a, b);
}
