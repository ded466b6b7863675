/*
 * Tests a single coefficient set (R2SphericalHarmonics) and a stack of such sets, one per shell
 * (R3SphericalHarmonics): position layout, norms, distances, copies, printing and binary files.
 * Fill gives a set values that differ at each position, while SetFile and Append build file images
 * byte by byte, so a file's header can disagree with its contents. Those bytes reach the readers
 * through temporary files or a pipe. The failure tests follow one pattern: start from a set with
 * known contents, capture standard error around the call, then check the return value of 0, the
 * message and, for reads, that the old contents survived.
 */
#include "spherical/R3SphericalHarmonics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/streams.h"
#include "support/test_files.h"

namespace {

// Appends the value's bytes as they lie in memory, so the argument's type decides the width: an
// int adds 4 bytes and a double 8. Passing a value of another type changes the file layout without
// any error.
template <typename T>
void Append(std::vector<unsigned char>* bytes, T value) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&value);
  bytes->insert(bytes->end(), p, p + sizeof(T));
}

// A coefficient-set file: the bandwidth and count doubles 0.5, 1.5, ...
std::vector<unsigned char> SetFile(int bandwidth, int count) {
  std::vector<unsigned char> bytes;
  // The count is not derived from the bandwidth, so callers can make files that lie. A consistent
  // file has count = 2 * bandwidth * bandwidth, as in SetFile(3, 18).
  Append(&bytes, bandwidth);
  for (int i = 0; i < count; i++) Append(&bytes, i + 0.5);
  return bytes;
}

// Set whose double i is i * scale + offset.
void Fill(R2SphericalHarmonics* h, double scale, double offset) {
  // Real and imaginary parts alternate in the array, so position p receives the values for i = 2p
  // and i = 2p + 1.
  for (int i = 0; i < h->NCoefficients(); i++) h->Coefficients()[i] = i * scale + offset;
}

// Positions are grouped by order, 0 up to B - 1 and then -(B - 1) up to -1, with the degree rising
// from |m| inside each group. Index returns the place of the real part in the array of doubles,
// hence twice the position.
TEST(R2SphericalHarmonics, IndexRunsByOrderBlocks) {
  // Degree and order of each position for bandwidth 4.
  const int l[16] = {0, 1, 2, 3, 1, 2, 3, 2, 3, 3, 3, 2, 3, 1, 2, 3};
  const int m[16] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 3, -3, -2, -2, -1, -1, -1};
  R2SphericalHarmonics h(4);
  for (int p = 0; p < 16; p++) EXPECT_EQ(h.Index(l[p], m[p]), 2 * p) << "position " << p;

  for (int B : {1, 2, 5, 16, 1024}) {
    R2SphericalHarmonics set(B);
    EXPECT_EQ(set.Index(0, 0), 0);
    EXPECT_EQ(set.Index(B - 1, 0), 2 * (B - 1));
    // With B = 1 there is no degree 1, and order -(B - 1) is order 0, so neither formula applies.
    if (B > 1) {
      // The orders from 0 up fill B(B + 1) / 2 positions, so the first negative order starts at
      // double B(B + 1). For B = 4 that is position 10, double 20.
      EXPECT_EQ(set.Index(B - 1, -(B - 1)), B * (B + 1));
      // The last group, order -1, has B - 1 entries and so starts at position B * B - B + 1. For B
      // = 4 that is position 13, double 26.
      EXPECT_EQ(set.Index(1, -1), 2 * (B * B - B + 1));
    }
    // Every coefficient has its own position inside the array.
    std::vector<int> seen(B * B, 0);
    for (int d = 0; d < B; d++) {
      for (int o = -d; o <= d; o++) {
        int i = set.Index(d, o);
        // This has to be an ASSERT: a bad index would otherwise write outside seen on the next
        // line.
        ASSERT_TRUE(i >= 0 && i < set.NCoefficients() && i % 2 == 0) << B << " " << d << " " << o;
        seen[i / 2]++;
      }
    }
    // The loops visit B * B pairs of degree and order, so a count of 1 everywhere shows that the
    // mapping has neither collisions nor gaps.
    for (int s : seen) EXPECT_EQ(s, 1) << "B " << B;
  }
}

