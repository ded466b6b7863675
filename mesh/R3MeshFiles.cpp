// Choosing a mesh format by file name, and the text formats OFF, OBJ, RAY and STL
// (ASCII, and binary when the file size says so).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "mesh/R3Mesh.h"
#include "mesh/R3MeshReader.h"

using namespace mesh_reader;

namespace {

// Looks up a vertex index read from a file; null when out of range.
R3MeshVertex* VertexAt(const R3Mesh* mesh, long index) {
  // The test runs on the long itself, before the cast, so an index too large for an int is refused
  // rather than narrowed into range. Negative results of the OBJ reader's relative indices are
  // caught here too.
  if (index < 0 || index >= mesh->NVertices()) return nullptr;
  return mesh->Vertex(static_cast<int>(index));
}

// Reserves list room for a count announced by a file, but never more than the
// file can hold at min_bytes per record. Only a head start: the lists grow as
// needed when the room cannot be had. Returns the count reserved for (0 for none).
template <typename T>
int ReserveFromCount(RNArray<T>& list, long count, size_t file_size, size_t min_bytes) {
  if (count <= 0) return 0;
  // The extra one covers a last record without its line end. With min_bytes 2, the three bytes
  // "0\n0" hold two records, and 3 / 2 + 1 gives 2.
  size_t bound = file_size / min_bytes + 1;
  size_t wanted = static_cast<size_t>(count) < bound ? static_cast<size_t>(count) : bound;
  // Keeps the sum passed to Reserve within an int. Comparing against the room left, instead of
  // adding first, means the test itself cannot overflow.
  if (wanted > static_cast<size_t>(INT_MAX - list.NEntries())) return 0;
  list.Reserve(list.NEntries() + static_cast<int>(wanted));
  return static_cast<int>(wanted);
}

// The extension's first four characters name the format, in any letter case.
bool ExtensionIs(const char* extension, const char* format) {
  return StartsWithAnyCase(extension, format, 4);
}

}  // namespace

// Dispatch by extension.

int R3Mesh::ReadFile(const char* filename) {
  // The last dot counts, so "scan.old.ply" is taken as PLY.
  const char* extension = strrchr(filename, '.');
  if (!extension) {
    printf("Filename %s has no extension (e.g., .ply)\n", filename);
    return 0;
  }
  // Zero means failure, but a positive status is not the same figure for every format: the OBJ and
  // RAY readers return the triangles they added, while OFF and STL return the face count of the
  // whole mesh.
  int status;
  if (ExtensionIs(extension, ".obj"))
    status = ReadObjFile(filename);
  else if (ExtensionIs(extension, ".off"))
    status = ReadOffFile(filename);
  else if (ExtensionIs(extension, ".ray"))
    status = ReadRayFile(filename);
  else if (ExtensionIs(extension, ".ply"))
    status = ReadPlyFile(filename);
  else if (ExtensionIs(extension, ".cat"))
    status = ReadCattFile(filename);
  else if (ExtensionIs(extension, ".ifs"))
    status = ReadIfsFile(filename);
  else if (ExtensionIs(extension, ".stl"))
    status = ReadSTLFile(filename);
  else if (ExtensionIs(extension, ".wrl"))
    status = ReadVRMLFile(filename);
  else {
    RNFail("Unable to read file %s (unrecognized extension: %s)\n", filename, extension);
    return 0;
  }
  // A name the mesh already has is kept. This step does not look at status, so a failed read can
  // name the mesh as well.
  if (name[0] == '\0') {
    strncpy(name, filename, sizeof(name) - 1);
    // strncpy adds no terminator when the file name fills the room it is given, so the last byte
    // is set by hand and longer names are cut.
    name[sizeof(name) - 1] = '\0';
  }
  return status;
}

