// The descriptor run as a library: the program's values in memory, parts of a point set on
// the grid of the whole, and failures that return with their message instead of ending
// the process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mesh/R3Mesh.h"
#include "support/test_files.h"
#include "tool/DescriptorRun.h"
#include "tool/Points.h"

namespace {

const std::string kKnot = std::string(SIGMESH_TEST_DATA) + "/../../examples/knot.off";
const std::string kPoints = std::string(SIGMESH_TEST_DATA) + "/reference/knot-24.pts";

// Keeps what the run delivers.
class MemorySink : public DescriptorSink {
 public:
  int Begin(const RunInfo& info, std::string*) override {
    info_ = info;
    // The copy is what a test may read after the run; info_.grid is then good only for a
    // comparison with null.
    if (info.grid) grid_ = *info.grid;  // valid during the run only
    begun++;
    return 1;
  }
  int Write(int index, const float* values, int count, std::string* error) override {
    // A point's index must equal the number of records kept so far, which rules out gaps, repeats
    // and swaps. So records[i] belongs to point i, and each sink can serve one run only.
    if (index != (int)records.size()) {
      *error = "out of order\n";
      return 0;
    }
    // The default of -1 refuses nothing, as index equals the size of records here.
    if (index == refuse_at) {
      *error = "Refused point " + std::to_string(index) + "\n";
      return 0;
    }
    records.emplace_back(values, values + count);
    return 1;
  }
  int End(std::string*) override {
    ended++;
    return 1;
  }

  RunInfo info_;
  GridInfo grid_;
  std::vector<std::vector<float>> records;
  int begun = 0, ended = 0;
  int refuse_at = -1;
};

// Ends a set through DeletePoints instead of a plain delete of the array. unique_ptr does not call
// it for null, so a null from ReadPoints only fails the test's assertion.
struct PointsDeleter {
  void operator()(RNArray<Point*>* points) const { DeletePoints(points); }
};
typedef std::unique_ptr<RNArray<Point*>, PointsDeleter> PointSet;

// Every `step`-th vertex of the mesh, normal +z.
PointSet VertexPoints(const R3Mesh& mesh, int step) {
  PointSet points(new RNArray<Point*>());
  for (int v = 0; v < mesh.NVertices(); v += step) {
    points->Insert(new Point{mesh.VertexPosition(mesh.Vertex(v)), R3Vector(0, 0, 1)});
  }
  return points;
}

PointSet Part(const RNArray<Point*>& points, int begin, int end) {
  PointSet part(new RNArray<Point*>());
  // Copies the point, not the pointer: the part and the set it came from are deleted separately
  // and must not share points.
  for (int i = begin; i < end; i++) part->Insert(new Point(*points[i]));
  return part;
}

class DescriptorRunTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on a mesh that
  // was read.
  void SetUp() override { ASSERT_GT(mesh_.ReadFile(kKnot.c_str()), 0); }

  static DescriptorOptions SmallOptions() {
    DescriptorOptions options;
    options.nshells = 4;
    options.bandwidth = 4;
    // More than one thread, so that the test on parts compares a threaded run with a run on one
    // thread.
    options.threads = 3;
    return options;
  }

  R3Mesh mesh_;
};

// The values the program writes, read back from its SHD file.
std::vector<std::vector<float>> ProgramRecords(const std::string& args, double* radius) {
  const std::string shd = TempPath("program.shd");
  const std::string command = std::string(SIGMESH_BINARY) + " " + kKnot + " " + shd + " " + args;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  FILE* fp = fopen(shd.c_str(), "rb");
  EXPECT_NE(fp, nullptr);
  std::vector<std::vector<float>> records;
  if (!fp) return records;
  unsigned char header[76];
  int npoints = 0;
  EXPECT_EQ(fread(header, 1, 76, fp), 76u);
  memcpy(&npoints, header + 4, 4);
  memcpy(radius, header + 12, 8);
  EXPECT_EQ(fseek(fp, 24L * npoints, SEEK_CUR), 0);
  int n;
  while (fread(&n, 4, 1, fp) == 1) {
    // A count no record can have means a file of another layout: fail, read no further.
    if (n < 0 || n > (1 << 24)) {
      ADD_FAILURE() << "record " << records.size() << " claims " << n << " values";
      break;
    }
    std::vector<float> values(n);
    EXPECT_EQ(fread(values.data(), 4, n, fp), (size_t)n);
    records.push_back(values);
  }
  fclose(fp);
  remove(shd.c_str());
  return records;
}

