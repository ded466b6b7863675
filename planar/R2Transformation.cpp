/*
 * Answers the property queries with false, so a concrete transformation has to override those that
 * hold for it.
 */
#include "planar/R2Transformation.h"

R2Transformation::~R2Transformation() = default;

bool R2Transformation::IsMirrored() const { return false; }
bool R2Transformation::IsLinear() const { return false; }
bool R2Transformation::IsAffine() const { return false; }
bool R2Transformation::IsIsotropic() const { return false; }
