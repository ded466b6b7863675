/*
 * Edits a segment held as a ray, an end point and a cached length that must agree. Changes that
 * may alter the length go through Reset, which derives all three from two end points; rigid moves
 * update the parts directly.
 */
#include "planar/R2Span.h"

#include "planar/R2Box.h"
#include "planar/R2Circle.h"
#include "planar/R2Transformation.h"

R2Box R2Span::BBox() const {
  R2Box box(Start(), Start());
  box.Union(end);
  return box;
}

R2Circle R2Span::BCircle() const { return R2Circle(Midpoint(), 0.5 * length); }

void R2Span::Reset(const R2Point& a, const R2Point& b) {
  R2Vector v = b - a;
  length = v.Length();
  // A near-zero length is not divided by, so the raw difference stays as direction; the 1 below
  // keeps the ray from normalizing again.
  if (length < -RN_EPSILON || length > RN_EPSILON) v /= length;
  ray = R2Ray(a, v, 1);
  end = b;
}

void R2Span::Reposition(int k, const R2Point& p) {
  if (k) {
    Reset(Start(), p);
  } else {
    Reset(p, end);
  }
}

void R2Span::Align(const R2Vector& v) {
  ray.Align(v);
  end = Start() + ray.Direction() * length;
}

void R2Span::Translate(const R2Vector& v) {
  ray.Translate(v);
  end += v;
}

void R2Span::Flip() {
  // Copied first, because assigning the ray overwrites the start.
  R2Point start = Start();
  ray = R2Ray(end, -ray.Direction(), 1);
  end = start;
}

void R2Span::Mirror(const R2Line& line) {
  ray.Mirror(line);
  end.Mirror(line);
}

void R2Span::Transform(const R2Transformation& transformation) {
  R2Point a = Start(), b = end;
  transformation.Apply(a);
  transformation.Apply(b);
  Reset(a, b);
}

void R2Span::InverseTransform(const R2Transformation& transformation) {
  R2Point a = Start(), b = end;
  transformation.ApplyInverse(a);
  transformation.ApplyInverse(b);
  Reset(a, b);
}

int R2Span::Clip(const R2Line& line) {
  // A copy, since Reset rewrites the ray that Start() refers to.
  const R2Point start = Start();
  double d1 = R2SignedDistance(line, start);
  double d2 = R2SignedDistance(line, end);
  if (d1 < -RN_EPSILON) {
    if (d2 < -RN_EPSILON) {
      Reset(start, start);
      return 0;
    }
    if (d2 <= RN_EPSILON) {
      Reset(end, end);
      return 1;
    }
    // Weights each end by the other's distance: d1 = -1 and d2 = 3 give (end + 3 start) / 4, a
    // quarter of the way along.
    Reset((end * -d1 + start * d2) / (d2 - d1), end);
    return 4;
  }
  if (d1 <= RN_EPSILON) {
    if (d2 < -RN_EPSILON) {
      Reset(start, start);
      return 1;
    }
    // Also reached when both ends lie on the line within tolerance; the span is kept whole.
    return 4;
  }
  if (d2 < -RN_EPSILON) Reset(start, (end * d1 + start * -d2) / (d1 - d2));
  return 4;
}

void R2Span::Project(const R2Line&) { RNAbort("Not Implemented"); }
