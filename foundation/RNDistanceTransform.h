// Exact squared Euclidean distance transforms of dense arrays of samples, shared by the voxel
// grid and the 2D grid (an array of depth 1). Sample (i, j, k) of an array of resolution
// (nx, ny, nz) is values[i + nx * (j + ny * k)]. Each transform is one pass per axis, every
// line the lower envelope of the parabolas (x - p)^2 + f(p), built in linear time; results are
// exact integers stored as doubles, in samples.
#ifndef SIGMESH_FOUNDATION_RNDISTANCETRANSFORM_H
#define SIGMESH_FOUNDATION_RNDISTANCETRANSFORM_H

// Every sample becomes the squared distance from its position to the nearest seed, a sample
// that was neither 0 nor empty_value (NaN is a seed); every sample becomes far_value when
// there is no seed at all. The work may be split over nthreads threads, with the same result.
// Returns 0, values unchanged, when the line buffers cannot be allocated.
int RNSquaredDistanceTransform(double* values, const int resolution[3], double far_value,
                               int nthreads = 1, double empty_value = 0.0);

// Nearest-seed labelling. The seeds are the samples of labels that are not 0 (NaN included);
// every sample of labels becomes the label of a nearest seed and every sample of distances
// (an array of the same resolution) the squared distance to it, far_value everywhere when
// there is no seed. Returns 0, both arrays unchanged, when buffers cannot be allocated.
int RNVoronoiTransform(double* labels, double* distances, const int resolution[3],
                       double far_value);

#endif
