#include "mesh/R3MeshReader.h"

#include <sys/stat.h>

#include <cstdint>

namespace mesh_reader {

int IsRegularFile(const char* filename) {
  // stat, not an open and fstat: opening a pipe waits for a writer that may never come.
  struct stat info;
  if (stat(filename, &info) != 0 || S_ISREG(info.st_mode)) return 1;
  RNFail("Not a regular file: %s", filename);
  return 0;
}

FILE* OpenToRead(const char* filename, const char* mode, OpenReport report) {
  if (!IsRegularFile(filename)) return nullptr;
  FILE* fp = fopen(filename, mode);
  if (!fp) {
    if (report == OPEN_REPORT_STDERR)
      fprintf(stderr, "Unable to open file %s\n", filename);
    else
      RNFail("Unable to open file %s", filename);
  }
  return fp;
}

FILE* OpenToWrite(const char* filename, const char* mode) {
  FILE* fp = fopen(filename, mode);
  if (!fp) RNFail("Unable to open file %s", filename);
  return fp;
}

int FinishWrite(FILE* fp, int ok, const char* filename, int result) {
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
    } else if (mesh->AllocationFailed()) {
      return -1;
    }
    count++;
  }
  return count;
}

}  // namespace mesh_reader