// Both parts of each coefficient are 1, so a coefficient adds 2 to either norm. The L1 norm sums
// the absolute values of the parts, not the complex modulus, which would add sqrt(2). Degree l has
// 2l + 1 orders, so degree 2 gives 10.
TEST(R2SphericalHarmonics, NormsOfAConstantSet) {
  const int B = 5;
  R2SphericalHarmonics h(B);
  h.Clear(1.0);
  EXPECT_EQ(h.NCoefficients(), 2 * B * B);
  EXPECT_EQ(h.L2NormSquared(), 2.0 * B * B);
  EXPECT_EQ(h.L1Norm(), 2.0 * B * B);
  for (int l = 0; l < B; l++) {
    EXPECT_EQ(h.L1Norm(l), 2.0 * (2 * l + 1));
    EXPECT_EQ(h.L2NormSquared(l), 2.0 * (2 * l + 1));
    for (int m = -l; m <= l; m++) EXPECT_EQ(h.L2NormSquared(l, m), 2.0);
  }
}

// The coefficients of a real function satisfy c(l, -m) = (-1)^m * conj(c(l, m)). Orders m and -m
// then carry the same energy, and a degree's energy is that of order 0 plus twice that of each
// positive order.
TEST(R2SphericalHarmonics, DegreeEnergyOfARealFunction) {
  const int B = 6;
  R2SphericalHarmonics h(B);
  for (int l = 0; l < B; l++) {
    h.SetRealCoefficient(l, 0, 0.3 * l - 1.0);
    h.SetImaginaryCoefficient(l, 0, 0.0);
    for (int m = 1; m <= l; m++) {
      double sign = (m % 2) ? -1.0 : 1.0;
      h.SetRealCoefficient(l, m, l + 0.25 * m);
      h.SetImaginaryCoefficient(l, m, 0.5 - m);
      // For odd m the real part changes sign and the imaginary part is kept; for even m it is the
      // other way round.
      h.SetRealCoefficient(l, -m, sign * h.RealCoefficient(l, m));
      h.SetImaginaryCoefficient(l, -m, -sign * h.ImaginaryCoefficient(l, m));
    }
  }
  for (int l = 0; l < B; l++) {
    double expected = h.L2NormSquared(l, 0);
    for (int m = 1; m <= l; m++) {
      expected += 2 * h.L2NormSquared(l, m);
      EXPECT_EQ(h.L2NormSquared(l, -m), h.L2NormSquared(l, m));
    }
    // Doubling one term can round differently from adding two equal terms in turn, so this
    // comparison allows a few units in the last place.
    EXPECT_DOUBLE_EQ(h.L2NormSquared(l), expected) << "l " << l;
  }
}

// The filled values are small multiples of 0.5, so the sums are exact in binary and can be
// compared with EXPECT_EQ whatever the order of summation.
TEST(R2SphericalHarmonics, DistancesAndCopies) {
  R2SphericalHarmonics a(3), b(3);
  Fill(&a, 1.0, 0.0);
  Fill(&b, -0.5, 2.0);
  double dot = 0, l1 = 0, l2 = 0;
  for (int i = 0; i < a.NCoefficients(); i++) {
    double x = a.Coefficients()[i], y = b.Coefficients()[i];
    dot += x * y;
    l1 += std::fabs(x - y);
    l2 += (x - y) * (x - y);
  }
  EXPECT_EQ(a.Dot(b), dot);
  EXPECT_EQ(a.L1Distance(b), l1);
  EXPECT_EQ(a.L2DistanceSquared(b), l2);

  R2SphericalHarmonics copy(a);
  a.Clear(0.0);
  EXPECT_EQ(copy.L2DistanceSquared(b), l2) << "the copy shares storage";

  // Sets of different bandwidths are reported instead of read past their end.
  R2SphericalHarmonics small(2);
  // The smaller set is the argument: it holds 8 doubles against the 18 of b, so a loop over b's
  // count would run beyond it.
  small.Clear(1.0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(b.Dot(small), 0.0);
  // A mismatch gives an infinite distance rather than 0, which would look like a perfect match.
  // The dot product gives 0.
  EXPECT_EQ(b.L1Distance(small), HUGE_VAL);
  EXPECT_EQ(b.L2DistanceSquared(small), HUGE_VAL);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("different bandwidths"), std::string::npos);
}

TEST(R2SphericalHarmonics, UnusableBandwidthsGiveAnEmptySet) {
  // 40000 is refused because its count, 2 * 40000 * 40000 = 3.2e9, does not fit in an int. The
  // largest count that fits is 2147483647.
  for (int B : {-1, -1000, 0, 40000}) {
    R2SphericalHarmonics h(B);
    EXPECT_EQ(h.Bandwidth(), 0) << B;
    EXPECT_EQ(h.NCoefficients(), 0) << B;
    EXPECT_EQ(h.Coefficients(), nullptr) << B;
  }
}

