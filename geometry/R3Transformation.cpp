/*
 * Gives the cautious defaults of the transformation interface: a kind that overrides none of them
 * claims no property and a scale of 1.
 */
#include "geometry/R3Transformation.h"

R3Transformation::~R3Transformation() = default;

bool R3Transformation::IsMirrored() const { return false; }
bool R3Transformation::IsLinear() const { return false; }
bool R3Transformation::IsAffine() const { return false; }
bool R3Transformation::IsIsotropic() const { return false; }
// A kind that scales has to override this, since R3Sphere::Transform() multiplies the radius by
// it.
double R3Transformation::ScaleFactor() const { return 1.0; }
