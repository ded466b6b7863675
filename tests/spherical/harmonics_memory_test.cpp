// Coefficient files whose counts promise more than they hold: a read asks for no more
// memory than the bytes that are there can justify, from a file or from a pipe.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "spherical/R3SphericalHarmonics.h"
#include "support/counted_new.h"
#include "support/streams.h"

namespace {

std::vector<unsigned char> Ints(const std::vector<int>& values, size_t extra_bytes) {
  std::vector<unsigned char> bytes(4 * values.size(), 0);
  memcpy(bytes.data(), values.data(), bytes.size());
  bytes.insert(bytes.end(), extra_bytes, 1);
  return bytes;
}

TEST(SphericalHarmonicsFiles, ReadsAskForMemoryInProportionToTheFile) {
  struct Case {
    const char* name;
    bool shells;  // a file of a shell set, else of one coefficient set
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      // Bandwidth 30000: 1.8e9 doubles, 14.4 GB, promised by 12 bytes.
      {"huge bandwidth", false, Ints({30000}, 8)},
      {"huge bandwidth of a shell", true, Ints({1, 30000}, 8)},
      {"huge bandwidth of a later shell", true, Ints({2, 0, 30000}, 8)},
      {"huge shell count", true, Ints({1 << 30}, 8)},
  };
  for (const Case& c : cases) {
    for (bool seekable : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (seekable ? ", file" : ", pipe"));
      FILE* fp = seekable ? FileWith(c.bytes) : PipeWith(c.bytes);
      ASSERT_NE(fp, nullptr);
      R2SphericalHarmonics set(2);
      R3SphericalHarmonics shells(2, 1);
      testing::internal::CaptureStderr();
      StartCountingNew();
      int read = c.shells ? shells.Read(fp) : set.Read(fp);
      size_t requested = StopCountingNew();
      std::string message = testing::internal::GetCapturedStderr();
      fclose(fp);
      EXPECT_EQ(read, 0);
      EXPECT_FALSE(message.empty());
      EXPECT_LE(requested, (1u << 20) + 64 * c.bytes.size());
    }
  }
}

}  // namespace