TEST(R2SphericalHarmonics, PrintWritesOneLinePerDegree) {
  R2SphericalHarmonics h(2);
  Fill(&h, 1.0, 0.5);
  std::string path = TempPath("print");
  FILE* fp = fopen(path.c_str(), "w");
  // The result is the number of doubles printed, 2 * 2 * 2 = 8, not the number of lines or
  // characters.
  EXPECT_EQ(h.Print(fp), 8);
  fclose(fp);
  std::vector<unsigned char> bytes = ReadBytes<std::vector<unsigned char>>(path);
  // (1, -1) is at position 3, (1, 0) at 1, (1, 1) at 2.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "( 0.5 1.5 )\n( 6.5 7.5 )( 2.5 3.5 )( 4.5 5.5 )\n");
  remove(path.c_str());
}

TEST(R2SphericalHarmonics, FileRoundTrip) {
  for (int B : {0, 1, 4}) {
    R2SphericalHarmonics h(B);
    Fill(&h, 0.25, -3.0);
    std::string path = TempPath("set");
    EXPECT_EQ(h.WriteFile(path.c_str()), 2 * B * B);
    // A file is a 4-byte bandwidth followed by 2 * B * B doubles of 8 bytes: 260 bytes for B = 4,
    // and just the 4-byte header for B = 0.
    EXPECT_EQ(ReadBytes<std::vector<unsigned char>>(path).size(), 4u + 16u * B * B);
    // The set starts with a bandwidth that no case uses. For B = 0 a successful read returns 0,
    // just as a failure does, so only the change from 7 to 0 shows that the file was taken.
    R2SphericalHarmonics back(7);
    EXPECT_EQ(back.ReadFile(path.c_str()), 2 * B * B);
    EXPECT_EQ(back.Bandwidth(), B);
    for (int i = 0; i < 2 * B * B; i++) EXPECT_EQ(back.Coefficients()[i], h.Coefficients()[i]);
    remove(path.c_str());
  }
}

TEST(R2SphericalHarmonics, HostileFilesAreRefusedAndLeaveTheSetAlone) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* message;
  };
  std::vector<unsigned char> cut = SetFile(4, 32);
  // Of the full 260 bytes, 100 leave the header and 12 of the 32 doubles.
  cut.resize(100);
  // The bandwidth -3 comes with 18 doubles, the right number for 3, so the sign alone must cause
  // the refusal. 30000 gives a count of 1.8e9, which still fits in an int, so that file fails for
  // its missing data; 1 << 30 fails earlier, on the bandwidth itself.
  const Case cases[] = {
      {"empty", {}, "Unable to read bandwidth from spherical harmonics file"},
      {"short bandwidth", {1, 0}, "Unable to read bandwidth from spherical harmonics file"},
      {"cut after 100 bytes", cut, "Unable to read 32 coefficients from spherical harmonics file"},
      {"negative bandwidth", SetFile(-3, 18), "Invalid bandwidth -3"},
      {"bandwidth beyond the file", SetFile(30000, 2), "Unable to read 1800000000 coefficients"},
      {"bandwidth beyond an int count", SetFile(1 << 30, 2), "Invalid bandwidth 1073741824"},
  };
  std::string path = TempPath("hostile");
  for (const Case& c : cases) {
    WriteBytes(path, c.bytes);
    R2SphericalHarmonics h(2);
    h.Clear(9.0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(h.ReadFile(path.c_str()), 0) << c.name;
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(h.Bandwidth(), 2) << c.name;
    // Eight doubles of 9.0 sum to 72, so the old values must be intact as well as the old
    // bandwidth.
    EXPECT_EQ(h.L1Norm(), 72.0) << c.name;
  }
  remove(path.c_str());

  testing::internal::CaptureStderr();
  R2SphericalHarmonics h(2);
  EXPECT_EQ(h.ReadFile("/nonexistent/dir/file.sph"), 0);
  EXPECT_NE(
      testing::internal::GetCapturedStderr().find("Unable to open file /nonexistent/dir/file.sph"),
      std::string::npos);
}

