// The program's numbers for the example mesh: reference descriptors computed
// independently, the defaults the program starts with, the header fields, and the exact
// rounding of both normalizations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "run_tool.h"

namespace {

const std::string kKnot = std::string(SIGMESH_TEST_DATA) + "/../../examples/knot.off";
const std::string kReference = std::string(SIGMESH_TEST_DATA) + "/reference/";
const std::string kPoints = kReference + "knot-24.pts";

// The bytes before the first record: the 76-byte header and the point records.
std::string HeaderOf(const std::string& bytes) {
  return bytes.substr(0, std::min(bytes.size(), 76 + 24 * (size_t)FieldAt<int>(bytes, 4)));
}

void ExpectSameHeader(const std::string& got, const std::string& want) {
  ASSERT_GE(want.size(), 76u);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(FieldAt<uint32_t>(got, 0), FieldAt<uint32_t>(want, 0)) << "magic number";
  EXPECT_EQ(FieldAt<int>(got, 4), FieldAt<int>(want, 4)) << "points";
  EXPECT_EQ(FieldAt<int>(got, 8), FieldAt<int>(want, 8)) << "descriptor type";
  EXPECT_EQ(FieldAt<double>(got, 12), FieldAt<double>(want, 12)) << "world radius";
  EXPECT_EQ(FieldAt<double>(got, 20), FieldAt<double>(want, 20)) << "world radius scale";
  EXPECT_EQ(FieldAt<int>(got, 28), FieldAt<int>(want, 28)) << "shells";
  EXPECT_EQ(FieldAt<int>(got, 32), FieldAt<int>(want, 32)) << "bandwidth";
  EXPECT_EQ(FieldAt<double>(got, 36), FieldAt<double>(want, 36)) << "sigma";
  EXPECT_TRUE(got.substr(44) == want.substr(44)) << "reserved bytes or point records";
}

// Every value within 1e-6 of the largest magnitude of its record.
void ExpectCloseRecords(const std::vector<std::vector<float>>& got,
                        const std::vector<std::vector<float>>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t r = 0; r < want.size(); r++) {
    ASSERT_EQ(got[r].size(), want[r].size()) << "record " << r;
    double largest = 0;
    for (float v : want[r]) largest = std::max(largest, (double)std::fabs(v));
    ASSERT_GT(largest, 0) << "record " << r;
    size_t bad = 0, first = 0;
    for (size_t i = 0; i < want[r].size(); i++) {
      if (std::fabs((double)got[r][i] - want[r][i]) > 1e-6 * largest && bad++ == 0) first = i;
    }
    EXPECT_EQ(bad, 0u) << "record " << r << ", first at value " << first << ": " << got[r][first]
                       << " instead of " << want[r][first];
  }
}

