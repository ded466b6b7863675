/*
 * Supplies the answer that marks a shape as a surface, which concrete surfaces inherit.
 */
#include "geometry/R3Surface.h"

R3Surface::~R3Surface() = default;

bool R3Surface::IsSurface() const { return true; }