TEST_F(DescriptorRunTest, InMemoryValuesAreTheProgramsBitForBit) {
  PointSet points(ReadPoints(kPoints.c_str()));
  ASSERT_TRUE(points);
  DescriptorOptions options;
  // These settings and the arguments given to ProgramRecords below must describe the same run;
  // change them together.
  options.descriptor_type = DESCRIPTOR_TYPE_DEGREES;
  options.normalization = NORMALIZATION_BOTH;
  options.nshells = 6;
  options.bandwidth = 8;
  options.radius_scale = 0.75;
  MemorySink sink;
  std::string error;
  ASSERT_EQ(ComputeDescriptors(mesh_, *points, options, sink, &error), RUN_SUCCEEDED) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(sink.begun, 1);
  EXPECT_EQ(sink.ended, 1);
  EXPECT_EQ(sink.info_.nvalues, 6 * 8);
  ASSERT_NE(sink.info_.grid, nullptr);

  double radius = 0;
  const auto program = ProgramRecords(
      "-header -sig 1 -normalize 3 -nshells 6 -bandwidth 8 -scale 0.75 -points " + kPoints,
      &radius);
  // Exact equality is fair here, since the file holds the radius as the bytes of a double and no
  // text rounding comes between.
  EXPECT_EQ(sink.info_.radius, radius);
  ASSERT_EQ(program.size(), 24u);
  EXPECT_EQ(sink.records, program);
}

// A batch splits the points into parts computed on the grid of the whole set: every part
// gets the values it has in the whole run, whatever the parts and their threads.
TEST_F(DescriptorRunTest, PartsOnTheWholeGridGiveTheWholeRun) {
  PointSet points = VertexPoints(mesh_, 61);
  const DescriptorOptions options = SmallOptions();
  MemorySink whole;
  std::string error;
  ASSERT_EQ(ComputeDescriptors(mesh_, *points, options, whole, &error), RUN_SUCCEEDED) << error;
  ASSERT_EQ(whole.records.size(), (size_t)points->NEntries());

  DescriptorOptions one_thread = options;
  one_thread.threads = 1;
  DescriptorRun run(one_thread);
  // The box is that of the whole set, not of a part; this is what makes the parts' values
  // comparable with the whole run's.
  ASSERT_EQ(run.Prepare(mesh_, PointsBox(*points), &error), RUN_SUCCEEDED) << error;
  EXPECT_EQ(run.Radius(), whole.info_.radius);
  for (int d = 0; d < 3; d++) {
    EXPECT_EQ(run.Grid().resolution[d], whole.grid_.resolution[d]);
  }
  std::vector<std::vector<float>> joined;
  // Parts of seven points; the last may be shorter, and std::min keeps its end within the set.
  for (int begin = 0; begin < points->NEntries(); begin += 7) {
    PointSet part = Part(*points, begin, std::min(begin + 7, points->NEntries()));
    // A new sink for each part, because a part's points are numbered from 0 again and a sink that
    // already held records would refuse them as out of order.
    MemorySink sink;
    ASSERT_EQ(run.Compute(*part, sink, &error), RUN_SUCCEEDED) << error;
    EXPECT_EQ(sink.info_.points, part.get());
    joined.insert(joined.end(), sink.records.begin(), sink.records.end());
  }
  EXPECT_EQ(joined, whole.records);

  // Two parts at once, from two threads, on the same prepared run.
  PointSet first_half = Part(*points, 0, points->NEntries() / 2);
  PointSet second_half = Part(*points, points->NEntries() / 2, points->NEntries());
  // Each thread has its own sink, error text and status, so the two calls share just the prepared
  // run and the mesh behind it.
  MemorySink first_sink, second_sink;
  std::string first_error, second_error;
  int first_status = -1, second_status = -1;
  std::thread other([&] { first_status = run.Compute(*first_half, first_sink, &first_error); });
  second_status = run.Compute(*second_half, second_sink, &second_error);
  // The join comes before the assertions: a failed one returns from the test, and destroying a
  // thread not yet joined would end the process. It also makes the other thread's results ready to
  // read.
  other.join();
  ASSERT_EQ(first_status, RUN_SUCCEEDED) << first_error;
  ASSERT_EQ(second_status, RUN_SUCCEEDED) << second_error;
  // Joined in the order of the points, whichever half finished first.
  joined = first_sink.records;
  joined.insert(joined.end(), second_sink.records.begin(), second_sink.records.end());
  EXPECT_EQ(joined, whole.records);

  // A part of its own gets a grid of its own, smaller than the whole one.
  PointSet first = Part(*points, 0, 2);
  MemorySink alone;
  ASSERT_EQ(ComputeDescriptors(mesh_, *first, options, alone, &error), RUN_SUCCEEDED);
  EXPECT_LT(alone.grid_.resolution[0] * alone.grid_.resolution[1] * alone.grid_.resolution[2],
            run.Grid().resolution[0] * run.Grid().resolution[1] * run.Grid().resolution[2]);
}

