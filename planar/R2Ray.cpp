/*
 * Moves a ray by applying each operation to both its line and its separately stored start point,
 * so the two stay in step.
 */
#include "planar/R2Ray.h"

void R2Ray::Mirror(const R2Line& mirror) {
  line.Mirror(mirror);
  start.Mirror(mirror);
}

void R2Ray::Transform(const R2Transformation& transformation) {
  line.Transform(transformation);
  start.Transform(transformation);
}

void R2Ray::InverseTransform(const R2Transformation& transformation) {
  line.InverseTransform(transformation);
  start.InverseTransform(transformation);
}

void R2Ray::Project(const R2Line&) { RNAbort("Not Implemented"); }
