#include "tool/Points.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "mesh/R3Mesh.h"
#include "tool/Memory.h"
#include "tool/PointCloud.h"

static int IsFinite(const R3Point& p) {
  return std::isfinite(p.X()) && std::isfinite(p.Y()) && std::isfinite(p.Z());
}

// Whether the bytes are text: printable characters and white space only.
static bool IsText(const unsigned char* bytes, size_t size) {
  if (size == 0) return false;
  for (size_t i = 0; i < size; i++) {
    const unsigned char c = bytes[i];
    if (!(((c >= 0x20) && (c < 0x7F)) || ((c >= '\t') && (c <= '\r')))) return false;
  }
  return true;
}

// Memory a point takes: the record, the allocator's overhead and its slot in an array
// that grows by doubling.
static const double kBytesPerPoint = sizeof(Point) + 16 + 2 * sizeof(void*);

int CheckPointsFile(const char* filename, long long* records) {
  struct stat info;
  if (records) *records = -1;
  if (stat(filename, &info) != 0) {
    fprintf(stderr, "Unable to open points file: %s\n", filename);
    return 0;
  }
  // A device may never end (/dev/zero); pipes end when their writer does.
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
    fprintf(stderr, "Points file is not a regular file or a pipe: %s\n", filename);
    return 0;
  }
  if (!S_ISREG(info.st_mode)) return 1;
  long long count = (long long)info.st_size / 24;
  if (records) *records = count;
  if (count > RNVArray::MaxCapacity()) {
    fprintf(stderr, "Unable to allocate array of points\n");
    return 0;
  }
  double need = count * kBytesPerPoint, budget = MemoryBudget();
  if (need > budget) {
    fprintf(stderr, "Unable to allocate %lld points for %s (%s needed, %s left)\n", count, filename,
            FormatBytes(need).c_str(), FormatBytes(budget).c_str());
    return 0;
  }
  return 1;
}

RNArray<Point*>* ReadPoints(const char* filename) {
  long long expected = -1;
  if (!CheckPointsFile(filename, &expected)) return nullptr;
  RNArray<Point*>* points = new (std::nothrow) RNArray<Point*>();
  if (!points || ((expected > 0) && !points->Resize((int)expected))) {
    fprintf(stderr, "Unable to allocate array of points\n");
    DeletePoints(points);
    return nullptr;
  }

  FILE* fp = fopen(filename, "rb");
  if (!fp) {
    fprintf(stderr, "Unable to open points file: %s\n", filename);
    DeletePoints(points);
    return nullptr;
  }

  // Any failure below: close the file, drop the points, report null.
  auto fail = [&]() -> RNArray<Point*>* {
    fclose(fp);
    DeletePoints(points);
    return nullptr;
  };
  // The first records are read at once, to tell a text file given by mistake (a mesh, a
  // list of coordinates) from points: a whole number of records, so none straddles it.
  unsigned char head[170 * sizeof(float[6])];
  const size_t head_size = fread(head, 1, sizeof(head), fp);
  if (IsText(head, head_size)) {
    fprintf(stderr,
            "Points file %s is text: points files are binary, six little-endian floats per "
            "point (position, normal)\n",
            filename);
    return fail();
  }
  // Appends one record, or reports why it cannot.
  auto add = [&](const float record[6]) {
    // A pipe has no size to check in advance: at every doubling of the array, what the
    // points hold must still fit into what is left, or the next doubling would not.
    const int n = points->NEntries();
    if ((n >= RNVArray::MaxCapacity()) ||
        ((n >= (1 << 16)) && !(n & (n - 1)) && (n * kBytesPerPoint > MemoryBudget()))) {
      fprintf(stderr, "Unable to allocate array of points\n");
      return 0;
    }
    Point* point = new (std::nothrow) Point();
    if (!point) {
      fprintf(stderr, "Unable to create point %d for %s\n", points->NEntries(), filename);
      return 0;
    }
    point->position = R3Point(record[0], record[1], record[2]);
    point->normal = R3Vector(record[3], record[4], record[5]);
    if (!IsFinite(point->position)) {
      fprintf(stderr, "Point %d of points file %s is not finite\n", points->NEntries(), filename);
      delete point;
      return 0;
    }
    if (!points->Insert(point)) {
      delete point;
      fprintf(stderr, "Unable to allocate array of points\n");
      return 0;
    }
    return 1;
  };
  float record[6];
  size_t got = head_size % sizeof(record);
  for (size_t at = 0; at + sizeof(record) <= head_size; at += sizeof(record)) {
    std::memcpy(record, head + at, sizeof(record));
    if (!add(record)) return fail();
  }
  if (head_size == sizeof(head)) {
    while ((got = fread(record, 1, sizeof(record), fp)) == sizeof(record)) {
      if (!add(record)) return fail();
    }
  }

  // A short last record is ignored; a failed read is not the end of the file.
  if (ferror(fp)) {
    fprintf(stderr, "Unable to read points file: %s\n", filename);
    return fail();
  }
  fclose(fp);
  if (points->NEntries() == 0) {
    fprintf(stderr, "No points in points file: %s\n", filename);
    DeletePoints(points);
    return nullptr;
  }
  if (got > 0) {
    fprintf(stderr,
            "Points file %s ends with %zu bytes short of a whole record; they are ignored\n",
            filename, got);
  }
  return points;
}

void DeletePoints(RNArray<Point*>* points) {
  if (!points) return;
  for (int i = 0; i < points->NEntries(); i++) delete (*points)[i];
  delete points;
}

// The mesh's own measures, so that the tool and the library share one formula; a run keeps
// no area per face for them.
R3Point MeshCentroid(const R3Mesh* mesh, double* total_area) {
  if (total_area) *total_area = mesh->PassingArea();
  return mesh->PassingCentroid();
}

RNArray<Point*>* DefaultPoints(const R3Mesh* mesh, const R3Point* center) {
  RNArray<Point*>* points = new (std::nothrow) RNArray<Point*>();
  if (!points) {
    fprintf(stderr, "Unable to allocate array of points\n");
    return nullptr;
  }
  Point* point = new (std::nothrow) Point();
  if (!point) {
    fprintf(stderr, "Unable to create point %d for %s\n", 0, "default point");
    DeletePoints(points);
    return nullptr;
  }
  point->position =
      center ? *center : (IsPointCloud(*mesh) ? CloudCentroid(*mesh) : mesh->PassingCentroid());
  point->normal = R3Vector(0.0, 0.0, 0.0);
  points->Insert(point);
  return points;
}

double WorldRadius(const R3Mesh* mesh, double scale) {
  const double average =
      IsPointCloud(*mesh) ? CloudAverageRadius(*mesh) : mesh->PassingAverageRadius();
  return average * 2.5 * scale;
}
