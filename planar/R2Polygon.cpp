#include "planar/R2Polygon.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "foundation/RNError.h"
#include "foundation/RNFile.h"
#include "planar/R2Contain.h"
#include "planar/R2Halfspace.h"
#include "planar/R2PointSet.h"
#include "planar/R2Transformation.h"

R2Polygon::R2Polygon() : points(nullptr), npoints(0), bbox(R2null_box) {}

// A copy of the corners made with new[]; null for a count below 1, and null after the
// report when memory runs out (the copy is then empty).
static R2Point* CopyCorners(const R2Point* corners, int ncorners) {
  if (ncorners < 1) return nullptr;
  R2Point* copy = new (std::nothrow) R2Point[ncorners];
  if (!copy) {
    RNFail("Unable to allocate %d points for polygon", ncorners);
    return nullptr;
  }
  for (int i = 0; i < ncorners; i++) copy[i] = corners[i];
  return copy;
}

R2Polygon::R2Polygon(const R2Point* corners, int ncorners)
    : points(nullptr), npoints(0), bbox(R2null_box) {
  Adopt(CopyCorners(corners, ncorners), ncorners);
}

R2Polygon::R2Polygon(const R2Polygon& polygon) : R2Polygon(polygon.points, polygon.npoints) {}

R2Polygon& R2Polygon::operator=(const R2Polygon& polygon) {
  if (this != &polygon) Adopt(CopyCorners(polygon.points, polygon.npoints), polygon.npoints);
  return *this;
}

R2Polygon::~R2Polygon() { delete[] points; }

// Takes ownership of corners, which must come from new[] or be null; null gives an empty polygon
// whatever the count. The old array is freed first, so callers finish reading from it before they
// call.
void R2Polygon::Adopt(R2Point* corners, int ncorners) {
  delete[] points;
  points = corners;
  npoints = corners ? ncorners : 0;
  RebuildBox();
}

void R2Polygon::RebuildBox() {
  // Grown from the first corner rather than from R2null_box, whose bound of 1e6
  // would clip corners that lie farther out.
  if (npoints == 0) {
    bbox = R2null_box;
    return;
  }
  bbox = R2Box(points[0], points[0]);
  for (int i = 1; i < npoints; i++) bbox.Union(points[i]);
}

// Walks from corner k in the direction of step (1 or -1), summing edge lengths until they reach
// the radius. The walk stays below a third of the ring, so the walks to both sides cannot meet:
// with 12 corners it ends at most 3 corners away.
R2Point R2Polygon::Neighbour(int k, int step, double radius) const {
  const R2Point& corner = points[Index(k)];
  R2Point q = points[Index(k + step)];
  if (radius <= 0.0) return q;
  double length = R2Distance(q, corner);
  if (length >= radius) return q;
  for (int i = 2; i < npoints / 3; i++) {
    const R2Point& next = points[Index(k + step * i)];
    length += R2Distance(next, q);
    q = next;
    if (length >= radius) break;
  }
  return q;
}

// u leads to the neighbour before the corner and v to the one after it. Returns 0 when either has
// practically no length, as no angle can be formed then.
int R2Polygon::Chords(int k, double radius, R2Vector* u, R2Vector* v) const {
  const R2Point& corner = points[Index(k)];
  *u = Neighbour(k, -1, radius) - corner;
  *v = Neighbour(k, 1, radius) - corner;
  double lu = u->Length(), lv = v->Length();
  return !RNIsZero(lu) && !RNIsZero(lv);
}

// The chord from the earlier to the later neighbour turned clockwise by a right angle: (1, 0)
// gives (0, -1), which points outward on a counterclockwise ring.
R2Vector R2Polygon::Normal(int k, double radius) const {
  if (npoints < 3) return R2null_vector;
  R2Vector d = Neighbour(k, 1, radius) - Neighbour(k, -1, radius);
  R2Vector n(d.Y(), -d.X());
  n.Normalize();
  return n;
}

// Turning angle divided by the length of both chords, positive at convex corners of a
// counterclockwise ring. A unit square with radius 0 gives (pi / 2) / 2, about 0.785. Chords
// without length give -1.
double R2Polygon::Curvature(int k, double radius) const {
  if (npoints < 3) return 0.0;
  R2Vector u, v;
  if (!Chords(k, radius, &u, &v)) return -1.0;
  double a = R2InteriorAngle(u, v);
  double sign = (u.Cross(v) > 0.0) ? -1.0 : 1.0;
  return (RN_PI - a) * sign / (u.Length() + v.Length());
}