// The set of formats differs from ReadFile: there is no branch for .wrl, so that extension ends in
// the failure at the bottom.
int R3Mesh::WriteFile(const char* filename) {
  const char* extension = strrchr(filename, '.');
  if (!extension) {
    printf("Filename %s has no extension (e.g., .ply)", filename);
    return 0;
  }
  if (ExtensionIs(extension, ".ray")) return WriteRayFile(filename);
  if (ExtensionIs(extension, ".ply")) {
    // The PLY writer answers -1, silently, when it cannot create the file.
    int status = WritePlyFile(filename);
    // Turned into 0 like the other failures here, because -1 would count as true for a caller that
    // only tests the result.
    if (status < 0) {
      RNFail("Unable to write file %s", filename);
      return 0;
    }
    return status;
  }
  if (ExtensionIs(extension, ".obj")) return WriteObjFile(filename);
  if (ExtensionIs(extension, ".off")) return WriteOffFile(filename);
  if (ExtensionIs(extension, ".cat")) return WriteCattFile(filename);
  if (ExtensionIs(extension, ".ifs")) return WriteIfsFile(filename);
  if (ExtensionIs(extension, ".stl")) return WriteSTLFile(filename);
  RNFail("Unable to write file %s (unrecognized extension: %s)", filename, extension);
  return 0;
}

// OFF.

