// Meshes written in every writable format read back with the same positions, bit for bit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/R3Mesh.h"
#include "mesh_fixtures.h"

namespace {

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "round_trip_" + std::to_string(getpid()) + "_" + name;
}

// Survey coordinates: millions of units with millimetres that "%g" rounds away.
mesh_test::Soup SurveySoup() {
  mesh_test::Soup soup;
  for (int j = 0; j < 4; j++) {
    for (int i = 0; i < 4; i++) {
      soup.points.push_back(
          R3Point(4000000.456 + 0.731 * i, 5000000.789 + 0.917 * j, 123.456789 + 0.01 * i * j));
    }
  }
  for (int j = 0; j < 3; j++) {
    for (int i = 0; i < 3; i++) {
      int a = 4 * j + i;
      soup.triangles.push_back({a, a + 1, a + 5});
      soup.triangles.push_back({a, a + 5, a + 4});
    }
  }
  return soup;
}

// Separate right triangles whose x runs over 1e-300 .. 1e300 while y runs the other way,
// so that every face normal stays finite; the mantissas have all their bits.
mesh_test::Soup WideRangeSoup() {
  mesh_test::Soup soup;
  for (int e = -300; e <= 300; e += 25) {
    double x1 = 1.2345678901234567 * pow(10.0, e), x2 = -9.87654321098765 * pow(10.0, e);
    double y1 = 3.1415926535897931 * pow(10.0, -e), y2 = 2.718281828459045 * pow(10.0, -e);
    double z = -6.02214076e23 / pow(10.0, e / 2);
    int a = static_cast<int>(soup.points.size());
    soup.points.push_back(R3Point(x1, y1, z));
    soup.points.push_back(R3Point(x2, y1, z));
    soup.points.push_back(R3Point(x1, y2, z));
    soup.triangles.push_back({a, a + 1, a + 2});
  }
  return soup;
}

// Coordinates that are floats exactly, for the formats that store floats.
mesh_test::Soup FloatSoup() {
  mesh_test::Soup soup = WideRangeSoup();
  for (R3Point& p : soup.points) {
    for (int d = 0; d < 3; d++) {
      float f = static_cast<float>(p[d]);
      p[d] = std::isfinite(f) ? f : 1.5f;
    }
  }
  return soup;
}

bool SameBits(double a, double b) { return memcmp(&a, &b, sizeof(a)) == 0; }

// Every corner of every face has the position of the same corner in the original, and,
// unless the format keeps no shared vertices, the vertices are the same list.
void ExpectSamePositions(const R3Mesh& original, const R3Mesh& copy, bool shared_vertices,
                         const std::string& what) {
  ASSERT_EQ(copy.NFaces(), original.NFaces()) << what;
  if (shared_vertices) {
    ASSERT_EQ(copy.NVertices(), original.NVertices()) << what;
    for (int i = 0; i < original.NVertices(); i++) {
      const R3Point& p = original.VertexPosition(original.Vertex(i));
      const R3Point& q = copy.VertexPosition(copy.Vertex(i));
      for (int d = 0; d < 3; d++)
        ASSERT_TRUE(SameBits(p[d], q[d]))
            << what << ": vertex " << i << " axis " << d << ": " << p[d] << " became " << q[d];
    }
  }
  for (int i = 0; i < original.NFaces(); i++) {
    for (int k = 0; k < 3; k++) {
      const R3Point& p = original.VertexPosition(original.VertexOnFace(original.Face(i), k));
      const R3Point& q = copy.VertexPosition(copy.VertexOnFace(copy.Face(i), k));
      for (int d = 0; d < 3; d++)
        ASSERT_TRUE(SameBits(p[d], q[d])) << what << ": face " << i << " corner " << k;
    }
  }
}

struct FormatCase {
  const char* extension;
  bool shared_vertices;  // STL repeats the corners of every facet
  bool doubles;          // the format holds doubles; IFS holds floats only
};

const FormatCase kFormats[] = {
    {".off", true, true}, {".obj", true, true}, {".ray", true, true},  {".stl", false, true},
    {".cat", true, true}, {".ply", true, true}, {".ifs", true, false},
};

TEST(MeshRoundTrip, EveryFormatKeepsEveryBit) {
  struct SoupCase {
    const char* name;
    mesh_test::Soup soup;
    bool floats_only;
  };
  const SoupCase soups[] = {
      {"survey", SurveySoup(), false},
      {"1e-300 to 1e300", WideRangeSoup(), false},
      {"floats", FloatSoup(), true},
  };
  for (const SoupCase& s : soups) {
    R3Mesh mesh;
    mesh_test::Build(&mesh, s.soup);
    for (const FormatCase& format : kFormats) {
      if (!format.doubles && !s.floats_only) continue;
      const std::string what = std::string(s.name) + " in " + format.extension;
      std::string path = TempPath(std::string("mesh") + format.extension);
      ASSERT_EQ(mesh.WriteFile(path.c_str()), mesh.NFaces()) << what;
      R3Mesh copy;
      EXPECT_GT(copy.ReadFile(path.c_str()), 0) << what;
      ExpectSamePositions(mesh, copy, format.shared_vertices, what);
      remove(path.c_str());
    }
  }
}

// The text is the shortest that reads back: a user reading the file sees 0.1, not
// 0.10000000000000001, and survey coordinates keep their millimetres.
TEST(MeshRoundTrip, TextHoldsTheShortestDecimals) {
  mesh_test::Soup soup;
  soup.points = {R3Point(0.1, 4000000.456, -0.0), R3Point(1e-300, 2, 3), R3Point(1e300, 0, 1)};
  soup.triangles = {{0, 1, 2}};
  R3Mesh mesh;
  mesh_test::Build(&mesh, soup);
  std::string path = TempPath("short.off");
  ASSERT_EQ(mesh.WriteFile(path.c_str()), 1);
  FILE* fp = fopen(path.c_str(), "r");
  ASSERT_NE(fp, nullptr);
  char text[256] = {};
  size_t n = fread(text, 1, sizeof(text) - 1, fp);
  fclose(fp);
  remove(path.c_str());
  EXPECT_EQ(std::string(text, n),
            "OFF\n3 1 3\n0.1 4000000.456 -0\n1e-300 2 3\n1e+300 0 1\n3 0 1 2\n");
}

}  // namespace
