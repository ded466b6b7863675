// The part of VRML 1.0 text files that carries a mesh: the point lists of
// Coordinate3 nodes and the coordIndex lists of IndexedFaceSet nodes.
#include <cmath>

#include "mesh/R3Mesh.h"
#include "mesh/R3MeshReader.h"

using namespace mesh_reader;

namespace {

// Numbers may be separated by commas and by any white space, tabs included.
bool IsSeparator(char c) { return c == ',' || IsSpace(c); }

// The next token from p on, NUL-terminated in place; null at the end of the line.
char* NextToken(char** p) {
  char* q = *p;
  while (*q && IsSeparator(*q)) q++;
  if (!*q) return nullptr;
  char* token = q;
  while (*q && !IsSeparator(*q)) q++;
  if (*q) *q++ = '\0';
  *p = q;
  return token;
}

}  // namespace

int R3Mesh::ReadVRMLFile(const char* filename) {
  allocation_failed = false;
  FileText text;
  if (!text.Read(filename, "r", OPEN_REPORT_STDERR)) return 0;

  bool in_coordinates = false, in_points = false, in_face_set = false, in_indices = false;
  RNArray<R3MeshVertex*> file_vertices;  // numbered from 0 within this file
  RNArray<R3MeshVertex*> polygon;
  double triple[3];
  int ncoords = 0;
  LineCursor cursor(text);
  int line_number = 0;
  char* line_end;
  while (char* line = cursor.Next(&line_end)) {
    line_number++;
    char* p = SkipSpace(line);
    if (!*p || *p == '#') continue;
    char* token = NextToken(&p);
    if (!token) continue;

    if (in_points) {
      if (token[0] == ']') {
        in_points = false;
        continue;
      }
      for (; token; token = NextToken(&p)) {
        // A token that is no number reads as 0, as strtod gives it.
        const char* end;
        double value = ParseDouble(token, &end);
        if (!std::isfinite(value)) {
          RNFail("Bad coordinate on line %d in file %s", line_number, filename);
          return 0;
        }
        triple[ncoords++] = value;
        if (ncoords == 3) {
          R3MeshVertex* v = CreateVertex(R3Point(triple[0], triple[1], triple[2]), nullptr);
          if (!v) {
            RNFail("Unable to create vertex on line %d in file %s", line_number, filename);
            return 0;
          }
          if (!file_vertices.Insert(v)) return 0;
          ncoords = 0;
        }
      }
    } else if (in_indices) {
      if (token[0] == ']') {
        in_indices = false;
        in_face_set = false;
        continue;
      }
      for (; token; token = NextToken(&p)) {
        // Out of range clamps: below zero it ends a polygon, above it is no vertex.
        long index = ParseLong(token);
        if (index < 0) {
          if (AddFan(this, polygon.Entries(), polygon.NEntries()) < 0) {
            RNFail("Unable to create face on line %d in file %s", line_number, filename);
            return 0;
          }
          polygon.Truncate(0);
        } else if (index >= file_vertices.NEntries()) {
          RNFail("Bad vertex index on line %d in file %s", line_number, filename);
          return 0;
        } else if (!polygon.Insert(file_vertices[static_cast<int>(index)])) {
          return 0;
        }
      }
    } else {
      if (!strcmp(token, "Coordinate3"))
        in_coordinates = true;
      else if (!strcmp(token, "IndexedFaceSet"))
        in_face_set = true;
      else if (!strcmp(token, "point") && in_coordinates)
        in_points = true;
      else if (!strcmp(token, "coordIndex") && in_face_set)
        in_indices = true;
    }
  }
  return NFaces();
}