int R3Mesh::ReadOffFile(const char* filename) {
  // Cleared before anything is created, so that a value left by an earlier read does not carry
  // over into this one.
  allocation_failed = false;
  FILE* fp = OpenToRead(filename, "r", OPEN_REPORT_STDERR);
  if (!fp) return 0;
  LineReader cursor(fp, filename);
  RNArray<R3MeshVertex*> corners;
  int line_number = 0;
  // These counts drive the parser. While nverts is 0 the header is still awaited; then nverts
  // lines are taken as vertices, the next nfaces lines as faces, and whatever follows is extra
  // text. A vertex count of 0 therefore can never complete the header.
  int nverts = 0, nfaces = 0;
  int vertex_lines = 0, face_lines = 0;
  // A file that yields no triangle fails, even when the mesh already had faces.
  int triangles = 0;
  char* line_end;
  while (char* line = cursor.Next(&line_end)) {
    // Counted before blank and comment lines are skipped, so the numbers in the messages match the
    // file.
    line_number++;
    char* p = SkipSpace(line);
    if (*p == '\0' || *p == '#') continue;

    if (nverts == 0) {
      int counts[3];
      if (strstr(p, "OFF")) {
        // A word containing OFF, then the counts, possibly on a later line; a
        // vertex count of 0 leaves them to a later line too.
        char* q = SkipWord(p);
        // "OFF 8 6 12" supplies all counts at once. A bare "OFF" fails the first scan and moves on
        // with nverts still 0, so the next line with content is tried as the counts in the branch
        // below. The order matters: counts[0] is looked at only after the scans have filled it.
        if (!ScanInt(&q, &counts[0]) || !ScanInt(&q, &counts[1]) || !ScanInt(&q, &counts[2]) ||
            counts[0] == 0) {
          continue;
        }
      } else {
        char* q = p;
        // Also reached when no OFF word came before, so a file may open directly with its counts.
        // Here a missing number or a vertex count of 0 is final. The third number must be present
        // but is not used afterwards.
        if (!ScanInt(&q, &counts[0]) || !ScanInt(&q, &counts[1]) || !ScanInt(&q, &counts[2]) ||
            counts[0] == 0) {
          RNFail("Syntax error reading header on line %d in file %s\n", line_number, filename);
          return 0;
        }
      }
      if (counts[0] < 0 || counts[1] < 0) {
        RNFail("Syntax error reading header on line %d in file %s\n", line_number, filename);
        return 0;
      }
      nverts = counts[0];
      nfaces = counts[1];
      // The shortest vertex line is "0 0 0\n", the shortest face line "0\n".
      ExpectVertices(ReserveFromCount(vertices, nverts, cursor.FileSize(), 6));
      // Records made ahead take memory at once: no more than a file of triangles as short
      // as "3 0 1 2\n" can bring, whatever the header says.
      const int reserved_faces = ReserveFromCount(faces, nfaces, cursor.FileSize(), 2);
      // For an 8000-byte file that announces 1000000 faces, the list reservation is limited to
      // 8000 / 2 + 1 = 4001 and the records made ahead to 8000 / 8 = 1000.
      ExpectFaces((int)std::min<size_t>((size_t)reserved_faces, cursor.FileSize() / 8));
      continue;
    }

    // Progress is measured in lines of this file, not by NVertices(), because the mesh may have
    // held vertices before the read began.
    if (vertex_lines < nverts) {
      double xyz[3];
      char* q = p;
      if (!ScanPoint(&q, xyz)) {
        RNFail("Syntax error with vertex coordinates on line %d in file %s\n", line_number,
               filename);
        return 0;
      }
      // A separate test from the syntax check: it stops values that were parsed but are infinite
      // or NaN before they become a position.
      if (!IsFinite(xyz, 3)) {
        RNFail("Invalid vertex coordinates on line %d in file %s\n", line_number, filename);
        return 0;
      }
      if (!CreateVertex(R3Point(xyz[0], xyz[1], xyz[2]), nullptr)) {
        RNFail("Unable to create vertex on line %d in file %s\n", line_number, filename);
        return 0;
      }
      vertex_lines++;
      continue;
    }

    if (face_lines < nfaces) {
      // Tokens are separated by blanks and tabs; trailing white space (a CR among
      // it) is no token, so a face that lists too few indices is an error.
      char* end = line_end;
      while (end > p && IsSpace(end[-1])) end--;
      *end = '\0';
      char* q = p;
      long n = 0, index = 0;
      // A count of zero or less reads no indices and hands AddFan an empty list.
      NextTokenLong(&q, &n);
      // One list serves every face, so it must be emptied or the previous face's corners would
      // join this polygon.
      corners.Truncate(0);
      // The announced n is not used to reserve room; the loop stops at the first index that is
      // missing or out of range. "4 0 1 2" fails at k = 3, while in "3 0 1 2 255 0 0" the numbers
      // after the third index are left unread.
      for (long k = 0; k < n; k++) {
        R3MeshVertex* v = NextTokenLong(&q, &index) ? VertexAt(this, index) : nullptr;
        if (!v) {
          RNFail("Syntax error with face on line %d in file %s\n", line_number, filename);
          return 0;
        }
        if (!corners.Insert(v)) return 0;
      }
      // The result is the number of triangles added, negative on failure. A face that yields 0 is
      // no error and still uses up one of the nfaces lines.
      int made = AddFan(this, corners.Entries(), corners.NEntries());
      if (made < 0) {
        RNFail("Unable to create face on line %d in file %s\n", line_number, filename);
        return 0;
      }
      triangles += made;
      face_lines++;
      continue;
    }

    // By now all announced records have been read, so the surplus is reported but does not undo
    // the read: the result is still positive if the file gave triangles.
    RNFail("Found extra text starting at line %d in file %s\n", line_number, filename);
    return triangles ? NFaces() : 0;
  }
  // The loop ends in the same way at the end of the file and on a reading failure; only this test
  // tells them apart.
  if (cursor.Failed()) return 0;
  return triangles ? NFaces() : 0;
}

