#include "tool/PointCloud.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "mesh/R3Mesh.h"
#include "mesh/R3MeshReader.h"
#include "tool/DescriptorRun.h"
#include "tool/Messages.h"

bool IsPointCloud(const R3Mesh& mesh) { return (mesh.NFaces() == 0) && (mesh.NVertices() > 0); }

namespace {

using mesh_reader::IsSpace;

// Whether the file name ends in the extension (lower case, with its dot) in any letter case.
bool HasExtension(const char* filename, const char* extension) {
  const char* dot = strrchr(filename, '.');
  const char* slash = strrchr(filename, '/');
  if (!dot || (slash && (slash > dot))) return false;
  return mesh_reader::StartsWithAnyCase(dot, extension, strlen(extension) + 1);
}

// Whether a line holds nothing to read: white space, or a comment.
bool IsEmptyLine(const char* p) {
  while (IsSpace(*p)) p++;
  return (*p == '\0') || (*p == '#');
}

// Up to `most` numbers of a line into values; the count read, or -1 when the line holds
// anything else (or more than `most`).
int ScanNumbers(const char* p, double* values, int most) {
  int count = 0;
  for (;;) {
    while (IsSpace(*p)) p++;
    if (*p == '\0') return count;
    if (count == most) return -1;
    const char* end = nullptr;
    values[count] = mesh_reader::ParseDouble(p, &end);
    if ((end == p) || !((*end == '\0') || IsSpace(*end))) return -1;
    count++;
    p = end;
  }
}

// Whether the line holds one whole number and nothing else: a count of points.
bool ScanCount(const char* p, long long* count) {
  while (IsSpace(*p)) p++;
  if ((*p < '0') || (*p > '9')) return false;
  char* end = nullptr;
  errno = 0;
  *count = strtoll(p, &end, 10);
  while (IsSpace(*end)) end++;
  return (*end == '\0') && (errno == 0);
}

}  // namespace

bool IsTextCloudName(const char* filename) {
  return HasExtension(filename, ".xyz") || HasExtension(filename, ".pts");
}

int ReadTextCloud(const char* data, size_t size, const char* name, R3Mesh* mesh,
                  std::string* error) {
  error->clear();
  // A binary file (a points file given as the cloud, say) has bytes no text has.
  for (size_t i = 0; i < size; i++) {
    const unsigned char c = (unsigned char)data[i];
    if (!(((c >= 0x20) && (c < 0x7F)) || ((c >= '\t') && (c <= '\r')))) {
      *error = Format(
          "Point cloud %s is not text (byte %zu): clouds are lines of x y z or x y z nx ny nz; "
          "binary points files are given with -points\n",
          name, i);
      return 0;
    }
  }
  // Every point takes a line of at least "0 0 0\n": a larger count is no count of this file.
  const long long most = (long long)(size / 6);
  std::string line;
  int values_per_line = 0, line_number = 0;
  long long declared = -1;
  auto fail = [&](std::string message) {
    mesh->Empty();
    *error = std::move(message);
    return 0;
  };
  for (size_t at = 0; at < size;) {
    const char* start = data + at;
    const char* newline = static_cast<const char*>(memchr(start, '\n', size - at));
    const size_t length = newline ? (size_t)(newline - start) : size - at;
    at += length + 1;
    line.assign(start, length);
    line_number++;
    if (IsEmptyLine(line.c_str())) continue;
    if ((declared < 0) && (mesh->NVertices() == 0) && (values_per_line == 0)) {
      long long count = 0;
      if (ScanCount(line.c_str(), &count)) {
        if (count > most) {
          return fail(
              Format("Point cloud %s declares %lld points on line %d; the file holds at "
                     "most %lld\n",
                     name, count, line_number, most));
        }
        declared = count;
        continue;
      }
    }
    double v[6];
    const int n = ScanNumbers(line.c_str(), v, 6);
    if (((n != 3) && (n != 6)) || (values_per_line && (n != values_per_line))) {
      return fail(Format("Point cloud %s: line %d is not a point (%s)\n", name, line_number,
                         values_per_line ? (values_per_line == 3 ? "x y z, as the lines before"
                                                                 : "x y z nx ny nz, as the lines "
                                                                   "before")
                                         : "x y z, or x y z nx ny nz"));
    }
    values_per_line = n;
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
      return fail(Format("Point %d of point cloud %s is not finite (line %d)\n", mesh->NVertices(),
                         name, line_number));
    }
    const R3Point position(v[0], v[1], v[2]);
    R3MeshVertex* vertex = (n == 6) ? mesh->CreateVertex(position, R3Vector(v[3], v[4], v[5]))
                                    : mesh->CreateVertex(position);
    if (!vertex) return fail(Format("Unable to allocate point cloud %s\n", name));
  }
  if (mesh->NVertices() == 0) return fail(Format("Point cloud %s holds no points\n", name));
  if ((declared >= 0) && (declared != mesh->NVertices())) {
    return fail(Format("Point cloud %s holds %d points, not the %lld its first line declares\n",
                       name, mesh->NVertices(), declared));
  }
  return 1;
}