double R2Polygon::InteriorAngle(int k, double radius) const {
  if (npoints < 3) return 0.0;
  R2Vector u, v;
  if (!Chords(k, radius, &u, &v)) return -1.0;
  double a = R2InteriorAngle(u, v);
  // A positive cross product marks a reflex corner of a counterclockwise ring, so 90 degrees
  // between the chords becomes 270.
  return (u.Cross(v) > 0.0) ? RN_TWO_PI - a : a;
}

// Considers corners only, not the edges between them; on a tie the lowest index wins.
R2Point R2Polygon::ClosestPoint(const R2Point& p) const {
  if (npoints == 0) return R2null_point;
  int best = 0;
  double best_d2 = R2SquaredDistance(p, points[0]);
  for (int i = 1; i < npoints; i++) {
    double d2 = R2SquaredDistance(p, points[i]);
    if (d2 < best_d2) {
      best_d2 = d2;
      best = i;
    }
  }
  return points[best];
}

void R2Polygon::Draw(RNFlags) const {}
bool R2Polygon::IsPoint() const { return npoints == 1; }
bool R2Polygon::IsLinear() const { return npoints == 2; }

bool R2Polygon::IsConvex() const {
  RNAbort("Not implemented");
  return false;
}

// Shoelace sum, signed: positive for a counterclockwise ring, negative for a clockwise one. The
// unit square from (0, 0) sums 0 + 0 + 1 + 1 = 2, which is halved to 1.
double R2Polygon::Area() const {
  if (npoints < 3) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < npoints; i++) {
    const R2Point& a = points[i == 0 ? npoints - 1 : i - 1];
    const R2Point& b = points[i];
    sum += a.X() * b.Y() - b.X() * a.Y();
  }
  return 0.5 * sum;
}

// The closing edge counts too, so two corners 3 apart give 6.
double R2Polygon::Perimeter() const {
  if (npoints < 2) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < npoints; i++)
    sum += R2Distance(points[i == 0 ? npoints - 1 : i - 1], points[i]);
  return sum;
}

// The mean of the corners, not the centre of the area: extra corners along one edge pull it that
// way.
R2Point R2Polygon::Centroid() const {
  if (npoints == 0) return R2null_point;
  R2Point sum(0.0, 0.0);
  for (int i = 0; i < npoints; i++) sum += points[i];
  return sum / npoints;
}

const R2Shape& R2Polygon::BShape() const { return bbox; }
R2Box R2Polygon::BBox() const { return bbox; }
R2Circle R2Polygon::BCircle() const { return bbox.BCircle(); }
void R2Polygon::Empty() { Adopt(nullptr, 0); }

void R2Polygon::Transform(const R2Transformation& transformation) {
  for (int i = 0; i < npoints; i++) transformation.Apply(points[i]);
  RebuildBox();
}

void R2Polygon::Print(FILE* fp) const {
  fprintf(fp, "%d\n", npoints);
  for (int i = 0; i < npoints; i++) fprintf(fp, "%12.6f %12.6f\n", points[i].X(), points[i].Y());
}