int R3Mesh::WriteOffFile(const char* filename) {
  FILE* fp = OpenToWrite(filename, "w");
  if (!fp) return 0;
  // The first print that fails clears ok, which stops the loops below. FinishWrite is reached
  // either way and receives both the open file and the outcome.
  int ok =
      fprintf(fp, "OFF\n") >= 0 && fprintf(fp, "%d %d %d\n", NVertices(), NFaces(), NEdges()) >= 0;
  for (int i = 0; ok && i < NVertices(); i++) {
    const R3Point& p = vertices[i]->position;
    ok = PrintTriple(fp, "", p.X(), p.Y(), p.Z(), "\n") >= 0;
  }
  for (int i = 0; ok && i < NFaces(); i++) {
    const R3MeshFace* f = faces[i];
    // Vertices were written in list order and a reader finds them by position, so each id has to
    // equal the vertex's place in the list.
    ok = fprintf(fp, "3 %d %d %d\n", f->vertex[0]->id, f->vertex[1]->id, f->vertex[2]->id) >= 0;
  }
  return FinishWrite(fp, ok, filename, NFaces());
}

// OBJ.

int R3Mesh::ReadObjFile(const char* filename) {
  allocation_failed = false;
  FILE* fp = OpenToRead(filename, "r", OPEN_REPORT_RNFAIL);
  if (!fp) return 0;
  LineReader cursor(fp, filename);
  RNArray<R3MeshVertex*> corners;
  int line_number = 0;
  int triangles = 0;
  char* line_end;
  while (char* line = cursor.Next(&line_end)) {
    line_number++;
    char* p = SkipSpace(line);
    if (*p == '\0' || *p == '#') continue;
    char* keyword_end = SkipWord(p);
    size_t keyword_length = static_cast<size_t>(keyword_end - p);
    // Only one-letter keywords matter here, so "vn", "vt" and "usemtl" lines are passed over in
    // silence, as are one-letter ones other than v and f.
    if (keyword_length != 1) continue;

    if (*p == 'v') {
      double xyz[3];
      char* q = keyword_end;
      if (!ScanPoint(&q, xyz)) {
        RNFail("Syntax error on line %d in file %s", line_number, filename);
        return 0;
      }
      if (!IsFinite(xyz, 3)) {
        RNFail("Invalid vertex coordinates on line %d in file %s", line_number, filename);
        return 0;
      }
      if (!CreateVertex(R3Point(xyz[0], xyz[1], xyz[2]), nullptr)) {
        RNFail("Unable to create vertex on line %d in file %s", line_number, filename);
        return 0;
      }
    } else if (*p == 'f') {
      // Every corner counts, fanned from the first as the other formats' polygons are; each
      // is the vertex part of v, v/vt, v//vn or v/vt/vn. Indices are 1-based, or negative
      // counting back from the last vertex read so far (-1 is the last).
      corners.Truncate(0);
      char* q = keyword_end;
      for (;;) {
        char* word = SkipSpace(q);
        if (*word == '\0') break;
        q = SkipWord(word);
        // The search is limited to this word. In "1 2/3" an unbounded search from the first corner
        // would find the slash of the second.
        char* slash = static_cast<char*>(memchr(word, '/', static_cast<size_t>(q - word)));
        char* word_end = slash ? slash : q;
        // The word is cut for a moment so that ParseLong sees just the vertex part, "7" in
        // "7/2/5". The character must be put back: without a slash word_end is q, and a terminator
        // left there would end the loop after this corner.
        char saved = *word_end;
        *word_end = '\0';
        long index = ParseLong(word);
        *word_end = saved;
        // 0 names no vertex (and LONG_MIN - 1 would overflow).
        R3MeshVertex* v = index > 0   ? VertexAt(this, index - 1)
                          : index < 0 ? VertexAt(this, NVertices() + index)
                                      : nullptr;
        // With 10 vertices read, 1 becomes position 0 and -1 becomes 9, while -11 becomes -1,
        // which VertexAt refuses.
        if (!v) {
          RNFail("Syntax error on line %d in file %s", line_number, filename);
          return 0;
        }
        if (!corners.Insert(v)) return 0;
      }
      // Stricter than the OFF reader, which leaves short polygons to AddFan: a face line with
      // fewer than three corners ends the read.
      if (corners.NEntries() < 3) {
        RNFail("Syntax error on line %d in file %s", line_number, filename);
        return 0;
      }
      int made = AddFan(this, corners.Entries(), corners.NEntries());
      if (made < 0) {
        RNFail("Unable to create face on line %d in file %s", line_number, filename);
        return 0;
      }
      triangles += made;
    }
  }
  if (cursor.Failed()) return 0;
  // Counts only this file's triangles, so a file with vertices alone gives 0, the same as a
  // failure.
  return triangles;
}

