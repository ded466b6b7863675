// Point clouds: the text reader and its refusals, the mesh files that hold a cloud, the
// cloud's centroid and radius, the voxels its points seed, and how close the descriptors of
// a cloud sampled from a mesh come to the mesh's own.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "support/test_files.h"
#include "tool/DescriptorRun.h"
#include "tool/PointCloud.h"
#include "tool/Points.h"
#include "tool/SurfacePoints.h"

namespace {

const std::string kKnot = std::string(SIGMESH_TEST_DATA) + "/../../examples/knot.off";

int ReadText(const std::string& text, R3Mesh* mesh, std::string* error) {
  return ReadTextCloud(text.data(), text.size(), "cloud.xyz", mesh, error);
}

TEST(TextCloud, PointsWithAndWithoutNormals) {
  R3Mesh mesh;
  std::string error;
  ASSERT_TRUE(ReadText("# scan\n3\n0 0 0 0 0 1\n\n1 2 3 0 1 0\r\n-1e-3 5 .5 1 0 0", &mesh, &error))
      << error;
  ASSERT_EQ(mesh.NVertices(), 3);
  EXPECT_EQ(mesh.NFaces(), 0);
  EXPECT_TRUE(IsPointCloud(mesh));
  EXPECT_EQ(mesh.VertexPosition(mesh.Vertex(2)), R3Point(-1e-3, 5, 0.5));
  const Point second = VertexPoint(mesh, 1);
  EXPECT_EQ(second.normal, R3Vector(0, 1, 0)) << "the file's normal is carried";

  R3Mesh plain;
  ASSERT_TRUE(ReadText("0 0 0\n1 1 1\n", &plain, &error)) << error;
  EXPECT_EQ(VertexPoint(plain, 1).normal, R3Vector(0, 0, 0)) << "no normal is made up";
}

// Every refusal names what is at fault and leaves no point behind.
TEST(TextCloud, BadCloudsAreRefusedByName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "holds no points"},
      {"# only a comment\n\n", "holds no points"},
      {"0 0 0\n1 nan 2\n", "Point 1 of point cloud cloud.xyz is not finite (line 2)"},
      {"0 0 0\n1 2 inf\n", "Point 1 of point cloud cloud.xyz is not finite (line 2)"},
      {"0 0 0\n1 2 3 4 5 6 7 8 9\n", "line 2 is not a point"},
      {"0 0 0\n1 2\n", "line 2 is not a point"},
      {"0 0 0\n1 2 x\n", "line 2 is not a point"},
      {"0 0 0 0 0 1\n1 2 3\n", "line 2 is not a point (x y z nx ny nz, as the lines before)"},
      {"solid cube\n", "line 1 is not a point"},
      {"99999999\n0 0 0\n", "declares 99999999 points on line 1; the file holds at most 2"},
      {"3\n0 0 0\n1 1 1\n# end of the scan\n", "holds 2 points, not the 3 its first line declares"},
      {std::string("\x00\x00\x80?\x00\x00\x00\x00", 8), "is not text (byte 0)"},
  };
  for (const auto& [text, expected] : cases) {
    R3Mesh mesh;
    std::string error;
    EXPECT_FALSE(ReadText(text, &mesh, &error)) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << text << " gave: " << error;
    EXPECT_EQ(mesh.NVertices(), 0) << text;
  }
}

