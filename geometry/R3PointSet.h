// Statistics of point sets and the similarity transformation that best maps one
// set of corresponding points onto another. Weights are per point; a null weight
// array means weight 1 for every point. Each function also takes a count and a
// plain array of points.
#ifndef SIGMESH_GEOMETRY_R3POINTSET_H
#define SIGMESH_GEOMETRY_R3POINTSET_H

#include "foundation/RNBasics.h"
#include "geometry/R3Affine.h"
#include "geometry/R3Point.h"
#include "geometry/R3Triad.h"
#include "geometry/R4Matrix.h"

// Sum of w p over the sum of w; the undivided sum when the total weight is not
// positive (the origin for no points).
R3Point R3Centroid(const RNArray<R3Point*>& points, const double* weights = nullptr);
R3Point R3Centroid(int npoints, const R3Point* points, const double* weights = nullptr);

// Weighted mean distance from center; 0 for no points, the undivided sum when the
// total weight is not positive.
double R3AverageDistance(const R3Point& center, const RNArray<R3Point*>& points,
                         const double* weights = nullptr);
double R3AverageDistance(const R3Point& center, int npoints, const R3Point* points,
                         const double* weights = nullptr);

// Principal axes of the weighted covariance about center, largest variance first,
// each of the first two turned toward the side holding more points, the third their
// cross product. variances (3 values, when not null) receive the variances. A total
// weight of 0 gives R3xyz_triad and leaves variances untouched.
R3Triad R3PrincipleAxes(const R3Point& center, const RNArray<R3Point*>& points,
                        const double* weights = nullptr, double* variances = nullptr);
R3Triad R3PrincipleAxes(const R3Point& center, int npoints, const R3Point* points,
                        const double* weights = nullptr, double* variances = nullptr);

// Moves the points to the origin (translate nonzero; otherwise they stay around
// their centroid), turns their principal axes onto x, y, z (rotate nonzero) and
// scales them to mean distance 1 from the centroid (scale nonzero), or, with scale
// 2, each principal direction by 1 / its variance.
R3Affine R3NormalizationTransformation(const RNArray<R3Point*>& points, int translate, int rotate,
                                       int scale);
R3Affine R3NormalizationTransformation(int npoints, const R3Point* points, int translate,
                                       int rotate, int scale);

// The similarity that maps each point of points2 onto the point of the same index
// in points1: q -> c1 + (s1 / s2) R (q - c2), over as many pairs as the smaller set
// holds. One pair allows only the translation, two no rotation; a set whose points
// all coincide is neither scaled nor turned.
R4Matrix R3AlignPoints(const RNArray<R3Point*>& points1, const RNArray<R3Point*>& points2,
                       const double* weights, int translate, int rotate, int scale);
R4Matrix R3AlignPoints(int npoints, const R3Point* points1, const R3Point* points2,
                       const double* weights, int translate, int rotate, int scale);

// Weighted root-mean-square distance between each point of points1 and the matrix
// applied to its partner in points2; -1 without pairs or with a total weight of 0.
double R3AlignError(const RNArray<R3Point*>& points1, const RNArray<R3Point*>& points2,
                    const R4Matrix& matrix, const double* weights = nullptr);
double R3AlignError(int npoints, const R3Point* points1, const R3Point* points2,
                    const R4Matrix& matrix, const double* weights = nullptr);
// The same between (p1 - center1) / scale1 and R (p2 - center2) / scale2, with only
// the rotation part of the matrix acting.
double R3AlignError(const RNArray<R3Point*>& points1, const RNArray<R3Point*>& points2,
                    const R3Point& center1, const R3Point& center2, double scale1, double scale2,
                    const R4Matrix& rotation, const double* weights = nullptr);
double R3AlignError(int npoints, const R3Point* points1, const R3Point* points2,
                    const R3Point& center1, const R3Point& center2, double scale1, double scale2,
                    const R4Matrix& rotation, const double* weights = nullptr);

#endif