int R3Mesh::WriteObjFile(const char* filename) {
  FILE* fp = OpenToWrite(filename, "w");
  if (!fp) return 0;
  int ok = 1;
  for (int i = 0; ok && i < NVertices(); i++) {
    const R3Point& p = vertices[i]->position;
    ok = PrintTriple(fp, "v ", p.X(), p.Y(), p.Z(), "\n") >= 0;
  }
  for (int i = 0; ok && i < NFaces(); i++) {
    const R3MeshFace* f = faces[i];
    // OBJ counts from 1, so id 0 is written as 1; ReadObjFile takes the one off again.
    ok = fprintf(fp, "f %d %d %d\n", f->vertex[0]->id + 1, f->vertex[1]->id + 1,
                 f->vertex[2]->id + 1) >= 0;
  }
  return FinishWrite(fp, ok, filename, NFaces());
}

// RAY.

int R3Mesh::ReadRayFile(const char* filename) {
  allocation_failed = false;
  FileText text;
  if (!text.Read(filename, "r", OPEN_REPORT_RNFAIL)) return 0;

  // Tokens in a stream: numbers after a command are read as the C library's
  // conversions would read them, across line ends.
  char* p = text.Data();
  // Counts tokens that are not consumed as arguments, not just known commands. In "#foo 1 2
  // #vertex" the unknown word and its two numbers are skipped one by one, which makes #vertex
  // number 4.
  int command_number = 0;
  int triangles = 0;
  for (;;) {
    char* token = SkipSpace(p);
    if (*token == '\0') break;
    p = SkipWord(token);
    command_number++;
    size_t length = static_cast<size_t>(p - token);
    // The token is not terminated within the text, so its length is compared as well; otherwise a
    // longer word starting with "#vertex" would match.
    if (length == 7 && !strncmp(token, "#vertex", 7)) {
      double values[8];
      for (int k = 0; k < 8; k++) {
        // Scanning moves p itself past each number, so the next command is looked for after the
        // arguments.
        if (!ScanDouble(&p, &values[k])) {
          RNFail("Unable to read vertex at command %d in file %s", command_number, filename);
          return 0;
        }
      }
      // Position and normal are checked. The last two of the eight numbers must be present but are
      // not used.
      if (!IsFinite(values, 6)) {
        RNFail("Invalid vertex at command %d in file %s", command_number, filename);
        return 0;
      }
      R3Point position(values[0], values[1], values[2]);
      R3MeshVertex* v;
      // An all-zero normal stands for none given, and the vertex is created without one.
      if (values[3] == 0 && values[4] == 0 && values[5] == 0) {
        v = CreateVertex(position, nullptr);
      } else {
        v = CreateVertex(position, R3Vector(values[3], values[4], values[5]), nullptr);
      }
      if (!v) {
        RNFail("Unable to create vertex at command %d in file %s", command_number, filename);
        return 0;
      }
    } else if (length == 15 && !strncmp(token, "#shape_triangle", 15)) {
      int values[4];
      R3MeshVertex* v[3] = {nullptr, nullptr, nullptr};
      bool ok = true;
      for (int k = 0; ok && k < 4; k++) ok = ScanInt(&p, &values[k]);
      // values[0] is not an index; the three corners follow it, hence k + 1. Once a lookup or scan
      // fails, ok stops the remaining steps.
      for (int k = 0; ok && k < 3; k++) ok = (v[k] = VertexAt(this, values[k + 1])) != nullptr;
      if (!ok) {
        RNFail("Unable to read triangle at command %d in file %s", command_number, filename);
        return 0;
      }
      int made = AddFan(this, v, 3, values[0], values[0]);
      if (made < 0) {
        RNFail("Unable to create triangle at command %d in file %s", command_number, filename);
        return 0;
      }
      triangles += made;
    }
  }
  return triangles;
}

