// The part of VRML 1.0 text files that carries a mesh: the point lists of
// Coordinate3 nodes and the coordIndex lists of IndexedFaceSet nodes.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/R3Mesh.h"

namespace {

// Reads one line, line end included, however long it is. False at end of file.
bool ReadWholeLine(FILE* fp, std::string* line) {
  line->clear();
  char chunk[1024];
  while (fgets(chunk, sizeof(chunk), fp)) {
    line->append(chunk);
    if (!line->empty() && line->back() == '\n') return true;
  }
  return !line->empty();
}

// Numbers may be separated by commas and by any white space, line ends and
// tabs included.
bool IsSeparator(char c) { return c == ',' || isspace(static_cast<unsigned char>(c)); }

void SplitTokens(const char* p, std::vector<std::string>* tokens) {
  tokens->clear();
  for (;;) {
    while (*p && IsSeparator(*p)) p++;
    if (!*p) break;
    const char* end = p;
    while (*end && !IsSeparator(*end)) end++;
    tokens->emplace_back(p, end);
    p = end;
  }
}

}  // namespace

int R3Mesh::ReadVRMLFile(const char* filename) {
  FILE* fp = fopen(filename, "r");
  if (!fp) {
    fprintf(stderr, "Unable to open file %s\n", filename);
    return 0;
  }
  bool in_coordinates = false, in_points = false, in_face_set = false, in_indices = false;
  std::vector<R3MeshVertex*> file_vertices;  // numbered from 0 within this file
  std::vector<R3MeshVertex*> polygon;
  double triple[3];
  int ncoords = 0;
  std::string line;
  std::vector<std::string> tokens;
  int line_number = 0;
  while (ReadWholeLine(fp, &line)) {
    line_number++;
    const char* p = line.c_str();
    while (isspace(static_cast<unsigned char>(*p))) p++;
    if (!*p || *p == '#') continue;
    SplitTokens(p, &tokens);
    if (tokens.empty()) continue;

    if (in_points) {
      if (tokens[0][0] == ']') {
        in_points = false;
        continue;
      }
      for (const std::string& token : tokens) {
        // A token that is no number reads as 0, as strtod gives it.
        double value = strtod(token.c_str(), nullptr);
        if (!std::isfinite(value)) {
          RNFail("Bad coordinate on line %d in file %s", line_number, filename);
          fclose(fp);
          return 0;
        }
        triple[ncoords++] = value;
        if (ncoords == 3) {
          file_vertices.push_back(CreateVertex(R3Point(triple[0], triple[1], triple[2]), nullptr));
          ncoords = 0;
        }
      }
    } else if (in_indices) {
      if (tokens[0][0] == ']') {
        in_indices = false;
        in_face_set = false;
        continue;
      }
      for (const std::string& token : tokens) {
        errno = 0;
        long index = strtol(token.c_str(), nullptr, 10);
        if (index < 0) {
          for (size_t j = 2; j < polygon.size(); j++) {
            R3MeshVertex* va = polygon[0];
            R3MeshVertex* vb = polygon[j - 1];
            R3MeshVertex* vc = polygon[j];
            if (va == vb || vb == vc || vc == va) continue;
            CreateFace(va, vb, vc, nullptr);
          }
          polygon.clear();
        } else if (errno == ERANGE || index >= static_cast<long>(file_vertices.size())) {
          RNFail("Bad vertex index on line %d in file %s", line_number, filename);
          fclose(fp);
          return 0;
        } else {
          polygon.push_back(file_vertices[static_cast<size_t>(index)]);
        }
      }
    } else {
      const std::string& first = tokens[0];
      if (first == "Coordinate3")
        in_coordinates = true;
      else if (first == "IndexedFaceSet")
        in_face_set = true;
      else if (first == "point" && in_coordinates)
        in_points = true;
      else if (first == "coordIndex" && in_face_set)
        in_indices = true;
    }
  }
  // A read error (a directory opens, but does not read) is no end of file.
  if (ferror(fp)) {
    RNFail("Unable to read file %s", filename);
    fclose(fp);
    return 0;
  }
  fclose(fp);
  return NFaces();
}
