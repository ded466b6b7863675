// The 3x3 matrix acts on the plane's homogeneous coordinates and lives with the
// planar kernel; this name stays for the 3D code that reaches it from here.
#ifndef SIGMESH_GEOMETRY_R3MATRIX_H
#define SIGMESH_GEOMETRY_R3MATRIX_H

#include "planar/R3Matrix.h"

#endif
