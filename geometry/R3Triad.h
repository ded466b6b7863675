// A frame of three axis vectors x, y, z; yields the rotation between frame and
// world coordinates.
#ifndef SIGMESH_GEOMETRY_R3TRIAD_H
#define SIGMESH_GEOMETRY_R3TRIAD_H

#include "foundation/RNBasics.h"
#include "geometry/R3Vector.h"
#include "geometry/R4Matrix.h"

class R3Plane;
class R3Transformation;

class R3Triad {
 public:
  // Leaves the axes undefined.
  R3Triad() = default;
  constexpr R3Triad(const R3Vector& x, const R3Vector& y, const R3Vector& z) : axis{x, y, z} {}
  // Right-handed orthonormal frame looking along towards: z = -towards, x = up x z,
  // y = z x x, so up lies in the y-z plane on the +y side.
  R3Triad(const R3Vector& towards, const R3Vector& up);

  const R3Vector& Axis(int k) const { return axis[k]; }
  const R3Vector& operator[](int k) const { return axis[k]; }
  const R3Vector& XAxis() const { return axis[0]; }
  const R3Vector& YAxis() const { return axis[1]; }
  const R3Vector& ZAxis() const { return axis[2]; }

  // Columns 0 to 2 are the axes: frame to world coordinates.
  R4Matrix Matrix() const {
    return R4Matrix(axis[0].X(), axis[1].X(), axis[2].X(), 0, axis[0].Y(), axis[1].Y(), axis[2].Y(),
                    0, axis[0].Z(), axis[1].Z(), axis[2].Z(), 0, 0, 0, 0, 1);
  }
  // Rows 0 to 2 are the axes: world to frame coordinates for an orthonormal triad.
  R4Matrix InverseMatrix() const {
    return R4Matrix(axis[0].X(), axis[0].Y(), axis[0].Z(), 0, axis[1].X(), axis[1].Y(), axis[1].Z(),
                    0, axis[2].X(), axis[2].Y(), axis[2].Z(), 0, 0, 0, 0, 1);
  }

  bool operator==(const R3Triad& t) const {
    return axis[0] == t.axis[0] && axis[1] == t.axis[1] && axis[2] == t.axis[2];
  }
  bool operator!=(const R3Triad& t) const { return !(*this == t); }

  void Normalize();
  // Each axis rotated about the (unit) vector.
  void Rotate(const R3Vector& about, double angle);
  // About the x, y or z axis; any other axis is reported and changes nothing.
  void Rotate(int about, double angle);
  // The rotation that turns from onto to; opposite vectors turn half way about
  // an axis perpendicular to from.
  void Rotate(const R3Vector& from, const R3Vector& to);
  void Transform(const R3Transformation& transformation);
  void InverseTransform(const R3Transformation& transformation);
  void Mirror(const R3Plane& plane);

 private:
  R3Vector axis[3];
};

inline constexpr R3Triad R3xyz_triad(R3posx_vector, R3posy_vector, R3posz_vector);

#endif