int ReadTextCloudFile(const char* filename, R3Mesh* mesh, std::string* error) {
  struct stat info;
  if ((stat(filename, &info) != 0) || !S_ISREG(info.st_mode)) {
    *error = Format("Unable to open point cloud file: %s\n", filename);
    return 0;
  }
  FILE* fp = fopen(filename, "rb");
  if (!fp) {
    *error = Format("Unable to open point cloud file: %s\n", filename);
    return 0;
  }
  std::vector<char> data;
  data.reserve((size_t)info.st_size);
  char buffer[1 << 16];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof(buffer), fp)) > 0)
    data.insert(data.end(), buffer, buffer + got);
  const bool failed = ferror(fp) != 0;
  fclose(fp);
  if (failed) {
    *error = Format("Unable to read point cloud file: %s\n", filename);
    return 0;
  }
  return ReadTextCloud(data.data(), data.size(), filename, mesh, error);
}

namespace {

// What a mesh file says of itself: whether it declares faces, and how many vertices.
struct Declared {
  bool known = false;  // the format declares a cloud's size (OFF, PLY, OBJ)
  bool faces = false;
  long long vertices = 0;
};

// The counts of an OFF header: a word holding OFF, then vertex and face counts on that line
// or a later one.
Declared OffDeclared(FILE* fp) {
  Declared declared;
  char* line = nullptr;
  size_t capacity = 0;
  bool seen_word = false;
  while (getline(&line, &capacity, fp) > 0) {
    char* p = line;
    while (IsSpace(*p) || (*p == '\n')) p++;
    if ((*p == '\0') || (*p == '#')) continue;
    if (!seen_word && strstr(p, "OFF")) {
      seen_word = true;
      while (*p && !IsSpace(*p) && (*p != '\n')) p++;
    }
    long long v = 0, f = 0;
    if (sscanf(p, "%lld %lld", &v, &f) == 2) {
      declared.known = true;
      declared.vertices = v;
      declared.faces = (f != 0);
      break;
    }
    if (seen_word && IsEmptyLine(p)) continue;
    break;
  }
  free(line);
  return declared;
}

// The element counts of a PLY header, which is text in every PLY encoding.
Declared PlyDeclared(FILE* fp) {
  Declared declared;
  char* line = nullptr;
  size_t capacity = 0;
  while (getline(&line, &capacity, fp) > 0) {
    char element[64];
    long long count = 0;
    if (sscanf(line, "element %63s %lld", element, &count) == 2) {
      if (!strcmp(element, "vertex")) declared.vertices = count;
      if (!strcmp(element, "face") && (count != 0)) declared.faces = true;
    }
    if (!strncmp(line, "end_header", 10)) {
      declared.known = true;
      break;
    }
  }
  free(line);
  return declared;
}

// The vertex and face lines of an OBJ file.
Declared ObjDeclared(FILE* fp) {
  Declared declared;
  declared.known = true;
  char* line = nullptr;
  size_t capacity = 0;
  while (getline(&line, &capacity, fp) > 0) {
    const char* p = line;
    while (IsSpace(*p)) p++;
    const bool word_ends = IsSpace(p[1]) || (p[1] == '\n') || (p[1] == '\0');
    if ((p[0] == 'v') && word_ends) declared.vertices++;
    if ((p[0] == 'f') && word_ends) declared.faces = true;
  }
  free(line);
  return declared;
}

Declared FileDeclared(const char* filename) {
  Declared declared;
  Declared (*scan)(FILE*) = nullptr;
  if (HasExtension(filename, ".off")) scan = OffDeclared;
  if (HasExtension(filename, ".ply")) scan = PlyDeclared;
  if (HasExtension(filename, ".obj")) scan = ObjDeclared;
  if (!scan) return declared;
  FILE* fp = fopen(filename, "rb");
  if (!fp) return declared;
  declared = scan(fp);
  fclose(fp);
  return declared;
}

}  // namespace

