// A closed polygon of the plane: an owned array of corners, the edge from the last
// corner back to the first closing the loop, and the bounding box of the corners; a
// solid shape. Counter-clockwise corners have positive area.
#ifndef SIGMESH_PLANAR_R2POLYGON_H
#define SIGMESH_PLANAR_R2POLYGON_H

#include <cstdio>

#include "foundation/RNBasics.h"
#include "planar/R2Box.h"
#include "planar/R2Circle.h"
#include "planar/R2Line.h"
#include "planar/R2Point.h"
#include "planar/R2Shape.h"

class R2Transformation;

class R2Polygon : public R2Solid {
 public:
  // No corners.
  R2Polygon();
  // Copies npoints corners (none for a count below 1).
  R2Polygon(const R2Point* points, int npoints);
  R2Polygon(const R2Polygon& polygon);
  R2Polygon& operator=(const R2Polygon& polygon);
  ~R2Polygon() override;

  int NPoints() const { return npoints; }
  const R2Point& Point(int k) const { return points[k]; }
  const R2Point* Points() const { return points; }

  // Corner k's neighbourhood for the radius r: the previous and next corners, each
  // walked on past corners closer than r along the outline (at most n / 3 - 1
  // corners); r <= 0 takes the adjacent corners. k is taken cyclically.
  // The outward normal for counter-clockwise corners: the chord from the previous to
  // the next point turned clockwise and normalized; the null vector below 3 corners.
  R2Vector Normal(int k, double radius = 0.0) const;
  // The line through corner k along the principal axis of the corners around it
  // (walked as for the neighbourhood, up to radius and n / 3 - 1 corners each way),
  // turned along the chord from the previous to the next corner. With too few
  // corners for an axis (below 6) the chord itself is the direction. R2null_line
  // below 3 corners.
  R2Line Tangent(int k, double radius = 0.0) const;
  // (pi - the angle between the two chords from corner k) signed -1 at a reflex
  // corner of counter-clockwise corners, over the chords' total length; 0 below 3
  // corners, -1 when a chord has length 0 within RN_EPSILON.
  double Curvature(int k, double radius = 0.0) const;
  // The angle inside the polygon at corner k for counter-clockwise corners, in
  // [0, 2 pi]; 0 below 3 corners, -1 when a chord has length 0 within RN_EPSILON.
  double InteriorAngle(int k, double radius = 0.0) const;
  // The corner nearest to p (the first on ties); the origin without corners.
  R2Point ClosestPoint(const R2Point& p) const;

  // Drawing belongs to the display code.
  void Draw(RNFlags flags) const override;
  // One corner.
  virtual bool IsPoint() const;
  // Two corners.
  virtual bool IsLinear() const;
  // Not provided; stops the program.
  virtual bool IsConvex() const;
  // Signed by orientation; 0 below 3 corners.
  virtual double Area() const;
  // Every edge including the closing one; 0 below 2 corners.
  virtual double Perimeter() const;
  // The mean of the corners; the origin without corners.
  virtual R2Point Centroid() const;
  virtual const R2Shape& BShape() const;
  virtual R2Box BBox() const;
  virtual R2Circle BCircle() const;
  // Releases the corners.
  virtual void Empty();
  // Keeps the part on the non-negative side of the line (signed distance >= 0).
  virtual void Clip(const R2Line& line);
  // Keeps the part inside the box.
  virtual void Clip(const R2Box& box);
  // Every corner is transformed and the box rebuilt.
  virtual void Transform(const R2Transformation& transformation);
  // "%d\n" with the number of corners, then "%12.6f %12.6f\n" per corner.
  virtual void Print(FILE* fp = stdout) const;
  // Reads a polygon file: a header line of two integers and two numbers, the second
  // integer the number of corners, then the corners as pairs of numbers. Returns the
  // number of corners; on failure reports on standard error, returns 0 and leaves the
  // polygon as it was.
  virtual int ReadTheraFile(const char* filename);

 private:
  // Takes ownership of corners (new[]), releasing the old ones; rebuilds the box.
  void Adopt(R2Point* corners, int ncorners);
  void RebuildBox();
  int Index(int k) const { return ((k % npoints) + npoints) % npoints; }
  R2Point Neighbour(int k, int step, double radius) const;
  // The chords from corner k to its neighbourhood; 0 when one has length 0.
  int Chords(int k, double radius, R2Vector* u, R2Vector* v) const;

  R2Point* points;
  int npoints;
  R2Box bbox;
};

#endif