TEST_F(DescriptorRunTest, FailuresReturnTheirStatusAndMessage) {
  PointSet points = VertexPoints(mesh_, 97);
  PointSet none(new RNArray<Point*>());
  PointSet far(new RNArray<Point*>());
  far->Insert(new Point{R3Point(1e300, 0, 0), R3Vector(0, 0, 0)});
  R3Mesh empty;
  DescriptorOptions bad_type = SmallOptions();
  // A value outside the enumeration, to reach the check of the options.
  bad_type.descriptor_type = static_cast<DescriptorType>(7);
  DescriptorOptions bad_radius = SmallOptions();
  bad_radius.radius = -1;
  struct Case {
    const char* name;
    const R3Mesh* mesh;
    const RNArray<Point*>* points;
    DescriptorOptions options;
    int status;
    std::string message;  // the start of it
  };
  const Case cases[] = {
      {"type", &mesh_, points.get(), bad_type, RUN_INVALID_OPTIONS,
       "Invalid descriptor type: 7 (use 0, 1, 2 or 3)\n"},
      {"radius", &mesh_, points.get(), bad_radius, RUN_INVALID_OPTIONS, "Invalid radius: -1"},
      {"no points", &mesh_, none.get(), SmallOptions(), RUN_FAILED, "No points to describe\n"},
      {"no faces", &empty, points.get(), SmallOptions(), RUN_FAILED, "Mesh has no faces: mesh\n"},
      {"far point", &mesh_, far.get(), SmallOptions(), RUN_FAILED,
       "Unable to place a grid of spacing"},
  };
  for (const Case& c : cases) {
    MemorySink sink;
    std::string error;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = ComputeDescriptors(*c.mesh, *c.points, c.options, sink, &error);
    // Both captures end before the checks, so that the text of a failed check is neither swallowed
    // nor mistaken for the run's output.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << c.name;
    // rfind from position 0 can match only at the start, so it gives 0 just when the error begins
    // with the message.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.name << ": " << error;
    EXPECT_EQ(out + err, "") << c.name;
    // These failures come before Begin, so a sink that opens its output there would have created
    // nothing.
    EXPECT_EQ(sink.begun, 0) << c.name;
  }

  // Compute without a Prepare must return a failure and a message.
  DescriptorRun unprepared(SmallOptions());
  MemorySink sink;
  std::string error;
  EXPECT_EQ(unprepared.Compute(*points, sink, &error), RUN_FAILED);
  EXPECT_FALSE(error.empty());
}

TEST_F(DescriptorRunTest, PointsOutsideThePreparedBoxAreRefused) {
  PointSet points = VertexPoints(mesh_, 300);
  DescriptorRun run(SmallOptions());
  std::string error;
  // The part is a temporary that lives to the end of the whole expression, long enough for
  // PointsBox to read it. The grid covers the first two points, and the full set then reaches
  // outside.
  ASSERT_EQ(run.Prepare(mesh_, PointsBox(*Part(*points, 0, 2)), &error), RUN_SUCCEEDED);
  MemorySink sink;
  EXPECT_EQ(run.Compute(*points, sink, &error), RUN_FAILED);
  EXPECT_NE(error.find("outside the box the grid was built for"), std::string::npos) << error;
  EXPECT_EQ(sink.begun, 0);
}

// A sink that refuses a point ends the run at once, on every thread count: the points
// before it were delivered in order, nothing after it, and the run says why.
TEST_F(DescriptorRunTest, ASinkThatRefusesAPointEndsTheRun) {
  PointSet points = VertexPoints(mesh_, 17);
  for (int threads : {1, 4}) {
    DescriptorOptions options = SmallOptions();
    options.threads = threads;
    MemorySink sink;
    // Points 0 to 10 are accepted, which makes 11 records; the mesh must give at least 12 points
    // at this step for the refusal to happen.
    sink.refuse_at = 11;
    std::string error;
    EXPECT_EQ(ComputeDescriptors(mesh_, *points, options, sink, &error), RUN_FAILED);
    EXPECT_EQ(error, "Refused point 11\n");
    EXPECT_EQ(sink.records.size(), 11u) << threads;
    // End is not called after a refusal, so a sink can take End as the sign of a complete run.
    EXPECT_EQ(sink.ended, 0);
  }
}

