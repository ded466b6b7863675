// A frame of two axis vectors; yields the rotation between frame and world
// coordinates.
#ifndef SIGMESH_PLANAR_R2DIAD_H
#define SIGMESH_PLANAR_R2DIAD_H

#include "foundation/RNBasics.h"
#include "planar/R2Vector.h"
#include "planar/R3Matrix.h"

class R2Line;
class R2Transformation;

class R2Diad {
 public:
  // Leaves the axes undefined.
  R2Diad() = default;
  constexpr R2Diad(const R2Vector& x, const R2Vector& y) : axis{x, y} {}

  const R2Vector& Axis(int k) const { return axis[k]; }
  const R2Vector& operator[](int k) const { return axis[k]; }
  const R2Vector& XAxis() const { return axis[0]; }
  const R2Vector& YAxis() const { return axis[1]; }

  // Columns 0 and 1 are the axes: frame to world coordinates.
  R3Matrix Matrix() const {
    return R3Matrix(axis[0].X(), axis[1].X(), 0, axis[0].Y(), axis[1].Y(), 0, 0, 0, 1);
  }
  // Rows 0 and 1 are the axes: world to frame coordinates for an orthonormal diad.
  R3Matrix InverseMatrix() const {
    return R3Matrix(axis[0].X(), axis[0].Y(), 0, axis[1].X(), axis[1].Y(), 0, 0, 0, 1);
  }

  bool operator==(const R2Diad& d) const { return axis[0] == d.axis[0] && axis[1] == d.axis[1]; }
  bool operator!=(const R2Diad& d) const { return !(*this == d); }

  // Each of the two axes.
  void Normalize();
  void Rotate(double angle);
  void Mirror(const R2Line& line);
  void Transform(const R2Transformation& transformation);
  void InverseTransform(const R2Transformation& transformation);

 private:
  R2Vector axis[2];
};

inline constexpr R2Diad R2xy_diad(R2posx_vector, R2posy_vector);

#endif
