// The geometry kernel: value types, transformations, shapes and their relations.
#ifndef SIGMESH_GEOMETRY_R3SHAPES_H
#define SIGMESH_GEOMETRY_R3SHAPES_H

#include "foundation/RNBasics.h"

#include "planar/R2Point.h"
#include "planar/R2Vector.h"

#include "geometry/R3Vector.h"
#include "geometry/R3Point.h"
#include "geometry/R3Line.h"
#include "geometry/R3Ray.h"
#include "geometry/R3Span.h"
#include "geometry/R3Plane.h"
#include "geometry/R3Halfspace.h"
#include "geometry/R4Matrix.h"
#include "planar/R3Matrix.h"
#include "geometry/R3Transformation.h"
#include "geometry/R3Affine.h"
#include "geometry/R3Triad.h"
#include "geometry/R3Shape.h"
#include "geometry/R3Solid.h"
#include "geometry/R3Surface.h"
#include "geometry/R3Box.h"
#include "geometry/R3Sphere.h"
#include "geometry/R3CoordSystem.h"
#include "geometry/R3Circle.h"
#include "geometry/R3Ellipse.h"
#include "geometry/R3PointSet.h"
#include "geometry/R3Distance.h"
#include "geometry/R3Intersect.h"
#include "geometry/R3Contain.h"

// Initialises the geometry modules (the circle module fills its outline tables);
// returns 1. The named constants are built before main runs either way.
int R3InitShapes();
void R3StopShapes();

#endif