// OFF, PLY and OBJ files of vertices alone are clouds; files that declare faces stay meshes,
// and files that lose points are refused.
TEST(RunInput, MeshFilesOfVerticesAlone) {
  struct Case {
    std::string name, text;
    int points;            // points of the cloud, or 0 when the file is refused
    std::string expected;  // part of the message; empty when the mesh reader reports
  };
  const std::vector<Case> cases = {
      {"v.off", "OFF\n3 0 0\n0 0 0\n1 0 0\n0 1 0\n", 3, ""},
      {"v.ply",
       "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\nproperty "
       "float z\nproperty float nx\nproperty float ny\nproperty float nz\nend_header\n0 0 0 0 0 "
       "1\n1 1 1 1 0 0\n",
       2, ""},
      {"v.obj", "# cloud\nv 0 0 0\nv 1 2 3\nvn 0 0 1\n", 2, ""},
      {"short.off", "OFF\n5 0 0\n0 0 0\n1 0 0\n0 1 0\n", 0, "holds 3 of the 5 points it declares"},
      {"none.off", "OFF\n0 0 0\n", 0, ""},
      {"faces.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n", 0, ""},
      {"faces.obj", "v 0 0 0\nv 1 0 0\nf 1 2\n", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string path = WriteTempFile(c.name, c.text);
    R3Mesh mesh;
    std::string error;
    const int read = ReadRunInput(path.c_str(), &mesh, &error);
    EXPECT_EQ(read, c.points > 0) << c.name << ": " << error;
    if (c.points > 0) {
      EXPECT_TRUE(IsPointCloud(mesh)) << c.name;
      EXPECT_EQ(mesh.NVertices(), c.points) << c.name;
    } else {
      EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << " gave: " << error;
    }
    remove(path.c_str());
  }
  // The PLY file's normals reach the points file's records.
  const std::string ply = WriteTempFile("n.ply", cases[1].text);
  R3Mesh mesh;
  std::string error;
  ASSERT_TRUE(ReadRunInput(ply.c_str(), &mesh, &error));
  EXPECT_EQ(VertexPoint(mesh, 1).normal, R3Vector(1, 0, 0));
  remove(ply.c_str());
}

R3Mesh* CloudOf(const std::vector<R3Point>& points, R3Mesh* mesh) {
  for (const R3Point& p : points) mesh->CreateVertex(p);
  return mesh;
}

TEST(CloudMeasures, CentroidRadiusAndExtent) {
  R3Mesh mesh;
  // Mean (1, 2, 3); distances 1, 1, 2, 2, 4, 4 from it: mean 7/3.
  CloudOf({{2, 2, 3}, {0, 2, 3}, {1, 4, 3}, {1, 0, 3}, {1, 2, 7}, {1, 2, -1}}, &mesh);
  EXPECT_EQ(CloudCentroid(mesh), R3Point(1, 2, 3));
  std::unique_ptr<RNArray<Point*>, void (*)(RNArray<Point*>*)> points(DefaultPoints(&mesh, nullptr),
                                                                      DeletePoints);
  EXPECT_EQ((*points)[0]->position, R3Point(1, 2, 3));
  DescriptorOptions options;
  options.radius_scale = 2;
  double radius = 0;
  std::string error;
  ASSERT_TRUE(CheckRunMesh(mesh, "cloud", &error)) << error;
  ASSERT_TRUE(RunRadius(mesh, options, "cloud", &radius, &error));
  EXPECT_DOUBLE_EQ(radius, 7.0 / 3.0 * 2.5 * 2);
  options.radius = 3;
  ASSERT_TRUE(RunRadius(mesh, options, "cloud", &radius, &error));
  EXPECT_DOUBLE_EQ(radius, 6) << "-radius wins, -scale still applies";

  R3Mesh one_place;
  CloudOf({{1, 1, 1}, {1, 1, 1}}, &one_place);
  EXPECT_FALSE(CheckRunMesh(one_place, "still", &error));
  EXPECT_NE(error.find("Point cloud has no extent"), std::string::npos) << error;
  R3Mesh infinite;
  CloudOf({{0, 0, 0}, {1, 1, 1}, {NAN, 0, 0}}, &infinite);
  EXPECT_FALSE(CheckRunMesh(infinite, "scan", &error));
  EXPECT_NE(error.find("Point 2 of point cloud scan is not finite"), std::string::npos) << error;
  R3Mesh unbounded;
  CloudOf({{0, 0, 0}, {1, INFINITY, 1}}, &unbounded);
  EXPECT_FALSE(CheckRunMesh(unbounded, "scan", &error));
  EXPECT_NE(error.find("Point 1 of point cloud scan is not finite"), std::string::npos) << error;
}

// Each point seeds exactly the voxel nearest to it, as a face whose corners fall into one voxel
// does; the transform then measures from those voxels alone.
TEST(CloudGrid, PointsSeedTheirVoxels) {
  R3Mesh cloud;
  CloudOf({{0, 0, 0}, {0.26, 0.1, 0}, {1, 1, 1}, {0.5, -0.4, 0.75}}, &cloud);
  DescriptorOptions options;
  std::string error;
  GridInfo info;
  std::unique_ptr<R3Grid> grid(
      ComputeDistanceGrid(&cloud, MeshVertexBox(cloud), 1.0, 0.1, options, &info, &error));
  ASSERT_TRUE(grid) << error;
  std::set<std::tuple<int, int, int>> seeds;
  for (int v = 0; v < cloud.NVertices(); v++) {
    const R3Point g = grid->GridPosition(cloud.VertexPosition(cloud.Vertex(v)));
    seeds.emplace((int)(g.X() + 0.5), (int)(g.Y() + 0.5), (int)(g.Z() + 0.5));
  }
  int zeros = 0;
  for (int k = 0; k < grid->ZResolution(); k++) {
    for (int j = 0; j < grid->YResolution(); j++) {
      for (int i = 0; i < grid->XResolution(); i++) {
        const double value = grid->GridValue(i, j, k);
        if (value == 0) {
          zeros++;
          EXPECT_TRUE(seeds.count({i, j, k})) << i << " " << j << " " << k;
        }
        // Squared distance in voxels to the nearest seed.
        double nearest = 1e300;
        for (const auto& [x, y, z] : seeds) {
          nearest = std::min(nearest,
                             (double)((i - x) * (i - x) + (j - y) * (j - y) + (k - z) * (k - z)));
        }
        ASSERT_EQ(value, nearest) << i << " " << j << " " << k;
      }
    }
  }
  EXPECT_EQ(zeros, (int)seeds.size());
}

class MemorySink : public DescriptorSink {
 public:
  int Write(int, const float* values, int count, std::string*) override {
    records.emplace_back(values, values + count);
    return 1;
  }
  std::vector<std::vector<float>> records;
};

// The largest relative difference, over the points, of the cloud's type-1 descriptor from the
// mesh's: |d_cloud - d_mesh| / |d_mesh|.
double WorstRelativeDifference(const R3Mesh& knot, int npoints) {
  R3Mesh cloud;
  SurfaceSampler sampler(knot, 11);
  for (int i = 0; i < npoints; i++) cloud.CreateVertex(sampler.Next().position);
  std::unique_ptr<RNArray<Point*>, void (*)(RNArray<Point*>*)> points(new RNArray<Point*>,
                                                                      DeletePoints);
  SurfaceSampler centres(knot, 5);
  for (int i = 0; i < 4; i++) points->Insert(new Point(centres.Next()));
  DescriptorOptions options;
  options.descriptor_type = (DescriptorType)1;
  options.nshells = 16;
  options.bandwidth = 8;
  // Both runs take the mesh's radius, so that only the seeding differs.
  std::string error;
  double radius = 0;
  EXPECT_TRUE(RunRadius(knot, options, "knot", &radius, &error));
  options.radius = radius;
  MemorySink from_mesh, from_cloud;
  EXPECT_EQ(ComputeDescriptors(knot, *points, options, from_mesh, &error), RUN_SUCCEEDED) << error;
  EXPECT_EQ(ComputeDescriptors(cloud, *points, options, from_cloud, &error), RUN_SUCCEEDED)
      << error;
  double worst = 0;
  for (size_t p = 0; p < from_mesh.records.size(); p++) {
    double difference = 0, norm = 0;
    for (size_t i = 0; i < from_mesh.records[p].size(); i++) {
      const double d = from_cloud.records[p][i] - from_mesh.records[p][i];
      difference += d * d;
      norm += (double)from_mesh.records[p][i] * from_mesh.records[p][i];
    }
    worst = std::max(worst, std::sqrt(difference / norm));
  }
  return worst;
}

// Voxels of the knot's grid here are 0.34 wide, and its surface crosses about 540 of them. A
// cloud of 10,000 points (about 18 per voxel) marks the voxels the surface crosses and comes
// within 5 per cent of the mesh, whose own seeds are the triangles between rounded corners; 300
// points (0.6 per voxel) leave holes that the bound catches.
TEST(CloudDescriptors, DenseCloudsComeCloseToTheMesh) {
  R3Mesh knot;
  ASSERT_TRUE(knot.ReadFile(kKnot.c_str()));
  const double bound = 0.05;
  EXPECT_LT(WorstRelativeDifference(knot, 10000), bound);
  EXPECT_GT(WorstRelativeDifference(knot, 300), bound);
}

}  // namespace