int ReadRunInput(const char* filename, R3Mesh* mesh, std::string* error) {
  error->clear();
  if (IsTextCloudName(filename)) return ReadTextCloudFile(filename, mesh, error);
  std::string no_faces;
  if (ReadRunMesh(mesh, filename, &no_faces)) return 1;
  // The readers find no face in a file of vertices alone; such a file is a cloud when it
  // says it has no faces and every vertex it declares was read. A reader that reported a
  // failure has said why (no_faces is then empty), and nothing is added to its report.
  if ((mesh->NFaces() != 0) || mesh->AllocationFailed() || no_faces.empty()) {
    *error = no_faces;
    return 0;
  }
  const Declared declared = FileDeclared(filename);
  if (!declared.known || declared.faces) {
    *error = no_faces;
    return 0;
  }
  if (declared.vertices <= 0) {
    *error = Format("Point cloud %s holds no points\n", filename);
  } else if (declared.vertices != mesh->NVertices()) {
    *error = Format("Point cloud %s holds %d of the %lld points it declares\n", filename,
                    mesh->NVertices(), declared.vertices);
  }
  if (!error->empty()) {
    mesh->Empty();
    return 0;
  }
  return 1;
}

R3Point CloudCentroid(const R3Mesh& mesh) {
  R3Vector sum(0, 0, 0);
  const int n = mesh.NVertices();
  for (int i = 0; i < n; i++) sum += mesh.VertexPosition(mesh.Vertex(i)).Vector();
  if (n > 0) sum /= (double)n;
  return R3Point(sum.X(), sum.Y(), sum.Z());
}

double CloudAverageRadius(const R3Mesh& mesh) {
  const R3Point centroid = CloudCentroid(mesh);
  const int n = mesh.NVertices();
  double sum = 0;
  for (int i = 0; i < n; i++) sum += R3Distance(mesh.VertexPosition(mesh.Vertex(i)), centroid);
  return (n > 0) ? sum / n : 0.0;
}

int CheckCloud(const R3Mesh& mesh, const char* name, std::string* error) {
  const int n = mesh.NVertices();
  for (int i = 0; i < n; i++) {
    const R3Point& p = mesh.VertexPosition(mesh.Vertex(i));
    if (!std::isfinite(p.X()) || !std::isfinite(p.Y()) || !std::isfinite(p.Z())) {
      *error = Format("Point %d of point cloud %s is not finite\n", i, name);
      return 0;
    }
  }
  const R3Point& first = mesh.VertexPosition(mesh.Vertex(0));
  for (int i = 1; i < n; i++) {
    if (!(mesh.VertexPosition(mesh.Vertex(i)) == first)) return 1;
  }
  *error = Format("Point cloud has no extent: all %d points of %s lie at one place\n", n, name);
  return 0;
}
