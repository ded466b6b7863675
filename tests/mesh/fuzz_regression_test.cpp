// Inputs that once broke a mesh reader, each kept as a case of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "mesh/R3Mesh.h"
#include "support/test_files.h"

namespace {

const char kPlyStart[] =
    "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float "
    "z\n";
const char kPlyFace[] = "element face 1\nproperty list uchar int vertex_indices\n";
const char kPlyData[] = "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";

}  // namespace

// An element without instances used to end the read as if its data were missing.
TEST(FuzzRegression, PlyElementsWithoutInstancesAreSteppedOver) {
  struct Case {
    const char* name;
    std::string header_middle;  // between the vertex and the face element
    std::string header_end;     // after the face element
  } cases[] = {
      {"empty_between.ply", "element edge 0\nproperty int a\n", ""},
      {"empty_after.ply", "", "element material 0\nproperty float r\n"},
      {"empty_twice.ply", "element edge 0\nproperty int a\nelement edge 0\nproperty int b\n", ""},
  };
  for (const Case& c : cases) {
    std::string path = WriteTempFile(
        c.name, std::string(kPlyStart) + c.header_middle + kPlyFace + c.header_end + kPlyData);
    R3Mesh mesh;
    EXPECT_EQ(mesh.ReadFile(path.c_str()), 1) << c.name;
    EXPECT_EQ(mesh.NVertices(), 3) << c.name;
    remove(path.c_str());
  }
}

// A header of tens of thousands of elements: each element is found without a search
// of all the others (which made a 1 MB header take most of a minute).
TEST(FuzzRegression, PlyHeaderOfManyElementsReads) {
  std::string middle;
  for (int i = 0; i < 20000; i++)
    middle += "element e" + std::to_string(i) + " 0\nproperty uchar a\n";
  std::string path =
      WriteTempFile("many.ply", std::string(kPlyStart) + middle + kPlyFace + kPlyData);
  R3Mesh mesh;
  EXPECT_EQ(mesh.ReadFile(path.c_str()), 1);
  EXPECT_EQ(mesh.NVertices(), 3);
  remove(path.c_str());
}

// An OBJ corner index below LONG_MIN + 1 (the one the fuzzer found has a run of zeros
// and a stray form feed) made the conversion to a 0-based index overflow.
TEST(FuzzRegression, ObjIndexFarBelowZeroIsASyntaxError) {
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"fuzzer input", DataPath("fuzz/obj_index_below_long_min.obj")},
      {"LONG_MIN",
       WriteTempFile("long_min.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 -9223372036854775808\n")},
  };
  for (const Case& c : cases) {
    R3Mesh mesh;
    testing::internal::CaptureStderr();
    EXPECT_EQ(mesh.ReadFile(c.path.c_str()), 0) << c.name;
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("Syntax error on line"), std::string::npos)
        << c.name << ": " << messages;
  }
}
