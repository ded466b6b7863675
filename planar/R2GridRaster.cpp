// Rasterization into the 2D grid: bilinear splats, digital segments, polygons by scan lines
// and disks. Every rasterizer adds its value and skips samples outside the grid.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "planar/R2Grid.h"

void R2Grid::RasterizeGridPoint(double x, double y, double value) {
  if (!IsInside(x, y)) return;
  int i = (int)x, j = (int)y;
  int i1 = (i + 1 < resolution[0]) ? i + 1 : i;
  int j1 = (j + 1 < resolution[1]) ? j + 1 : j;
  double fx = x - i, fy = y - j;
  values[i + j * row_size] += value * (1 - fx) * (1 - fy);
  values[i + j1 * row_size] += value * (1 - fx) * fy;
  values[i1 + j * row_size] += value * fx * (1 - fy);
  values[i1 + j1 * row_size] += value * fx * fy;
}

void R2Grid::RasterizeGridSpan(const int p1[2], const int p2[2], double value) {
  // In 64 bits: the difference of two ints does not fit one.
  long long d[2] = {(long long)p2[0] - p1[0], (long long)p2[1] - p1[1]};
  int major = (std::llabs(d[0]) < std::llabs(d[1])) ? 1 : 0, minor = 1 - major;
  long long n = std::llabs(d[major]), m = std::llabs(d[minor]);
  if (n == 0) {
    if (IsInside(p1[0], p1[1])) values[p1[0] + p1[1] * row_size] += value;
    return;
  }
  int major_step = d[major] < 0 ? -1 : 1, minor_step = d[minor] < 0 ? -1 : 1;
  // Only the steps whose major coordinate lies in the grid can reach a sample, so a span far
  // longer than the grid costs no more than one across it.
  long long first = 0, last = n, start = p1[major], end = resolution[major] - 1LL;
  if (major_step > 0) {
    first = std::max(first, -start);
    last = std::min(last, end - start);
  } else {
    first = std::max(first, start - end);
    last = std::min(last, start);
  }
  for (long long k = first; k <= last; k++) {
    long long c[2];
    c[major] = start + major_step * k;
    // k * m < 2^64 but may not fit a signed 64-bit product.
    long long offset = (long long)((unsigned __int128)k * (unsigned long long)m / n);
    c[minor] = p1[minor] + minor_step * offset;
    if (c[minor] >= 0 && c[minor] < resolution[minor])
      values[c[0] + c[1] * (long long)row_size] += value;
  }
}

void R2Grid::RasterizeGridTriangle(const int p1[2], const int p2[2], const int p3[2],
                                   double value) {
  const R2Point points[3] = {R2Point(p1[0], p1[1]), R2Point(p2[0], p2[1]), R2Point(p3[0], p3[1])};
  RasterizeGridPolygon(R2Polygon(points, 3), value);
}