int R3Mesh::WriteRayFile(const char* filename) {
  FILE* fp = OpenToWrite(filename, "w");
  if (!fp) return 0;
  int ok = 1;
  for (int i = 0; ok && i < NVertices(); i++) {
    const R3MeshVertex* v = vertices[i];
    const R3Point& p = v->position;
    const R3Vector& n = VertexNormal(v);
    // The two closing zeros fill the eight numbers that ReadRayFile demands after #vertex.
    ok = PrintTriple(fp, "#vertex ", p.X(), p.Y(), p.Z(), " ") >= 0 &&
         PrintTriple(fp, "", n.X(), n.Y(), n.Z(), " 0 0\n") >= 0;
  }
  for (int i = 0; ok && i < NFaces(); i++) {
    const R3MeshFace* f = faces[i];
    // The material goes first, in the place ReadRayFile reads as values[0] and hands to AddFan.
    ok = fprintf(fp, "#shape_triangle %d %d %d %d\n", FaceMaterial(f), f->vertex[0]->id,
                 f->vertex[1]->id, f->vertex[2]->id) >= 0;
  }
  return FinishWrite(fp, ok, filename, NFaces());
}

// STL.

namespace {

// Binary STL: an 80-byte header, a facet count, then 50 bytes per facet. Many
// exporters start the header with "solid", so only the exact size tells.
bool IsBinarySTL(const FileText& text, uint32_t* nfacets) {
  // 80 header bytes plus 4 for the count; a shorter file has no count to decode.
  if (text.Size() < 84) return false;
  uint32_t count = DecodeLittleEndian32(reinterpret_cast<const unsigned char*>(text.Data()) + 80);
  *nfacets = count;
  // 12 facets need exactly 84 + 600 = 684 bytes. The product is taken in 64 bits because from
  // 85899346 facets on it no longer fits in 32.
  return text.Size() == 84 + 50 * static_cast<uint64_t>(count);
}

}  // namespace