// Runs the program on the example mesh; "@points" stands for the reference points.
std::string RunOnKnot(const ScratchDir& dir, const std::string& name,
                      std::vector<std::string> options) {
  for (std::string& option : options) {
    if (option == "@points") option = kPoints;
  }
  std::vector<std::string> args = {kKnot, dir.Path(name)};
  args.insert(args.end(), options.begin(), options.end());
  ToolRun run = RunTool(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return ReadBytes(dir.Path(name));
}

struct ReferenceRun {
  const char* file;
  std::vector<std::string> options;
};

TEST(ReferenceDescriptors, ExampleMeshMatchesEveryOptionSet) {
  const std::vector<ReferenceRun> runs = {
      {"knot-default.shd", {}},
      {"knot-s4b4h.shd", {"-nshells", "4", "-bandwidth", "4", "-header", "-points", "@points"}},
      {"knot-t1n1.shd",
       {"-sig", "1", "-normalize", "1", "-points", "@points", "-nshells", "6", "-bandwidth", "8"}},
      {"knot-t2n2.shd",
       {"-sig", "2", "-normalize", "2", "-points", "@points", "-nshells", "6", "-bandwidth", "8",
        "-header"}},
      {"knot-t3n3.shd",
       {"-sig", "3", "-normalize", "3", "-points", "@points", "-nshells", "6", "-bandwidth", "8"}},
      {"knot-t0scale.shd",
       {"-points", "@points", "-scale", "0.5", "-sigma", "1.5", "-max_resolution", "64"}},
      {"knot-meshgrid.shd",
       {"-mesh_grid", "-points", "@points", "-nshells", "6", "-bandwidth", "8", "-sig", "1",
        "-header"}},
  };
  ScratchDir dir;
  for (const ReferenceRun& run : runs) {
    SCOPED_TRACE(run.file);
    std::string want = ReadBytes(kReference + run.file);
    ASSERT_FALSE(want.empty());
    std::string got = RunOnKnot(dir, run.file, run.options);
    ASSERT_EQ(got.size(), want.size());
    size_t offset = 0;
    if (std::find(run.options.begin(), run.options.end(), "-header") != run.options.end()) {
      offset = HeaderOf(want).size();
      ExpectSameHeader(HeaderOf(got), HeaderOf(want));
    }
    ExpectCloseRecords(ReadRecords(got, offset), ReadRecords(want, offset));
  }
}

// The settings as the program starts, not as a reset leaves them.
TEST(ProgramDefaults, RunWithoutOptionsEqualsEveryDefaultSpelledOut) {
  const std::vector<std::string> defaults = {"-max_resolution",
                                             "512",
                                             "-nshells",
                                             "32",
                                             "-bandwidth",
                                             "16",
                                             "-scale",
                                             "1",
                                             "-sigma",
                                             "2.8284271247461903",
                                             "-normalize",
                                             "0",
                                             "-sig",
                                             "0"};
  ScratchDir dir;
  for (bool header : {false, true}) {
    SCOPED_TRACE(header ? "with header" : "without header");
    std::vector<std::string> plain, spelled = defaults;
    if (header) {
      plain.push_back("-header");
      spelled.push_back("-header");
    }
    std::string implicit = RunOnKnot(dir, "implicit.shd", plain);
    std::string explicit_defaults = RunOnKnot(dir, "explicit.shd", spelled);
    EXPECT_EQ(implicit.size(), header ? 232u : 132u);
    EXPECT_TRUE(implicit == explicit_defaults);
  }
}

// No two inputs alike, so a field written from the wrong input shows.
TEST(ShdHeader, EveryFieldComesFromItsOwnInput) {
  ScratchDir dir;
  const std::string points = ReadBytes(kPoints).substr(0, 3 * 24);
  WriteBytes(dir.Path("three.pts"), points);
  std::string bytes =
      RunOnKnot(dir, "h.shd",
                {"-header", "-points", dir.Path("three.pts"), "-sig", "2", "-nshells", "5",
                 "-bandwidth", "8", "-scale", "0.5", "-sigma", "1.25"});
  // The radius at scale 1 from the reference header; halving it is exact.
  const std::string unscaled = ReadBytes(kReference + "knot-t2n2.shd");
  ASSERT_EQ(FieldAt<double>(unscaled, 20), 1.0);
  const int N = 5 * 8 * 8;
  ASSERT_EQ(bytes.size(), 76u + 3 * 24 + 3 * (4 + 4 * N));
  EXPECT_EQ(FieldAt<uint32_t>(bytes, 0), 0xFAC6804Fu);
  EXPECT_EQ(FieldAt<int>(bytes, 4), 3);
  EXPECT_EQ(FieldAt<int>(bytes, 8), 2);
  EXPECT_EQ(FieldAt<double>(bytes, 12), 0.5 * FieldAt<double>(unscaled, 12));
  EXPECT_EQ(FieldAt<double>(bytes, 20), 0.5);
  EXPECT_EQ(FieldAt<int>(bytes, 28), 5);
  EXPECT_EQ(FieldAt<int>(bytes, 32), 8);
  EXPECT_EQ(FieldAt<double>(bytes, 36), 1.25);
  EXPECT_EQ(bytes.substr(44, 32), std::string(32, '\0'));
  EXPECT_TRUE(bytes.substr(76, points.size()) == points);
  auto records = ReadRecords(bytes, 76 + points.size());
  ASSERT_EQ(records.size(), 3u);
  for (const auto& record : records) EXPECT_EQ((int)record.size(), N);
}

// Unit length in double precision: each value over the root of the single-precision
// sum of the squares, the division in double.
std::vector<float> UnitInDouble(const std::vector<float>& values) {
  float sum = 0;
  for (float v : values) sum += v * v;
  double norm = std::sqrt((double)sum);
  std::vector<float> result = values;
  if (norm > 0) {
    for (float& v : result) v = (float)(v / norm);
  }
  return result;
}

// Unit length in single precision throughout.
std::vector<float> UnitInSingle(const std::vector<float>& values) {
  float sum = 0;
  for (float v : values) sum += v * v;
  float norm = std::sqrt(sum);
  std::vector<float> result = values;
  if (norm > 0) {
    for (float& v : result) v = v / norm;
  }
  return result;
}

// -normalize 2 is the single-precision step on the plain values and -normalize 3 the same
// step on the values of -normalize 1, bit for bit. Type 3 sums the squares of its own
// values, so its -normalize 1 follows from the plain values exactly too.
TEST(Normalization, BothStepsRoundAsDefined) {
  ScratchDir dir;
  for (int type = 0; type < 4; type++) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    std::vector<std::vector<std::vector<float>>> runs;
    for (int normalize = 0; normalize < 4; normalize++) {
      std::string bytes =
          RunOnKnot(dir, "n.shd",
                    {"-sig", std::to_string(type), "-normalize", std::to_string(normalize),
                     "-points", "@points", "-nshells", "6", "-bandwidth", "8"});
      runs.push_back(ReadRecords(bytes));
      ASSERT_EQ(runs.back().size(), 24u);
    }
    for (size_t p = 0; p < 24; p++) {
      SCOPED_TRACE(testing::Message() << "point " << p);
      const std::vector<float>& plain = runs[0][p];
      EXPECT_EQ(runs[2][p], UnitInSingle(plain));
      EXPECT_EQ(runs[3][p], UnitInSingle(runs[1][p]));
      if (type == 3) {
        EXPECT_EQ(runs[1][p], UnitInDouble(plain));
      }
    }
    // The example is fine enough to tell -normalize 3 without its double step.
    bool differs = false;
    for (size_t p = 0; p < 24; p++) differs |= runs[3][p] != UnitInSingle(runs[0][p]);
    EXPECT_TRUE(differs);
  }
}

}  // namespace
