// Files for tests: fixtures, temporary paths of their own, whole-file reads and writes, and
// the fields of the binary formats.
#ifndef SIGMESH_SUPPORT_TEST_FILES_H
#define SIGMESH_SUPPORT_TEST_FILES_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// A path in the test directory that no other running test program uses.
inline std::string TempPath(const std::string& name) {
  return testing::TempDir() + "sigmesh_" + std::to_string(getpid()) + "_" + name;
}

#ifdef SIGMESH_TEST_DATA
// A fixture: name is its path below tests/data ("mesh/text_quad.obj").
inline std::string DataPath(const std::string& name) {
  return std::string(SIGMESH_TEST_DATA) + "/" + name;
}
#endif

// Writes the whole file.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* fp = fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr) << path;
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), fp), bytes.size());
  ASSERT_EQ(fclose(fp), 0);
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

// Writes a file of that name at TempPath and returns its path.
inline std::string WriteTempFile(const std::string& name, const std::string& bytes) {
  const std::string path = TempPath(name);
  WriteBytes(path, bytes);
  return path;
}

// The whole file, as a string or a vector of bytes; empty when it cannot be read.
template <typename Bytes = std::string>
Bytes ReadBytes(const std::string& path) {
  Bytes bytes;
  FILE* fp = fopen(path.c_str(), "rb");
  if (!fp) return bytes;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), fp)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  fclose(fp);
  return bytes;
}

// Little- and big-endian 32-bit fields.
inline std::string LE32(uint32_t u) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; k++) s[k] = static_cast<char>(u >> (8 * k));
  return s;
}

inline std::string BE32(uint32_t u) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; k++) s[3 - k] = static_cast<char>(u >> (8 * k));
  return s;
}

inline uint32_t Bits(float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  return u;
}

// The field of type T at offset in bytes (a file's contents); a field beyond the end fails
// the test and reads as zero, so that a file of the wrong layout fails a check instead of
// reading past its end.
template <typename T>
T FieldAt(const std::string& bytes, size_t offset) {
  T value{};
  if (offset > bytes.size() || sizeof(T) > bytes.size() - offset) {
    ADD_FAILURE() << "a field of " << sizeof(T) << " bytes at offset " << offset << " of only "
                  << bytes.size() << " bytes";
    return value;
  }
  memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

#endif
