// CATT files: numbered corners, then planes that list their corner numbers.
#include <cmath>
#include <cstring>

#include "mesh/R3Mesh.h"
#include "mesh/R3MeshReader.h"

using namespace mesh_reader;

namespace {

bool ScanFiniteDouble(char** p, double* value) {
  return ScanDouble(p, value) && std::isfinite(*value);
}

// The next word (as "%s" reads it), NUL-terminated in place, or null when the line has
// none.
char* ScanWord(char** p) {
  char* start = SkipSpace(*p);
  if (!*start) return nullptr;
  char* end = SkipWord(start);
  if (*end) *end++ = '\0';
  *p = end;
  return start;
}

bool IsWord(const char* word, const char* expected) { return word && !strcmp(word, expected); }

}  // namespace

int R3Mesh::ReadCattFile(const char* filename) {
  allocation_failed = false;
  FileText text;
  if (!text.Read(filename, "r", OPEN_REPORT_RNFAIL)) return 0;
  const char* text_end = text.Data() + text.Size();

  enum { kNone, kCorners, kPlanes } section = kNone;
  RNArray<R3MeshVertex*> corners;
  LineCursor cursor(text);
  int line_number = 0;
  char* line_end;
  while (char* line = cursor.Next(&line_end)) {
    line_number++;
    char* p = SkipSpace(line);
    if (!*p) continue;
    if (*p == '%') {
      char* word = ScanWord(&p);
      if (IsWord(word, "%CORNERS")) {
        section = kCorners;
      } else if (IsWord(word, "%PLANES")) {
        section = kPlanes;
      } else if (IsWord(word, "%EOF")) {
        break;
      } else {
        section = kNone;
      }
      continue;
    }
    if (section == kCorners) {
      int number;
      double x, y, z;
      if (!ScanInt(&p, &number) || !ScanFiniteDouble(&p, &x) || !ScanFiniteDouble(&p, &y) ||
          !ScanFiniteDouble(&p, &z)) {
        RNFail("Syntax error on line %d in file %s", line_number, filename);
        return 0;
      }
      if (!CreateVertex(R3Point(x, y, z), nullptr)) {
        RNFail("Unable to create vertex on line %d in file %s", line_number, filename);
        return 0;
      }
    } else if (section == kPlanes) {
      int number;
      if (!ScanInt(&p, &number) || !IsWord(ScanWord(&p), "/") || !IsWord(ScanWord(&p), "/RIGID")) {
        RNFail("Syntax error on line %d in file %s", line_number, filename);
        return 0;
      }
      char* t = cursor.Next(&line_end);
      if (!t) break;
      line_number++;
      // Only blanks and tabs separate corner numbers, so the line end is part of the
      // last token: after a blank (or alone) it is a token of its own, which is no corner.
      bool line_end_alone =
          line_end < text_end && (line_end == t || line_end[-1] == ' ' || line_end[-1] == '\t');
      corners.Truncate(0);
      long k;
      while (NextTokenLong(&t, &k)) {
        // A number out of range clamps, and so is no corner either.
        if (k < 1 || k > NVertices()) {
          RNFail("Bogus vertex index on line %d in file %s", line_number, filename);
          return 0;
        }
        if (!corners.Insert(vertices[static_cast<int>(k - 1)])) return 0;
      }
      if (line_end_alone) {
        RNFail("Bogus vertex index on line %d in file %s", line_number, filename);
        return 0;
      }
      if (AddFan(this, corners.Entries(), corners.NEntries()) < 0) {
        RNFail("Unable to create face on line %d in file %s", line_number, filename);
        return 0;
      }
    }
  }
  return NFaces();
}

int R3Mesh::WriteCattFile(const char* filename) {
  FILE* fp = OpenToWrite(filename, "w");
  if (!fp) return 0;
  // Every write is checked: a full disk must not pass for a written file.
  bool ok = fprintf(fp, "%%CORNERS\n\n") >= 0;
  for (int i = 0; ok && i < NVertices(); i++) {
    const R3Point& p = vertices[i]->position;
    ok = fprintf(fp, "%d ", i + 1) >= 0 && PrintTriple(fp, "", p.X(), p.Y(), p.Z(), "\n") >= 0;
  }
  ok = ok && fprintf(fp, "\n%%PLANES\n\n") >= 0;
  for (int i = 0; ok && i < NFaces(); i++) {
    const R3MeshFace* face = faces[i];
    ok = fprintf(fp, "%d / /RIGID\n%d %d %d\n\n", i, face->vertex[0]->id + 1,
                 face->vertex[1]->id + 1, face->vertex[2]->id + 1) >= 0;
  }
  ok = ok && fprintf(fp, "%%EOF\n") >= 0;
  return FinishWrite(fp, ok, filename, NFaces());
}
