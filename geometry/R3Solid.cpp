/*
 * Supplies the answer that marks a shape as solid, which concrete volumes inherit.
 */
#include "geometry/R3Solid.h"

R3Solid::~R3Solid() = default;

bool R3Solid::IsSolid() const { return true; }