namespace {

// One white-space separated word of at most 63 characters; a longer one is no
// number this reader accepts.
bool ReadWord(FILE* fp, char (&word)[64]) {
  if (fscanf(fp, "%63s", word) != 1) return false;
  // A word cut off at 63 characters is followed by more of itself instead of white space, which is
  // how it is told apart.
  int c = fgetc(fp);
  if (c == EOF) return true;
  ungetc(c, fp);
  return std::isspace(c) != 0;
}

// A whole word as a decimal int; out of range counts as unreadable.
bool ReadInt(FILE* fp, int* value) {
  char word[64];
  if (!ReadWord(fp, word)) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  long v = strtol(word, &end, 10);
  if (end == word || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// A whole word as a double.
bool ReadDouble(FILE* fp, double* value) {
  char word[64];
  if (!ReadWord(fp, word)) return false;
  char* end = nullptr;
  *value = strtod(word, &end);
  return end != word && *end == '\0';
}

}  // namespace

int R2Polygon::ReadTheraFile(const char* filename) {
  if (!RNIsRegularFile(filename)) return 0;
  RNFileHandle file(fopen(filename, "r"));
  if (!file) {
    fprintf(stderr, "Unable to open polygon file: %s\n", filename);
    return 0;
  }
  FILE* fp = file.get();
  int id = 0, count = 0;
  double x = 0.0, y = 0.0;
  if (!ReadInt(fp, &id) || !ReadInt(fp, &count) || !ReadDouble(fp, &x) || !ReadDouble(fp, &y) ||
      count < 0) {
    fprintf(stderr, "Unable to read polygon file header: %s\n", filename);
    return 0;
  }
  // The count is only a claim: no more corners are reserved than the rest of the file can
  // hold (each takes at least two one-character words and a separator, "0 0\n"), so a count
  // that lies fails at the first missing corner instead of reserving what it names.
  struct stat info;
  long position = ftell(fp);
  long long room = count;
  if ((fstat(fileno(fp), &info) == 0) && (position >= 0)) {
    room = std::min<long long>(count, std::max<long long>(0, info.st_size - position + 1) / 4);
  }
  std::unique_ptr<R2Point[]> corners;
  if (room > 0) {
    corners.reset(new (std::nothrow) R2Point[room]);
    if (!corners) {
      fprintf(stderr, "Unable to allocate points for polygon: %s\n", filename);
      return 0;
    }
  }
  for (int i = 0; i < count; i++) {
    if ((i >= room) || !ReadDouble(fp, &x) || !ReadDouble(fp, &y) || !std::isfinite(x) ||
        !std::isfinite(y)) {
      fprintf(stderr, "Unable to read point %d from polygon file %s\n", i, filename);
      return 0;
    }
    corners[i] = R2Point(x, y);
  }
  R2Point* array = corners.release();
  Adopt(array, count);
  return count;
}

void R2Polygon::Clip(const R2Line& line) {
  if (npoints == 0) return;
  if (npoints == 1) {
    if (R2SignedDistance(line, points[0]) < 0.0) Empty();
    return;
  }
  R2Halfspace inside(line);
  if (R2Contains(inside, bbox)) return;
  R2Line flipped(line);
  flipped.Flip();
  if (R2Contains(R2Halfspace(flipped), bbox)) {
    Empty();
    return;
  }
  // Sutherland-Hodgman over the edges from the last corner to the first and on: an
  // edge that leaves or enters the kept side contributes its crossing, so the output
  // has at most two points per corner.
  R2Point* kept = new (std::nothrow) R2Point[2 * (size_t)npoints];
  if (!kept) {
    RNFail("Unable to allocate points to clip a polygon of %d points", npoints);
    return;
  }
  int nkept = 0;
  const R2Point* b = &points[npoints - 1];
  double db = R2SignedDistance(line, *b);
  for (int i = 0; i < npoints; i++) {
    const R2Point& c = points[i];
    double d = R2SignedDistance(line, c);
    if (d >= 0.0) {
      if (db < 0.0) kept[nkept++] = c + (*b - c) * (d / (d - db));
      kept[nkept++] = c;
    } else if (db >= 0.0) {
      kept[nkept++] = *b + (c - *b) * (db / (db - d));
    }
    b = &c;
    db = d;
  }
  if (nkept == 0) {
    delete[] kept;
    kept = nullptr;
  }
  Adopt(kept, nkept);
}

void R2Polygon::Clip(const R2Box& box) {
  // Each normal points into the box, so that Clip keeps the inside: for x from 2 to 5 the first
  // two distances are x - 2 and 5 - x.
  const R2Line sides[4] = {R2Line(1.0, 0.0, -box.XMin()), R2Line(-1.0, 0.0, box.XMax()),
                           R2Line(0.0, 1.0, -box.YMin()), R2Line(0.0, -1.0, box.YMax())};
  for (const R2Line& side : sides) {
    if (npoints == 0) return;
    Clip(side);
  }
}

R2Line R2Polygon::Tangent(int k, double radius) const {
  if (npoints <= 2) return R2null_line;
  const R2Point& corner = points[Index(k)];
  R2Vector chord = points[Index(k + 1)] - points[Index(k - 1)];
  // Each walk takes the adjacent corner and goes on while it is shorter than the
  // radius, at most n / 3 - 1 corners; with fewer than 6 corners there is no walk,
  // and one corner has no axis.
  int most = npoints / 3 - 1;
  if (most < 1) return R2Line(corner, chord);
  RNArray<R2Point*> around;
  around.Insert(const_cast<R2Point*>(&corner));
  for (int step = -1; step <= 1; step += 2) {
    double length = 0.0;
    const R2Point* previous = &corner;
    for (int j = 1; j <= most; j++) {
      const R2Point* next = &points[Index(k + step * j)];
      around.Insert(const_cast<R2Point*>(next));
      length += R2Distance(*next, *previous);
      previous = next;
      if (length >= radius) break;
    }
  }
  double variances[2] = {0.0, 0.0};
  R2Vector axis = R2PrincipleAxes(R2Centroid(around), around, nullptr, variances).XAxis();
  // Without any spread the axis means nothing, so the chord between the adjacent corners serves
  // instead.
  if (!(variances[0] > 0.0)) return R2Line(corner, chord);
  // The sign of a principal axis says nothing about the order of the ring; the chord makes the
  // tangent run with increasing index.
  if (axis.Dot(chord) < 0.0) axis.Flip();
  return R2Line(corner, axis);
}
