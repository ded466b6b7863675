// Helpers of the image and 2D grid tests beside the shared ones: the binary fields of the
// image formats, the messages a call prints and reads that count what they ask for.
#ifndef SIGMESH_TESTS_PLANAR_R2IMAGETESTFILES_H
#define SIGMESH_TESTS_PLANAR_R2IMAGETESTFILES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/counted_new.h"
#include "support/test_files.h"

namespace planar_test {

// Little-endian fields.
inline std::string LE16(uint32_t u) {
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF)};
}
inline std::string LEInts(const std::vector<int32_t>& values) {
  std::string s;
  for (int32_t i : values) s += LE32(static_cast<uint32_t>(i));
  return s;
}
inline std::string LEFloats(const std::vector<float>& values) {
  std::string s;
  for (float f : values) s += LE32(Bits(f));
  return s;
}
inline std::string LEDoubles(const std::vector<double>& values) {
  std::string s;
  for (double d : values) {
    uint64_t u;
    memcpy(&u, &d, 8);
    s += LE32(static_cast<uint32_t>(u)) + LE32(static_cast<uint32_t>(u >> 32));
  }
  return s;
}

// Runs call and returns its result; *messages gets all that it printed on standard output
// and standard error, since the readers report on one or the other.
template <typename Call>
int Capturing(Call call, std::string* messages) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int result = call();
  *messages = testing::internal::GetCapturedStderr();
  *messages += testing::internal::GetCapturedStdout();
  return result;
}

// Writes bytes to a scratch file named like name, runs read(path) on it counting the
// allocations, and returns read's result with what it printed and asked for.
template <typename Read>
int ReadCounting(const std::string& bytes, const std::string& name, Read read,
                 std::string* messages, size_t* requested) {
  std::string path = TempPath(name);
  WriteBytes(path, bytes);
  StartCountingNew();
  int result = Capturing([&] { return read(path.c_str()); }, messages);
  *requested = StopCountingNew();
  remove(path.c_str());
  return result;
}

}  // namespace planar_test

#endif