// A stream that cannot seek: its data are read as they come.
TEST(R2SphericalHarmonics, ReadsFromAStreamThatCannotSeek) {
  FILE* fp = PipeWith(SetFile(3, 18));
  ASSERT_NE(fp, nullptr);
  R2SphericalHarmonics h(1);
  EXPECT_EQ(h.Read(fp), 18);
  fclose(fp);
  EXPECT_EQ(h.Bandwidth(), 3);
  EXPECT_EQ(h.Coefficients()[17], 17.5);

  // A huge bandwidth in a short stream fails after reading what is there.
  fp = PipeWith(SetFile(20000, 5));
  ASSERT_NE(fp, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(h.Read(fp), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to read 800000000 coefficients"),
            std::string::npos);
  fclose(fp);
  EXPECT_EQ(h.Bandwidth(), 3);
}

TEST(R3SphericalHarmonics, ConstructionAndAccessors) {
  R3SphericalHarmonics h(4, 3);
  EXPECT_EQ(h.NShells(), 3);
  EXPECT_EQ(h.Bandwidth(), 4);
  EXPECT_EQ(h.NCoefficients(), 3 * 32);
  h.Clear(2.0);
  EXPECT_EQ(h.L2NormSquared(1), 4.0 * 32);
  // The arguments are shell, degree and order. Each double contributes 2.0 squared, and degree 2
  // has five orders of two doubles, which makes 40.
  EXPECT_EQ(h.L2NormSquared(1, 2), 4.0 * 2 * 5);
  EXPECT_EQ(h.L2NormSquared(2, 3, -2), 8.0);

  // One unusable argument empties the whole set: both the shell count and the bandwidth become 0,
  // even where the other argument was valid.
  for (auto bn : {std::pair<int, int>{4, 0}, {4, -2}, {-1, 3}}) {
    R3SphericalHarmonics none(bn.first, bn.second);
    EXPECT_EQ(none.NShells(), 0);
    EXPECT_EQ(none.Bandwidth(), 0);
    EXPECT_EQ(none.NCoefficients(), 0);
  }

  R3SphericalHarmonics copy(h);
  // Clearing the original must not reach the copy, which has to own its shells.
  h.Clear(0.0);
  EXPECT_EQ(copy.L2NormSquared(2), 4.0 * 32);
}

// The norm of the whole set weights the shells by volume. With equal shells the weights add up to
// the volume of a ball of radius n - 1, multiplied by the norm of one shell. For n = 3 that is
// (4/3) * pi * 8 * sqrt(4.5), about 71.1.
TEST(R3SphericalHarmonics, VolumeWeightedNorm) {
  for (int n : {2, 3, 8}) {
    R3SphericalHarmonics h(3, n);
    h.Clear(0.5);  // every shell has energy 18 * 0.25
    double E = 18 * 0.25;
    double expected = (4.0 / 3.0) * M_PI * pow(n - 1, 3) * sqrt(E);
    EXPECT_NEAR(h.L2Norm(), expected, 1e-12 * expected) << n;
    // Without a shell argument the squared norm is the square of that weighted norm, not the sum
    // of the shells' energies.
    EXPECT_NEAR(h.L2NormSquared(), expected * expected, 1e-12 * expected * expected) << n;
  }
  // Shell 0 has no volume share and does not count.
  R3SphericalHarmonics h(2, 3);
  h.Clear(1.0);
  // Values this large would dominate the result if shell 0 had any weight; the expected norm comes
  // from the ones in the other two shells.
  h.ShellHarmonics(0)->Clear(100.0);
  EXPECT_NEAR(h.L2Norm(), (4.0 / 3.0) * M_PI * 8 * sqrt(8.0), 1e-12);
  // A ball of no volume has norm 0.
  R3SphericalHarmonics one(2, 1), none(2, 0);
  one.Clear(1.0);
  EXPECT_EQ(one.L2Norm(), 0.0);
  EXPECT_EQ(none.L2Norm(), 0.0);
}

TEST(R3SphericalHarmonics, DistancesSumOverShellsAndCheckShapes) {
  R3SphericalHarmonics a(3, 2), b(3, 2);
  Fill(a.ShellHarmonics(0), 1.0, 0.0);
  Fill(a.ShellHarmonics(1), 2.0, 1.0);
  Fill(b.ShellHarmonics(0), -1.0, 3.0);
  Fill(b.ShellHarmonics(1), 0.5, 0.0);
  EXPECT_EQ(a.Dot(b), a.ShellHarmonics(0)->Dot(*b.ShellHarmonics(0)) +
                          a.ShellHarmonics(1)->Dot(*b.ShellHarmonics(1)));
  EXPECT_EQ(a.L1Distance(b), a.ShellHarmonics(0)->L1Distance(*b.ShellHarmonics(0)) +
                                 a.ShellHarmonics(1)->L1Distance(*b.ShellHarmonics(1)));
  EXPECT_EQ(a.L2DistanceSquared(b),
            a.ShellHarmonics(0)->L2DistanceSquared(*b.ShellHarmonics(0)) +
                a.ShellHarmonics(1)->L2DistanceSquared(*b.ShellHarmonics(1)));
  // Guards against the sums above agreeing only because both sides are 0.
  EXPECT_GT(a.L2DistanceSquared(b), 0.0);

  // Each set differs from a in one respect, the first in its shell count and the second in its
  // bandwidth, so both checks are exercised separately.
  R3SphericalHarmonics fewer(3, 1), other(2, 2);
  fewer.Clear(1.0);
  other.Clear(1.0);
  for (const R3SphericalHarmonics* c : {&fewer, &other}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(a.Dot(*c), 0.0);
    EXPECT_EQ(a.L1Distance(*c), HUGE_VAL);
    EXPECT_EQ(a.L2DistanceSquared(*c), HUGE_VAL);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  }
}

TEST(R3SphericalHarmonics, FileRoundTripKeepsEachShellsBandwidth) {
  // A file whose shells have different bandwidths.
  std::vector<unsigned char> bytes;
  // The file starts with the number of shells, and each shell follows as a complete set file with
  // its own bandwidth. Here that makes 4 + 20 + 68 = 92 bytes.
  Append(&bytes, 2);
  std::vector<unsigned char> s0 = SetFile(1, 2), s1 = SetFile(2, 8);
  bytes.insert(bytes.end(), s0.begin(), s0.end());
  bytes.insert(bytes.end(), s1.begin(), s1.end());
  std::string path = TempPath("shells");
  WriteBytes(path, bytes);

  R3SphericalHarmonics h(4, 5);
  // Reading and writing a shell set return the number of shells, unlike a single set, which
  // returns its number of doubles.
  EXPECT_EQ(h.ReadFile(path.c_str()), 2);
  EXPECT_EQ(h.NShells(), 2);
  EXPECT_EQ(h.ShellHarmonics(0)->Bandwidth(), 1);
  EXPECT_EQ(h.ShellHarmonics(1)->Bandwidth(), 2);
  EXPECT_EQ(h.ShellHarmonics(1)->Coefficients()[7], 7.5);

  // Written back byte for byte.
  std::string copy = TempPath("shells_copy");
  EXPECT_EQ(h.WriteFile(copy.c_str()), 2);
  EXPECT_EQ(ReadBytes<std::vector<unsigned char>>(copy), bytes);

  // Print uses each shell's own bandwidth, and an empty line follows each shell.
  FILE* fp = fopen(copy.c_str(), "w");
  EXPECT_EQ(h.Print(fp), 2);
  fclose(fp);
  std::vector<unsigned char> text = ReadBytes<std::vector<unsigned char>>(copy);
  EXPECT_EQ(std::string(text.begin(), text.end()),
            "( 0.5 1.5 )\n\n( 0.5 1.5 )\n( 6.5 7.5 )( 2.5 3.5 )( 4.5 5.5 )\n\n");
  remove(path.c_str());
  remove(copy.c_str());
}

TEST(R3SphericalHarmonics, HostileFilesAreRefusedAndLeaveTheSetAlone) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* message;
  };
  std::vector<unsigned char> negative, huge, truncated, bad_shell;
  Append(&negative, -4);
  Append(&huge, 1 << 30);
  Append(&huge, 1);
  Append(&truncated, 3);
  std::vector<unsigned char> one = SetFile(1, 2);
  for (int k = 0; k < 3; k++) truncated.insert(truncated.end(), one.begin(), one.end());
  // Each shell takes 20 bytes. Cutting 4 leaves the third with its bandwidth and one and a half
  // doubles, so the failure comes after two shells have been read successfully.
  truncated.resize(truncated.size() - 4);
  Append(&bad_shell, 2);
  // A valid shell goes first, so the error appears partway through the set.
  bad_shell.insert(bad_shell.end(), one.begin(), one.end());
  std::vector<unsigned char> negative_shell = SetFile(-2, 2);
  bad_shell.insert(bad_shell.end(), negative_shell.begin(), negative_shell.end());
  const Case cases[] = {
      {"empty", {}, "Unable to read nshells from spherical harmonics file"},
      {"negative shell count", negative, "Invalid number of shells -4"},
      {"shell count beyond the file", huge, "Unable to read 1073741824 shells"},
      {"last shell cut", truncated, "Unable to read 2 coefficients from spherical harmonics file"},
      {"shell of negative bandwidth", bad_shell, "Invalid bandwidth -2"},
  };
  std::string path = TempPath("hostile_shells");
  for (const Case& c : cases) {
    WriteBytes(path, c.bytes);
    R3SphericalHarmonics h(2, 3);
    h.Clear(1.0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(h.ReadFile(path.c_str()), 0) << c.name;
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    // Shells read before the failure must not show up in the set: the count, the bandwidth and the
    // last shell's energy, 8 doubles of 1.0, stay as they were.
    EXPECT_EQ(h.NShells(), 3) << c.name;
    EXPECT_EQ(h.Bandwidth(), 2) << c.name;
    EXPECT_EQ(h.L2NormSquared(2), 8.0) << c.name;
  }
  remove(path.c_str());

  testing::internal::CaptureStderr();
  R3SphericalHarmonics h(2, 1);
  EXPECT_EQ(h.ReadFile("/nonexistent/dir/file.sph"), 0);
  EXPECT_EQ(h.WriteFile("/nonexistent/dir/file.sph"), 0);
  std::string message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("Unable to open voxel file /nonexistent/dir/file.sph"), std::string::npos);
}

