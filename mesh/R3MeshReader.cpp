/*
 * Opens, loads and closes files for the mesh formats and cuts polygons into triangles. A file is
 * either loaded whole into one buffer, or passed line by line through a buffer that grows only
 * when a single line fills it. In the second way Next hands out lines already in the buffer and
 * turns to NextAcrossPieces when no line end is left there. Null from Next means the end or a
 * failure alike, so the caller has to ask Failed() afterwards.
 */
#include "mesh/R3MeshReader.h"

#include <sys/stat.h>

#include <cerrno>

#include <cstdint>

namespace mesh_reader {

FILE* OpenToRead(const char* filename, const char* mode, OpenReport report) {
  if (!RNIsRegularFile(filename)) return nullptr;
  FILE* fp = fopen(filename, mode);
  if (!fp) {
    if (report == OPEN_REPORT_STDERR)
      fprintf(stderr, "Unable to open file %s\n", filename);
    else
      RNFail("Unable to open file %s", filename);
    return nullptr;
  }
  // A successful open may leave errno set (a terminal test, say); what the reader reports
  // next is no system failure.
  errno = 0;
  return fp;
}

FILE* OpenToWrite(const char* filename, const char* mode) {
  FILE* fp = fopen(filename, mode);
  if (!fp) RNFail("Unable to open file %s", filename);
  return fp;
}

int FinishWrite(FILE* fp, int ok, const char* filename, int result) {
  // fclose writes out what is still buffered, so a full disk may show only here; it runs even when
  // ok is already 0, so that fp is closed on both outcomes.
  if (fclose(fp) != 0) ok = 0;
  if (!ok) {
    RNFail("Unable to write file %s", filename);
    return 0;
  }
  return result;
}

int FileText::Read(const char* filename, const char* mode, OpenReport report) {
  FILE* fp = OpenToRead(filename, mode, report);
  return fp && Read(fp, filename);
}

int FileText::Read(FILE* fp, const char* filename) {
  // Room for the contents as the file's size gives them and one byte more, so that
  // the read that meets the end needs no growth; a file that grows meanwhile grows
  // the buffer as it comes.
  size_t capacity = 1 << 16;
  struct stat info;
  if (fstat(fileno(fp), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
      static_cast<uint64_t>(info.st_size) < SIZE_MAX / 4) {
    capacity = static_cast<size_t>(info.st_size) + 1;
  }
  // The extra byte is for the final NUL and is not counted in capacity. A file of 100 bytes gets
  // capacity 101: one fread takes 100, the next asks for 1, gets 0 and ends the loop.
  data_ = static_cast<char*>(malloc(capacity + 1));
  size_ = 0;
  bool out_of_memory = !data_;
  while (!out_of_memory) {
    if (size_ == capacity) {
      char* bigger = nullptr;
      if (capacity <= SIZE_MAX / 4) bigger = static_cast<char*>(realloc(data_, 2 * capacity + 1));
      if (!bigger) {
        out_of_memory = true;
        break;
      }
      data_ = bigger;
      capacity *= 2;
    }
    size_t n = fread(data_ + size_, 1, capacity - size_, fp);
    size_ += n;
    if (n == 0) break;
  }
  // fread gives 0 at the end and on an error alike; the stream must be asked before fclose ends
  // it.
  bool read_error = ferror(fp) != 0;
  fclose(fp);
  if (out_of_memory) {
    RNFail("Unable to allocate %zu bytes for the contents of file %s", capacity + 1, filename);
    return 0;
  }
  if (read_error) {
    RNFail("Unable to read file %s", filename);
    return 0;
  }
  data_[size_] = '\0';
  return 1;
}

namespace {
constexpr size_t kPieceBytes = size_t(1) << 20;
}  // namespace

// Only the pointer to the name is kept, for later reports, so the string must outlive the reader.
LineReader::LineReader(FILE* fp, const char* filename) : fp_(fp), filename_(filename) {
  struct stat info;
  if (fstat(fileno(fp_.get()), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    file_size_ = static_cast<size_t>(info.st_size);
  // A small file takes a buffer of its own size.
  capacity_ = file_size_ > 0 && file_size_ < kPieceBytes ? file_size_ : kPieceBytes;
  buffer_ = static_cast<char*>(malloc(capacity_ + 1));
  if (!buffer_) {
    RNFail("Unable to allocate %zu bytes for the contents of file %s", capacity_ + 1, filename);
    failed_ = true;
  }
  // After a failed malloc both are null, so Next finds no text and NextAcrossPieces returns null
  // on failed_.
  p_ = filled_ = buffer_;
}

LineReader::~LineReader() { free(buffer_); }

char* LineReader::NextAcrossPieces(char** line_end) {
  if (failed_) return nullptr;
  for (;;) {
    if (p_ < filled_ && memchr(p_, '\n', static_cast<size_t>(filled_ - p_))) return Next(line_end);
    if (at_end_) {
      if (p_ == filled_) return nullptr;
      // The last line has no line end.
      char* line = p_;
      *filled_ = '\0';
      *line_end = filled_;
      p_ = filled_;
      return line;
    }
    // Keep the start of the line, and make room for more of it.
    size_t kept = static_cast<size_t>(filled_ - p_);
    // The ranges may overlap, hence memmove; it overwrites lines returned earlier.
    memmove(buffer_, p_, kept);
    // A 10-byte file without any line end fills its buffer of 10; it doubles to 20 so that the
    // next fread has room and can report the end.
    if (kept == capacity_) {
      char* bigger = nullptr;
      if (capacity_ <= SIZE_MAX / 4)
        bigger = static_cast<char*>(realloc(buffer_, 2 * capacity_ + 1));
      if (!bigger) {
        RNFail("Unable to allocate %zu bytes for the contents of file %s", 2 * capacity_ + 1,
               filename_);
        failed_ = true;
        return nullptr;
      }
      buffer_ = bigger;
      capacity_ *= 2;
    }
    size_t got = fread(buffer_ + kept, 1, capacity_ - kept, fp_.get());
    p_ = buffer_;
    filled_ = buffer_ + kept + got;
    if (got == 0) {
      if (ferror(fp_.get())) {
        RNFail("Unable to read file %s", filename_);
        failed_ = true;
        return nullptr;
      }
      at_end_ = true;
    }
  }
}

// Corners a b c d give the triangles abc and acd; a b b c gives only abc, as abb is skipped. Fewer
// than three corners give 0.
int AddFan(R3Mesh* mesh, R3MeshVertex* const* corners, int n, int material, int segment) {
  int count = 0;
  for (int k = 2; k < n; k++) {
    R3MeshVertex* va = corners[0];
    R3MeshVertex* vb = corners[k - 1];
    R3MeshVertex* vc = corners[k];
    if (va == vb || vb == vc || vc == va) continue;
    R3MeshFace* face = mesh->CreateFace(va, vb, vc, nullptr);
    if (face) {
      mesh->SetFaceMaterial(face, material);
      mesh->SetFaceSegment(face, segment);
      // Checked after the ids are set, so that running out of memory there also ends the fan.
      // Triangles already made stay in the mesh.
      if (mesh->AllocationFailed()) return -1;
    } else if (mesh->AllocationFailed()) {
      return -1;
    }
    count++;
  }
  return count;
}

}  // namespace mesh_reader
