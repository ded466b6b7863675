/*
 * Defines the destructors of the shape bases out of line.
 */
#include "planar/R2Shape.h"

R2Shape::~R2Shape() = default;
R2Solid::~R2Solid() = default;
R2Curve::~R2Curve() = default;
