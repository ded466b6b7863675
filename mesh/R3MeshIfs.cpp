// IFS mesh files: a small little-endian binary indexed face set.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "mesh/R3Mesh.h"
#include "mesh/R3MeshReader.h"

using namespace mesh_reader;

namespace {

// Serves both as the size of the caller's buffer and as the cap on what one string read stores in
// it.
const unsigned int kMaxIfsString = 1024;

// Encoding into bytes first makes the file independent of the host's byte order. The result is 1
// only when all four bytes were accepted.
int WriteU32(FILE* fp, uint32_t u) {
  unsigned char b[4];
  EncodeLittleEndian32(u, b);
  return fwrite(b, 1, 4, fp) == 4;
}

int WriteFloat(FILE* fp, float f) {
  uint32_t u;
  // Copies the bit pattern instead of converting the value: 1.0f becomes 0x3F800000 and is stored
  // as 00 00 80 3F.
  memcpy(&u, &f, 4);
  return WriteU32(fp, u);
}

// On a short read *u stays unset and nothing is reported, so callers must test the result before
// using the value and word the message themselves.
int ReadU32(FILE* fp, uint32_t* u) {
  unsigned char b[4];
  if (fread(b, 1, 4, fp) != 4) return 0;
  *u = DecodeLittleEndian32(b);
  return 1;
}

// Reads a string into buffer (kMaxIfsString bytes); *length gets the number of
// bytes stored, which a longer string is cut to.
int ReadIfsString(FILE* fp, char* buffer, unsigned int* length) {
  uint32_t stored;
  if (!ReadU32(fp, &stored)) {
    RNFail("Unable to read string length");
    return 0;
  }
  if (stored > static_cast<uint32_t>(INT_MAX)) return 0;
  unsigned int n = stored > kMaxIfsString ? kMaxIfsString : stored;
  if (fread(buffer, 1, n, fp) != n) {
    RNFail("Unable to read string characters");
    return 0;
  }
  *length = n;
  return 1;
}

// The stored length counts the zero byte. Only the leading bytes up to the zero
// have to match, but the string must hold them all: a shorter one would otherwise
// be compared with stale buffer bytes.
bool IsIfsString(const char* buffer, unsigned int length, const char* expected) {
  // The + 1 brings the zero byte into the comparison: for "IFS" n is 4, so a stored "IFSX" differs
  // at the fourth byte.
  size_t n = strlen(expected) + 1;
  return length >= n && memcmp(buffer, expected, n) == 0;
}

// Bytes from the current position to the end of the file; -1 when unknown.
long RemainingBytes(FILE* fp) {
  // Measures by seeking to the end and back. The read position is restored only on success, so a
  // caller that gets -1 has to give up on the file.
  long here = ftell(fp);
  if (here < 0 || fseek(fp, 0, SEEK_END) != 0) return -1;
  long end = ftell(fp);
  if (end < 0 || fseek(fp, here, SEEK_SET) != 0) return -1;
  return end - here;
}

// Chunked reads keep large files fast without buffers sized from the file.
const int kRecordsPerChunk = 4096;

}  // namespace

// Returns the stored length, zero byte included, or -1. Success is thus at least 1 even for an
// empty string, which is why callers test for > 0. "IFS" returns 4 and takes 8 bytes in the file.
int WriteIfsString(FILE* fp, const char* string) {
  uint32_t length = static_cast<uint32_t>(strlen(string) + 1);
  if (!WriteU32(fp, length)) {
    RNFail("Unable to write string length");
    return -1;
  }
  if (fwrite(string, 1, length, fp) != length) {
    RNFail("Unable to write string characters");
    return -1;
  }
  return static_cast<int>(length);
}

