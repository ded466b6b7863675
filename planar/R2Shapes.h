// The planar kernel: value types, transformations, shapes and their relations.
#ifndef SIGMESH_PLANAR_R2SHAPES_H
#define SIGMESH_PLANAR_R2SHAPES_H

#include "foundation/RNBasics.h"

#include "planar/R2Vector.h"
#include "planar/R2Point.h"
#include "planar/R2Line.h"
#include "planar/R2Halfspace.h"
#include "planar/R2Ray.h"
#include "planar/R2Span.h"
#include "planar/R3Matrix.h"
#include "planar/R2Diad.h"
#include "planar/R2Transformation.h"
#include "planar/R2Affine.h"
#include "planar/R2Shape.h"
#include "planar/R2Box.h"
#include "planar/R2Circle.h"
#include "planar/R2Arc.h"
#include "planar/R2Polygon.h"
#include "planar/R2PointSet.h"
#include "planar/R2Distance.h"
#include "planar/R2Contain.h"
#include "planar/R2Intersect.h"

// Initialises the planar modules (the circle module fills its outline tables);
// returns 1. The named constants are built before main runs either way.
int R2InitShapes();
void R2StopShapes();

#endif
