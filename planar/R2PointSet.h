// Statistics of planar point sets and the similarity transformation that best maps
// one set of corresponding points onto another. Weights are per point; a null
// weight array means weight 1 for every point. Each function also takes a count and
// a plain array of points.
#ifndef SIGMESH_PLANAR_R2POINTSET_H
#define SIGMESH_PLANAR_R2POINTSET_H

#include "foundation/RNBasics.h"
#include "planar/R2Affine.h"
#include "planar/R2Diad.h"
#include "planar/R2Point.h"
#include "planar/R3Matrix.h"

// Sum of w p over the sum of w; the undivided sum when the total weight is not
// positive (the origin for no points).
R2Point R2Centroid(const RNArray<R2Point*>& points, const double* weights = nullptr);
R2Point R2Centroid(int npoints, const R2Point* points, const double* weights = nullptr);

// Weighted mean distance from center; 0 for no points, the undivided sum when the
// total weight is not positive.
double R2AverageDistance(const R2Point& center, const RNArray<R2Point*>& points,
                         const double* weights = nullptr);
double R2AverageDistance(const R2Point& center, int npoints, const R2Point* points,
                         const double* weights = nullptr);

// Principal axes of the weighted covariance about center, largest variance first,
// each turned toward the side holding more points (so the pair may be left-handed).
// variances (2 values, when not null) receive the variances. A total weight of 0
// gives R2xy_diad and leaves variances untouched.
R2Diad R2PrincipleAxes(const R2Point& center, const RNArray<R2Point*>& points,
                       const double* weights = nullptr, double* variances = nullptr);
R2Diad R2PrincipleAxes(const R2Point& center, int npoints, const R2Point* points,
                       const double* weights = nullptr, double* variances = nullptr);

// Moves the points to the origin (translate nonzero; otherwise they stay around
// their centroid), turns their principal axes onto x and y (rotate nonzero) and
// scales them to mean distance 1 from the centroid (scale nonzero), or, with scale
// 2, along each principal direction by 1 / its variance without turning them unless
// rotate asks for it. The result is marked mirrored when it reverses orientation.
R2Affine R2NormalizationTransformation(const RNArray<R2Point*>& points, int translate, int rotate,
                                       int scale);
R2Affine R2NormalizationTransformation(int npoints, const R2Point* points, int translate,
                                       int rotate, int scale);

// The similarity that maps each point of points2 onto the point of the same index in
// points1: q -> c1 + (s1 / s2) R (q - c2), R a rotation (never a reflection), over
// as many pairs as the smaller set holds. One pair allows only the translation, two
// no rotation; a set whose points all coincide is neither scaled nor turned.
R3Matrix R2AlignPoints(const RNArray<R2Point*>& points1, const RNArray<R2Point*>& points2,
                       const double* weights, int translate, int rotate, int scale);
R3Matrix R2AlignPoints(int npoints, const R2Point* points1, const R2Point* points2,
                       const double* weights, int translate, int rotate, int scale);

// Weighted root-mean-square distance between each point of points1 and the matrix
// applied to its partner in points2; -1 without pairs or with a total weight of 0.
double R2AlignError(const RNArray<R2Point*>& points1, const RNArray<R2Point*>& points2,
                    const R3Matrix& matrix, const double* weights = nullptr);
double R2AlignError(int npoints, const R2Point* points1, const R2Point* points2,
                    const R3Matrix& matrix, const double* weights = nullptr);

#endif