// Reads the sections strictly in file order and adds to whatever the mesh already holds. Returns
// the mesh's total face count, or 0 on failure; vertices and faces created before a failure stay
// in the mesh.
int R3Mesh::ReadIfsFile(const char* filename) {
  // Cleared first, so that the AllocationFailed() test in the triangle loop speaks of this read
  // and not of an earlier one.
  allocation_failed = false;
  FILE* fp = OpenToRead(filename, "rb", OPEN_REPORT_STDERR);
  if (!fp) return 0;
  FileHandle file(fp);
  char buffer[kMaxIfsString];
  unsigned int length = 0;

  if (!ReadIfsString(fp, buffer, &length)) {
    RNFail("Unable to read header of %s", filename);
    return 0;
  }
  if (!IsIfsString(buffer, length, "IFS")) {
    RNFail("Bad magic string in file header of %s", filename);
    return 0;
  }
  unsigned char bytes[12];
  if (fread(bytes, 1, 4, fp) != 4) {
    RNFail("Unable to read version of %s", filename);
    return 0;
  }
  if (DecodeLittleEndianFloat(bytes) != 1.0f) {
    RNFail("Bad version number in file header of %s", filename);
    return 0;
  }
  // The model name is read only to move past it; the next string overwrites the buffer.
  if (!ReadIfsString(fp, buffer, &length)) {
    RNFail("Unable to read model name of %s", filename);
    return 0;
  }
  if (!ReadIfsString(fp, buffer, &length)) {
    RNFail("Unable to read vertex header of %s", filename);
    return 0;
  }
  if (!IsIfsString(buffer, length, "VERTICES")) {
    RNFail("Bad vertex header in %s", filename);
    return 0;
  }
  uint32_t nverts;
  if (!ReadU32(fp, &nverts)) {
    RNFail("Unable to read number of vertices in %s", filename);
    return 0;
  }
  // A count is believed only as far as the file can hold its records: room is
  // made for those, and a file cut short fails at its first missing record.
  long remaining = RemainingBytes(fp);
  // Keeps the vertex total within int, and with it the cast below and the sum given to Reserve:
  // with 10 vertices present, at most INT_MAX - 10 more are accepted.
  if (remaining < 0 || nverts > static_cast<uint32_t>(INT_MAX - NVertices())) {
    RNFail("Bad number of vertices in %s", filename);
    return 0;
  }
  int n = static_cast<int>(nverts);
  // A record is three 4-byte values. A count of 1000 with 600 bytes left gives held = 50: vertices
  // 0 to 49 are created and vertex 50 is reported as unreadable.
  int held = remaining / 12 < n ? static_cast<int>(remaining / 12) : n;
  R3MeshVertex* block = nullptr;
  if (held > 0) {
    block = AllocateVertexBlock(held);
    if (!block) {
      RNFail("Unable to allocate %d vertices for %s", held, filename);
      return 0;
    }
    vertices.Reserve(NVertices() + held);
  }
  unsigned char chunk[12 * kRecordsPerChunk];
  for (int i = 0; i < n; i += kRecordsPerChunk) {
    // The last chunk may be shorter: 10000 records are read as 4096, 4096 and 1808.
    int records = n - i < kRecordsPerChunk ? n - i : kRecordsPerChunk;
    size_t got = fread(chunk, 12, static_cast<size_t>(records), fp);
    for (int r = 0; r < records; r++) {
      // The first test stops at the end of the data read, the second at the end of the block. With
      // held at 0 it fails on the first record, before the null block is indexed.
      if (static_cast<size_t>(r) >= got || i + r >= held) {
        RNFail("Unable to read vertex %d in %s", i + r, filename);
        return 0;
      }
      const unsigned char* b = chunk + 12 * r;
      float x = DecodeLittleEndianFloat(b), y = DecodeLittleEndianFloat(b + 4),
            z = DecodeLittleEndianFloat(b + 8);
      if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        RNFail("Bad coordinates for vertex %d in %s", i + r, filename);
        return 0;
      }
      if (!CreateVertex(R3Point(x, y, z), &block[i + r])) {
        RNFail("Unable to create vertex %d in %s", i + r, filename);
        return 0;
      }
    }
  }

  if (!ReadIfsString(fp, buffer, &length)) {
    RNFail("Unable to read vertex header of %s", filename);
    return 0;
  }
  if (!IsIfsString(buffer, length, "TRIANGLES")) {
    RNFail("Bad triangle header in %s", filename);
    return 0;
  }
  uint32_t ntris;
  if (!ReadU32(fp, &ntris)) {
    RNFail("Unable to read number of faces in %s", filename);
    return 0;
  }
  remaining = RemainingBytes(fp);
  if (remaining < 0 || ntris > static_cast<uint32_t>(INT_MAX - NFaces())) {
    RNFail("Bad number of faces in %s", filename);
    return 0;
  }
  int m = static_cast<int>(ntris);
  // Same limit as for the vertices, since a triangle is also 12 bytes: three 4-byte indices.
  held = remaining / 12 < m ? static_cast<int>(remaining / 12) : m;
  R3MeshFace* face_records = nullptr;
  if (held > 0) {
    face_records = AllocateFaceBlock(held);
    if (!face_records) {
      RNFail("Unable to allocate %d faces for %s", held, filename);
      return 0;
    }
    faces.Reserve(NFaces() + held);
  }
  for (int i = 0; i < m; i += kRecordsPerChunk) {
    int records = m - i < kRecordsPerChunk ? m - i : kRecordsPerChunk;
    size_t got = fread(chunk, 12, static_cast<size_t>(records), fp);
    for (int r = 0; r < records; r++) {
      if (static_cast<size_t>(r) >= got || i + r >= held) {
        RNFail("Unable to read vertex index in triangle %d of %s", i + r, filename);
        return 0;
      }
      R3MeshVertex* corners[3];
      for (int k = 0; k < 3; k++) {
        // The signed cast turns stored values above INT_MAX negative, so 0xFFFFFFFF becomes -1 and
        // is refused by the range check.
        int32_t index = static_cast<int32_t>(DecodeLittleEndian32(chunk + 12 * r + 4 * k));
        if (index < 0 || index >= NVertices()) {
          RNFail("Bad vertex index in triangle %d of %s", i + r, filename);
          return 0;
        }
        corners[k] = vertices[index];
      }
      // A triangle such as 7 7 9 is skipped without failing the read. Its slot in face_records
      // stays unused, so fewer faces than the stored count may result.
      if (corners[0] == corners[1] || corners[1] == corners[2] || corners[2] == corners[0])
        continue;
      // A null face alone is not an error: the triangle is dropped and reading goes on. Only a
      // failed allocation ends the read.
      if (!CreateFace(corners[0], corners[1], corners[2], &face_records[i + r]) &&
          AllocationFailed()) {
        RNFail("Unable to create triangle %d of %s", i + r, filename);
        return 0;
      }
    }
  }

  return NFaces();
}