TEST(R3SphericalHarmonics, FailedWriteIsReported) {
  // /dev/full accepts the open and fails every write.
  FILE* fp = fopen("/dev/full", "wb");
  if (!fp) GTEST_SKIP() << "no /dev/full";
  // Without a buffer the first write reaches the device and fails at once, so the error names the
  // first field. The call must come before any output on the stream.
  setvbuf(fp, nullptr, _IONBF, 0);
  R3SphericalHarmonics h(2, 2);
  h.Clear(1.0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(h.Write(fp), 0);
  // The same stream is used for a single shell, whose first field is the bandwidth instead of the
  // shell count.
  EXPECT_EQ(h.ShellHarmonics(0)->Write(fp), 0);
  std::string message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("Unable to write nshells to spherical harmonics file"), std::string::npos);
  EXPECT_NE(message.find("Unable to write bandwidth to spherical harmonics file"),
            std::string::npos);
  fclose(fp);

  // Buffered, the count and the bandwidth go through and the coefficients fail:
  // a failed shell fails the whole set.
  fp = fopen("/dev/full", "wb");
  ASSERT_NE(fp, nullptr);
  // Bandwidth 64 makes 8192 doubles, or 65536 bytes, more than a usual stdio buffer holds, so the
  // data reach the device during Write. A small set could stay in the buffer until fclose.
  R3SphericalHarmonics large(64, 1);
  large.Clear(1.0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(large.Write(fp), 0);
  message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("Unable to write coefficients to spherical harmonics file"),
            std::string::npos);
  fclose(fp);
}

}  // namespace

