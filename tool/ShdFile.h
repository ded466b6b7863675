#ifndef SIGMESH_TOOL_SHDFILE_H
#define SIGMESH_TOOL_SHDFILE_H

#include "foundation/RNBasics.h"
#include "tool/Points.h"

class R3Grid;

// Magic number at the start of an SHD file written with a header.
constexpr unsigned int SHD_MAGIC = 0xFAC6804Fu;

// Refuses, with a message, points whose positions the header's single-precision
// records cannot hold. Returns 1 when all fit.
int CheckHeaderPoints(const RNArray<Point*>* points);

// Computes the descriptor of every point and writes the SHD file at path: the optional
// header, then one record (count, values) per point in point order. Points are computed
// on `nthreads` worker threads (0: every core) and written in order, so the file and the
// progress output do not depend on the thread count. The file is the run's output
// (OpenOutput), opened here if it is not open yet, and put in place at the end. Returns the
// number of points, 0 when the file cannot be opened or its header cannot be written;
// other failures end the run.
int WriteDescriptors(R3Grid* grid, const RNArray<Point*>* points, int with_header, int shell_count,
                     int band_limit, double radius, double sigma, const char* path);

#endif