// Writes the sections in the order ReadIfsFile expects them. Once a write fails, ok short-circuits
// the remaining ones.
int R3Mesh::WriteIfsFile(const char* filename) {
  FILE* fp = OpenToWrite(filename, "wb");
  if (!fp) return 0;
  // Every write is checked: a full disk must not pass for a written file.
  bool ok = WriteIfsString(fp, "IFS") > 0;
  ok = ok && WriteFloat(fp, 1.0f);
  // Fills the model name slot, whose content the reader ignores.
  ok = ok && WriteIfsString(fp, "filname") > 0;
  ok = ok && WriteIfsString(fp, "VERTICES") > 0;
  ok = ok && WriteU32(fp, static_cast<uint32_t>(NVertices()));
  for (int i = 0; ok && i < NVertices(); i++) {
    const R3Point& p = vertices[i]->position;
    // The file holds 32-bit floats, so a coordinate such as 0.1 comes back as the nearest float.
    ok = WriteFloat(fp, static_cast<float>(p.X())) && WriteFloat(fp, static_cast<float>(p.Y())) &&
         WriteFloat(fp, static_cast<float>(p.Z()));
  }
  ok = ok && WriteIfsString(fp, "TRIANGLES") > 0;
  ok = ok && WriteU32(fp, static_cast<uint32_t>(NFaces()));
  for (int i = 0; ok && i < NFaces(); i++) {
    const R3MeshFace* face = faces[i];
    // The id is written as the vertex index, so each vertex's id must equal its place in the
    // vertices list, the order in which the positions were written.
    for (int k = 0; ok && k < 3; k++) ok = WriteU32(fp, static_cast<uint32_t>(face->vertex[k]->id));
  }
  // Reached after a failed write too, so the open file and the outcome are handed over on both
  // paths.
  return FinishWrite(fp, ok, filename, NFaces());
}