// A pipe would block the open and a device never end: both coefficient readers refuse them,
// and directories, before opening.
TEST(SphericalHarmonicsFiles, PipesDevicesAndDirectoriesAreRefused) {
  const std::string pipe = TempPath("coefficients.pipe"), directory = TempPath("coefficients.dir");
  // mkfifo fails if the path exists, so a pipe left by an earlier run is removed first.
  remove(pipe.c_str());
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  // The pipe has no writer, so a plain open for reading would wait forever and hang the test.
  for (const std::string& path : {pipe, directory, std::string("/dev/zero")}) {
    R2SphericalHarmonics one(2);
    R3SphericalHarmonics all(2, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(one.ReadFile(path.c_str()), 0) << path;
    EXPECT_EQ(all.ReadFile(path.c_str()), 0) << path;
    const std::string messages = testing::internal::GetCapturedStderr();
    const std::string expected = "Not a regular file: " + path;
    EXPECT_NE(messages.find(expected), std::string::npos) << messages;
    // Searching again beyond the first match requires a second copy of the message, which shows
    // that both readers refused the path and not just one.
    EXPECT_NE(messages.find(expected, messages.find(expected) + 1), std::string::npos) << messages;
  }
  remove(pipe.c_str());
  rmdir(directory.c_str());
}