// Without -v and -debug nothing is printed; with them the stages' blocks are.
TEST_F(DescriptorRunTest, PrintsOnlyWhatTheOptionsAskFor) {
  PointSet points = VertexPoints(mesh_, 400);
  for (bool verbose : {false, true}) {
    DescriptorOptions options = SmallOptions();
    // The two options are switched together, so the test does not tell which of them prints which
    // block.
    options.verbose = verbose;
    options.debug = verbose;
    MemorySink sink;
    std::string error;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ComputeDescriptors(mesh_, *points, options, sink, &error), RUN_SUCCEEDED);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    if (!verbose) {
      EXPECT_EQ(out, "");
    } else {
      EXPECT_NE(out.find("Created grid ...\n"), std::string::npos);
      EXPECT_NE(out.find("Created spherical harmonic descriptor ...\n"), std::string::npos);
    }
  }
}

// The mesh's box as its vertices span it, computed here.
R3Box VertexSpan(const R3Mesh& mesh) {
  R3Point lo = mesh.VertexPosition(mesh.Vertex(0)), hi = lo;
  for (int v = 1; v < mesh.NVertices(); v++) {
    const R3Point& p = mesh.VertexPosition(mesh.Vertex(v));
    for (int d = 0; d < 3; d++) {
      lo[d] = std::min(lo[d], p[d]);
      hi[d] = std::max(hi[d], p[d]);
    }
  }
  return R3Box(lo, hi);
}

// -mesh_grid builds the grid a plain run builds for points that span the mesh's box widened
// by the radius on every side: a point's values are those of that plain run, bit for bit.
TEST_F(DescriptorRunTest, MeshGridIsThePlainGridOfTheWidenedMeshBox) {
  PointSet points(ReadPoints(kPoints.c_str()));
  ASSERT_TRUE(points);
  DescriptorOptions options = SmallOptions();
  options.mesh_grid = 1;
  MemorySink on_mesh_grid;
  std::string error;
  ASSERT_EQ(ComputeDescriptors(mesh_, *points, options, on_mesh_grid, &error), RUN_SUCCEEDED)
      << error;
  const double r = on_mesh_grid.info_.radius;
  ASSERT_GT(r, 0);

  const R3Box span = VertexSpan(mesh_);
  PointSet with_corners = Part(*points, 0, points->NEntries());
  with_corners->Insert(new Point{span.Min() - R3Vector(r, r, r), R3Vector(0, 0, 1)});
  with_corners->Insert(new Point{span.Max() + R3Vector(r, r, r), R3Vector(0, 0, 1)});
  options.mesh_grid = 0;
  MemorySink plain;
  ASSERT_EQ(ComputeDescriptors(mesh_, *with_corners, options, plain, &error), RUN_SUCCEEDED)
      << error;
  ASSERT_EQ(plain.records.size(), on_mesh_grid.records.size() + 2);
  for (size_t i = 0; i < on_mesh_grid.records.size(); i++)
    EXPECT_EQ(plain.records[i], on_mesh_grid.records[i]) << "point " << i;
}

// Under -mesh_grid a point just inside the widened box on any side is computed, and one
// just outside it is refused.
TEST_F(DescriptorRunTest, MeshGridTakesPointsJustInsideTheWidenedBoxOnEverySide) {
  DescriptorOptions options = SmallOptions();
  options.mesh_grid = 1;
  DescriptorRun run(options);
  std::string error;
  const R3Box span = VertexSpan(mesh_);
  ASSERT_EQ(run.Prepare(mesh_, span, &error), RUN_SUCCEEDED) << error;
  const double r = run.Radius(), step = 1e-6 * r;
  for (int d = 0; d < 3; d++) {
    for (int high = 0; high < 2; high++) {
      const double face = high ? span.Max()[d] + r : span.Min()[d] - r;
      const double outwards = high ? step : -step;
      for (int inside = 0; inside < 2; inside++) {
        R3Point p = span.Centroid();
        p[d] = face + (inside ? -outwards : outwards);
        PointSet one(new RNArray<Point*>());
        one->Insert(new Point{p, R3Vector(0, 0, 1)});
        MemorySink sink;
        error.clear();
        const int status = run.Compute(*one, sink, &error);
        SCOPED_TRACE(std::string("axis ") + "xyz"[d] + (high ? ", high side" : ", low side") +
                     (inside ? ", inside" : ", outside"));
        if (inside) {
          EXPECT_EQ(status, RUN_SUCCEEDED) << error;
          EXPECT_EQ(sink.records.size(), 1u);
        } else {
          EXPECT_EQ(status, RUN_FAILED);
          EXPECT_NE(error.find("outside the grid of -mesh_grid"), std::string::npos) << error;
          EXPECT_TRUE(sink.records.empty());
        }
      }
    }
  }
}

}  // namespace
