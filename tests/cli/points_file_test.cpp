// Query points that are not finite are refused by number, whichever coordinate it is.

#include <gtest/gtest.h>

#include <cmath>

#include "run_tool.h"

namespace {

// Gives the built program a file of two points, the second with one coordinate made NaN or
// infinite, and expects status 255 and a message with that point's number.
const std::string kKnot = std::string(SIGMESH_TEST_DATA) + "/../../examples/knot.off";

TEST(PointsFile, NonFiniteCoordinateNamesThePoint) {
  ScratchDir dir;
  const std::string path = dir.Path("p.pts");
  for (int axis = 0; axis < 3; axis++) {
    for (float bad : {NAN, INFINITY, -INFINITY}) {
      SCOPED_TRACE(testing::Message() << "axis " << axis << " value " << bad);
      float records[12] = {0.1f, 0.2f, 0.3f, 0, 0, 1, 0.2f, -0.1f, 0.05f, 0, 0, 1};
      // Index 6 starts the second record, so axis 2 changes index 8. Points are numbered from
      // zero, hence "Point 1".
      records[6 + axis] = bad;
      WriteBytes(path, std::string((const char*)records, sizeof(records)));
      ToolRun run = RunTool({kKnot, dir.Path("p.shd"), "-points", path});
      EXPECT_EQ(run.status, 255);
      EXPECT_EQ(run.err, "Point 1 of points file " + path + " is not finite\n");
    }
  }
}

}  // namespace