int R3Mesh::ReadSTLFile(const char* filename) {
  allocation_failed = false;
  FileText text;
  // Binary mode keeps the bytes as they are on disk, which the exact size test depends on; the
  // ASCII form is then parsed from the same text.
  if (!text.Read(filename, "rb", OPEN_REPORT_RNFAIL)) return 0;

  uint32_t nfacets = 0;
  if (IsBinarySTL(text, &nfacets)) {
    // Each facet brings three vertices and one face, and both totals must stay within an int. For
    // an empty mesh the limit is 715827882 facets. The sums and casts in the reservations below
    // rely on this.
    if (nfacets > static_cast<uint32_t>((INT_MAX - NVertices()) / 3) ||
        nfacets > static_cast<uint32_t>(INT_MAX - NFaces())) {
      RNFail("Too many facets in STL file %s", filename);
      return 0;
    }
    // The count is the file's size, so these are bounded by it.
    vertices.Reserve(NVertices() + 3 * static_cast<int>(nfacets));
    faces.Reserve(NFaces() + static_cast<int>(nfacets));
    ExpectFaces(static_cast<int>(nfacets));
    const unsigned char* record = reinterpret_cast<const unsigned char*>(text.Data()) + 84;
    for (uint32_t i = 0; i < nfacets; i++, record += 50) {
      R3MeshVertex* v[3];
      for (int k = 0; k < 3; k++) {
        // The first 12 bytes of a record hold the normal, which is skipped. The corners start at
        // bytes 12, 24 and 36, and the two bytes left after 48 are not read.
        const unsigned char* b = record + 12 + 12 * k;
        double xyz[3] = {DecodeLittleEndianFloat(b), DecodeLittleEndianFloat(b + 4),
                         DecodeLittleEndianFloat(b + 8)};
        if (!IsFinite(xyz, 3)) {
          RNFail("Invalid vertex in STL file %s at facet %u", filename, i);
          return 0;
        }
        // Corners are not merged: a cube of 12 facets gives 36 vertices, not 8. The ASCII branch
        // does the same.
        v[k] = CreateVertex(R3Point(xyz[0], xyz[1], xyz[2]), nullptr);
        if (!v[k]) {
          RNFail("Unable to create vertex in STL file %s at facet %u", filename, i);
          return 0;
        }
      }
      if (AddFan(this, v, 3) < 0) {
        RNFail("Unable to create face in STL file %s at facet %u", filename, i);
        return 0;
      }
    }
    return nfacets ? NFaces() : 0;
  }

  LineCursor cursor(text);
  RNArray<R3MeshVertex*> loop;
  int triangles = 0;
  int line_number = 0;
  char* line_end;
  while (char* line = cursor.Next(&line_end)) {
    line_number++;
    char* word = SkipSpace(line);
    if (*word == '\0') continue;
    char* word_end = SkipWord(word);
    size_t length = static_cast<size_t>(word_end - word);
    // Only "vertex" and "endloop" lines have an effect. Others, "facet normal" among them, are
    // skipped, so the normals stored in the file are not used.
    if (length == 6 && !strncmp(word, "vertex", 6)) {
      double xyz[3];
      char* q = word_end;
      if (!ScanPoint(&q, xyz)) {
        RNFail("Error in vertex of STL file %s on line %d", filename, line_number);
        return 0;
      }
      if (!IsFinite(xyz, 3)) {
        RNFail("Invalid vertex in STL file %s on line %d", filename, line_number);
        return 0;
      }
      R3MeshVertex* v = CreateVertex(R3Point(xyz[0], xyz[1], xyz[2]), nullptr);
      if (!v) {
        RNFail("Unable to create vertex in STL file %s on line %d", filename, line_number);
        return 0;
      }
      if (!loop.Insert(v)) return 0;
    } else if (length == 7 && !strncmp(word, "endloop", 7)) {
      // The corners gathered since the last endloop form one polygon, so a loop may have more than
      // three.
      int made = AddFan(this, loop.Entries(), loop.NEntries());
      if (made < 0) {
        RNFail("Unable to create face in STL file %s on line %d", filename, line_number);
        return 0;
      }
      triangles += made;
      // Without this the next facet would start with the corners of this one.
      loop.Truncate(0);
    }
  }
  return triangles ? NFaces() : 0;
}

int R3Mesh::WriteSTLFile(const char* filename) {
  FILE* fp = OpenToWrite(filename, "w");
  if (!fp) return 0;
  int ok = fprintf(fp, "solid %s\n", filename) >= 0;
  for (int i = 0; ok && i < NFaces(); i++) {
    const R3MeshFace* f = faces[i];
    const R3Vector& n = FaceNormal(f);
    ok = PrintTriple(fp, "facet normal ", n.X(), n.Y(), n.Z(), "\n") >= 0 &&
         fprintf(fp, "  outer loop\n") >= 0;
    for (int k = 0; ok && k < 3; k++) {
      const R3Point& p = f->vertex[k]->position;
      ok = PrintTriple(fp, "   vertex ", p.X(), p.Y(), p.Z(), "\n") >= 0;
    }
    // Testing ok first keeps the closing lines from being written after a failed vertex line.
    ok = ok && fprintf(fp, "  endloop\n") >= 0 && fprintf(fp, "endfacet\n") >= 0;
  }
  ok = ok && fprintf(fp, "endsolid\n") >= 0;
  return FinishWrite(fp, ok, filename, NFaces());
}
