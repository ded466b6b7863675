// Files for tests: temporary paths of their own, whole-file writes, and the fields of the
// binary formats.
#ifndef SIGMESH_SUPPORT_TEST_FILES_H
#define SIGMESH_SUPPORT_TEST_FILES_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// A path in the test directory that no other running test program uses.
inline std::string TempPath(const std::string& name) {
  return testing::TempDir() + "sigmesh_" + std::to_string(getpid()) + "_" + name;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* fp = fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr) << path;
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), fp), bytes.size());
  ASSERT_EQ(fclose(fp), 0);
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

#endif
