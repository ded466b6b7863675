// CATT files: numbered corners, then planes that list their corner numbers.
#include <cctype>
#include <cerrno>
#include <climits>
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

const char* SkipSpace(const char* p) {
  while (isspace(static_cast<unsigned char>(*p))) p++;
  return p;
}

bool ScanInt(const char** p, long* value) {
  char* end;
  errno = 0;
  long v = strtol(*p, &end, 10);
  if (end == *p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *p = end;
  *value = v;
  return true;
}

bool ScanDouble(const char** p, double* value) {
  char* end;
  double v = strtod(*p, &end);
  if (end == *p || !std::isfinite(v)) return false;
  *p = end;
  *value = v;
  return true;
}

// The next word (as "%s" reads it), or false when the line has none.
bool ScanWord(const char** p, std::string* word) {
  const char* start = SkipSpace(*p);
  const char* end = start;
  while (*end && !isspace(static_cast<unsigned char>(*end))) end++;
  if (end == start) return false;
  word->assign(start, end);
  *p = end;
  return true;
}

}  // namespace

int R3Mesh::ReadCattFile(const char* filename) {
  FILE* fp = fopen(filename, "r");
  if (!fp) {
    RNFail("Unable to open file %s", filename);
    return 0;
  }
  enum { kNone, kCorners, kPlanes } section = kNone;
  std::string line, word, second, third;
  std::vector<R3MeshVertex*> corners;
  int line_number = 0;
  while (ReadWholeLine(fp, &line)) {
    line_number++;
    const char* p = SkipSpace(line.c_str());
    if (!*p) continue;
    if (*p == '%') {
      const char* q = p;
      ScanWord(&q, &word);
      if (word == "%CORNERS") {
        section = kCorners;
      } else if (word == "%PLANES") {
        section = kPlanes;
      } else if (word == "%EOF") {
        break;
      } else {
        section = kNone;
      }
      continue;
    }
    if (section == kCorners) {
      long number;
      double x, y, z;
      if (!ScanInt(&p, &number) || !ScanDouble(&p, &x) || !ScanDouble(&p, &y) ||
          !ScanDouble(&p, &z)) {
        RNFail("Syntax error on line %d in file %s", line_number, filename);
        fclose(fp);
        return 0;
      }
      CreateVertex(R3Point(x, y, z), nullptr);
    } else if (section == kPlanes) {
      long number;
      if (!ScanInt(&p, &number) || !ScanWord(&p, &second) || !ScanWord(&p, &third) ||
          second != "/" || third != "/RIGID") {
        RNFail("Syntax error on line %d in file %s", line_number, filename);
        fclose(fp);
        return 0;
      }
      if (!ReadWholeLine(fp, &line)) break;
      line_number++;
      // Only blanks and tabs separate corner numbers, so a blank before the line
      // end leaves the line end as a token of its own, which is no corner.
      corners.clear();
      const char* t = line.c_str();
      for (;;) {
        while (*t == ' ' || *t == '\t') t++;
        if (!*t) break;
        const char* end = t;
        while (*end && *end != ' ' && *end != '\t') end++;
        std::string token(t, end);
        t = end;
        errno = 0;
        long k = strtol(token.c_str(), nullptr, 10);
        if (errno == ERANGE || k < 1 || k > NVertices()) {
          RNFail("Bogus vertex index on line %d in file %s", line_number, filename);
          fclose(fp);
          return 0;
        }
        corners.push_back(vertices[static_cast<int>(k - 1)]);
      }
      for (size_t j = 2; j < corners.size(); j++) {
        R3MeshVertex* va = corners[0];
        R3MeshVertex* vb = corners[j - 1];
        R3MeshVertex* vc = corners[j];
        if (va == vb || vb == vc || vc == va) continue;
        CreateFace(va, vb, vc, nullptr);
      }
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

int R3Mesh::WriteCattFile(const char* filename) {
  FILE* fp = fopen(filename, "w");
  if (!fp) {
    RNFail("Unable to open file %s", filename);
    return 0;
  }
  // Every write is checked: a full disk must not pass for a written file.
  bool ok = fprintf(fp, "%%CORNERS\n\n") >= 0;
  for (int i = 0; ok && i < NVertices(); i++) {
    const R3Point& p = vertices[i]->position;
    ok = fprintf(fp, "%d %g %g %g\n", i + 1, p.X(), p.Y(), p.Z()) >= 0;
  }
  ok = ok && fprintf(fp, "\n%%PLANES\n\n") >= 0;
  for (int i = 0; ok && i < NFaces(); i++) {
    const R3MeshFace* face = faces[i];
    ok = fprintf(fp, "%d / /RIGID\n%d %d %d\n\n", i, face->vertex[0]->id + 1,
                 face->vertex[1]->id + 1, face->vertex[2]->id + 1) >= 0;
  }
  ok = ok && fprintf(fp, "%%EOF\n") >= 0;
  if (fclose(fp) != 0) ok = false;
  if (!ok) {
    RNFail("Unable to write file %s", filename);
    return 0;
  }
  return NFaces();
}