namespace {

// Where an edge crosses a scan line, and whether it goes up (-1) or down (+1) there.
struct Crossing {
  double x;
  int direction;
};

// Sorts by x; crossings closer than RN_EPSILON to their neighbour form one cluster, ordered
// by direction with -1 first. Clustering after an exact sort keeps the order well defined
// where a tolerant comparison would not be transitive.
void SortCrossings(std::vector<Crossing>* crossings) {
  std::sort(crossings->begin(), crossings->end(),
            [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
  size_t begin = 0;
  for (size_t k = 1; k <= crossings->size(); k++) {
    if (k < crossings->size() && (*crossings)[k].x - (*crossings)[k - 1].x <= RN_EPSILON) continue;
    std::stable_sort(
        crossings->begin() + begin, crossings->begin() + k,
        [](const Crossing& a, const Crossing& b) { return a.direction < b.direction; });
    begin = k;
  }
}

}  // namespace

void R2Grid::RasterizeGridPolygon(const R2Polygon& polygon, double value) {
  if (size == 0) return;
  R2Polygon clipped(polygon);
  clipped.Clip(R2Box(0, 0, resolution[0] - 1, resolution[1] - 1));
  if (clipped.NPoints() == 0) return;
  if (clipped.NPoints() == 1) {
    RasterizeGridPoint(clipped.Point(0).X(), clipped.Point(0).Y(), value);
    return;
  }
  if (polygon.NPoints() == 2 || clipped.NPoints() == 2) {
    // A segment: clipping a two-corner polygon may repeat the crossings on the box, so its
    // ends are the two corners farthest apart.
    int a = 0, b = 1;
    double longest = -1;
    for (int p = 0; p < clipped.NPoints(); p++) {
      for (int q = p + 1; q < clipped.NPoints(); q++) {
        double d = (clipped.Point(p) - clipped.Point(q)).Length();
        if (d > longest) {
          longest = d;
          a = p;
          b = q;
        }
      }
    }
    const R2Point& pa = clipped.Point(a);
    const R2Point& pb = clipped.Point(b);
    int p1[2] = {Floor(pa.X() + 0.5), Floor(pa.Y() + 0.5)};
    int p2[2] = {Floor(pb.X() + 0.5), Floor(pb.Y() + 0.5)};
    RasterizeGridSpan(p1, p2, value);
    return;
  }
  // A row counts as crossed by an edge with one end below it and the other at or above it, so
  // a polygon clipped at row 0 would leave row 0 empty although the polygon covers it. The
  // fill therefore clips one row lower; rows below 0 are not scanned.
  R2Polygon fill(polygon);
  fill.Clip(R2Box(0, -1, resolution[0] - 1, resolution[1] - 1));
  int npoints = fill.NPoints();
  // Room for every edge once: a row adds no more, so the scan allocates nothing further.
  std::vector<Crossing> crossings;
  try {
    crossings.reserve(npoints);
  } catch (const std::bad_alloc&) {
    RNFail("Unable to allocate crossings of a polygon of %d points", npoints);
    return;
  }
  for (int j = 0; j < resolution[1]; j++) {
    crossings.clear();
    // The edges in order, from the last corner to the first one first.
    for (int k = 0; k < npoints; k++) {
      const R2Point& r = fill.Point(k == 0 ? npoints - 1 : k - 1);
      const R2Point& p = fill.Point(k);
      double c = r.Y() - j, d = p.Y() - j;
      if (c < 0 && 0 <= d)
        crossings.push_back({p.X() + (r.X() - p.X()) * d / (d - c), -1});
      else if (d < 0 && 0 <= c)
        crossings.push_back({r.X() + (p.X() - r.X()) * c / (c - d), 1});
    }
    if (crossings.size() < 2) continue;
    SortCrossings(&crossings);
    // A span runs from a crossing to the next one of the other direction; the crossings of
    // its own direction in between are passed over. Two spans whose rounded ends meet share
    // a sample, which receives the value once.
    size_t a = 0;
    int filled = -1;
    while (a + 1 < crossings.size()) {
      size_t e = a + 1;
      while (e < crossings.size() && crossings[e].direction == crossings[a].direction) e++;
      if (e == crossings.size()) break;
      if (std::isnan(crossings[a].x) || std::isnan(crossings[e].x)) break;
      int i0 = std::max(filled + 1, Floor(crossings[a].x + 0.5));
      int i1 = std::min(resolution[0] - 1, Floor(crossings[e].x + 0.5));
      double* row = values + (size_t)j * row_size;
      for (int i = i0; i <= i1; i++) row[i] += value;
      filled = std::max(filled, i1);
      a = e + 1;
    }
  }
}

void R2Grid::RasterizeWorldPolygon(const R2Polygon& polygon, double value) {
  R2Polygon grid_polygon(polygon);
  grid_polygon.Transform(world_to_grid);
  RasterizeGridPolygon(grid_polygon, value);
}

void R2Grid::RasterizeGridCircle(const R2Point& center, double radius, double value) {
  double cx = center.X(), cy = center.Y();
  if (std::isnan(cx) || std::isnan(cy) || std::isnan(radius)) return;
  // Floored bounds leave empty ranges for a disk whose bounding box misses the grid.
  int jlo = std::max(0, Floor(cy - radius + 0.5));
  int jhi = std::min(resolution[1] - 1, Floor(cy + radius + 0.5));
  for (int j = jlo; j <= jhi; j++) {
    // Rows that the rounding of the row range adds beyond the disk have no samples.
    double radicand = radius * radius - (j - cy) * (j - cy);
    if (!(radicand >= 0)) continue;
    double h = std::sqrt(radicand);
    int ilo = std::max(0, Floor(cx - h + 0.5));
    int ihi = std::min(resolution[0] - 1, Floor(cx + h + 0.5));
    double* row = values + (size_t)j * row_size;
    for (int i = ilo; i <= ihi; i++) row[i] += value;
  }
}
