/*
 * Applies each frame operation to the two axis vectors independently, so nothing here restores a
 * right angle between them once it has been lost.
 */
#include "planar/R2Diad.h"

void R2Diad::Normalize() {
  for (R2Vector& a : axis) a.Normalize();
}

void R2Diad::Rotate(double angle) {
  for (R2Vector& a : axis) a.Rotate(angle);
}

void R2Diad::Mirror(const R2Line& line) {
  for (R2Vector& a : axis) a.Mirror(line);
}

void R2Diad::Transform(const R2Transformation& transformation) {
  for (R2Vector& a : axis) a.Transform(transformation);
}

void R2Diad::InverseTransform(const R2Transformation& transformation) {
  for (R2Vector& a : axis) a.InverseTransform(transformation);
}
