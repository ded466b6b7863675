// Hostile and broken mesh files of every format: each read fails with its reader's
// message, allocates no more than the file justifies and never takes the process down.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/R3Mesh.h"
#include "support/test_alarm.h"
#include "support/counted_new.h"
#include "support/test_files.h"

namespace {

// Reads path through the dispatcher; *messages gets all that the read printed on
// either stream, since the readers report on one or the other.
int ReadCapturing(R3Mesh* mesh, const std::string& path, std::string* messages) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int result = mesh->ReadFile(path.c_str());
  *messages = testing::internal::GetCapturedStderr();
  *messages += testing::internal::GetCapturedStdout();
  return result;
}

std::string LEFloats(const std::vector<float>& values) {
  std::string s;
  for (float f : values) s += LE32(Bits(f));
  return s;
}

std::string LEInts(const std::vector<int32_t>& values) {
  std::string s;
  for (int32_t i : values) s += LE32(static_cast<uint32_t>(i));
  return s;
}

const float kNaN = __builtin_nanf("");

// PLY pieces: a header for v vertices of float x y z and f faces of uchar/int lists.
std::string PlyHeader(const char* format, const std::string& v, const std::string& f,
                      const char* list = "uchar int") {
  return std::string("ply\nformat ") + format + " 1.0\nelement vertex " + v +
         "\nproperty float x\nproperty float y\nproperty float z\nelement face " + f +
         "\nproperty list " + list + " vertex_indices\nend_header\n";
}

const std::string kPlyAsciiVertices = "0 0 0\n1 0 0\n0 1 0\n";
const std::string kPlyLEVertices = LEFloats({0, 0, 0, 1, 0, 0, 0, 1, 0});
std::string PlyLEFace(const std::vector<int32_t>& corners) {
  return std::string(1, static_cast<char>(corners.size())) + LEInts(corners);
}

// IFS pieces.
std::string IfsString(const std::string& s) {
  return LE32(static_cast<uint32_t>(s.size() + 1)) + s + '\0';
}
const std::string kIfsHead = IfsString("IFS") + LE32(Bits(1.0f)) + IfsString("m");
std::string IfsVertices(uint32_t n, const std::vector<float>& xyz) {
  return IfsString("VERTICES") + LE32(n) + LEFloats(xyz);
}
std::string IfsTriangles(uint32_t n, const std::vector<int32_t>& ids) {
  return IfsString("TRIANGLES") + LE32(n) + LEInts(ids);
}
const std::string kIfsTriangleVertices = IfsVertices(3, {0, 0, 0, 1, 0, 0, 0, 1, 0});

// Binary STL: 80 header bytes, a facet count, 50 bytes per facet.
std::string StlFacet(float x) {
  return LEFloats({0, 0, 1, x, 0, 0, 1, 0, 0, 0, 1, 0}) + std::string(2, '\0');
}

const char kOffVertices[] = "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n";
const char kObjVertices[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
const char kRayVertices[] =
    "#vertex 0 0 0 0 0 0 0 0\n#vertex 1 0 0 0 0 0 0 0\n#vertex 0 1 0 0 0 0 0 0\n";
const char kStlStart[] = "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n";
const char kWrlStart[] = "#VRML V1.0 ascii\nCoordinate3 {\npoint [\n";
const char kWrlPoints[] = "0 0 0,\n1 0 0,\n0 1 0\n]\n}\n";
const char kWrlFaces[] = "IndexedFaceSet {\ncoordIndex [\n";
const char kCatCorners[] = "%CORNERS\n\n1 0 0 0\n2 1 0 0\n3 0 1 0\n\n%PLANES\n\n0 / /RIGID\n";

struct BadFile {
  const char* name;  // file name, whose extension picks the reader
  std::string bytes;
  // What the reader must say, or null where the format's own rules make the read a
  // silent failure (a file that yields no triangle fails without a word).
  const char* message;
};

std::vector<BadFile> BadFiles() {
  const std::string big = "2147483647";
  const std::string zeros(1 << 16, '\0');
  return {
      // OFF
      {"empty.off", "", nullptr},
      {"cut_vertex.off", "OFF\n3 1 0\n0 0 0\n1 0",
       "Syntax error with vertex coordinates on line 4"},
      {"cut_faces.off", "OFF\n4 2 0\n0 0 0\n1 0 0\n0 1 0\n", nullptr},
      {"huge_counts.off", "OFF\n" + big + " " + big + " 0\n0 0 0\n", nullptr},
      {"huge_face_count.off", std::string(kOffVertices) + "2147483647 0 1 2\n",
       "Syntax error with face on line 6"},
      {"index_high.off", std::string(kOffVertices) + "3 0 1 3\n",
       "Syntax error with face on line 6"},
      {"index_negative.off", std::string(kOffVertices) + "3 0 -1 2\n",
       "Syntax error with face on line 6"},
      {"index_2_31.off", std::string(kOffVertices) + "3 0 1 2147483648\n",
       "Syntax error with face on line 6"},
      {"letters.off", "OFF\n3 1 0\n0 x 0\n", "Syntax error with vertex coordinates on line 3"},
      {"nan.off", "OFF\n3 1 0\n0 0 0\nnan 0 0\n", "Invalid vertex coordinates on line 4"},
      // OBJ (no counts in the format)
      {"empty.obj", "", nullptr},
      {"cut.obj", "v 0 0 0\nv 1 0 0\nv 0 1", "Syntax error on line 3"},
      {"index_high.obj", std::string(kObjVertices) + "f 1 2 4\n", "Syntax error on line 4"},
      // Negative indices count back from the last vertex; -4 of three names none.
      {"index_negative.obj", std::string(kObjVertices) + "f 1 -4 3\n", "Syntax error on line 4"},
      {"index_2_31.obj", std::string(kObjVertices) + "f 1 2 2147483649\n",
       "Syntax error on line 4"},
      {"letters.obj", "v 0 y 0\n", "Syntax error on line 1"},
      {"nan.obj", "v 0 0 0\nv nan 0 0\n", "Invalid vertex coordinates on line 2"},
      // RAY (no counts in the format)
      {"empty.ray", "", nullptr},
      {"cut.ray", "#vertex 0 0 0 0 0", "Unable to read vertex at command 1"},
      {"index_high.ray", std::string(kRayVertices) + "#shape_triangle 0 0 1 3\n",
       "Unable to read triangle at command 4"},
      {"index_negative.ray", std::string(kRayVertices) + "#shape_triangle 0 0 -1 2\n",
       "Unable to read triangle at command 4"},
      {"index_2_31.ray", std::string(kRayVertices) + "#shape_triangle 0 0 1 2147483648\n",
       "Unable to read triangle at command 4"},
      {"letters.ray", "#vertex 0 a 0 0 0 0 0 0\n", "Unable to read vertex at command 1"},
      {"nan.ray", "#vertex 0 0 nan 0 0 0 0 0\n", "Invalid vertex at command 1"},
      // STL (text vertices carry no indices; the binary form carries a count)
      {"empty.stl", "", nullptr},
      {"cut.stl", std::string(kStlStart) + "vertex 0 1", "Error in vertex of STL file"},
      {"huge_count.stl", std::string(80, 'b') + LE32(0x7fffffffu) + StlFacet(0), nullptr},
      {"letters.stl", std::string(kStlStart) + "vertex 0 q 0\nendloop\n",
       "Error in vertex of STL file"},
      {"nan.stl", std::string(kStlStart) + "vertex 0 nan 0\nendloop\n",
       "Invalid vertex in STL file"},
      {"nan_binary.stl", std::string(80, 'b') + LE32(1) + StlFacet(kNaN),
       "Invalid vertex in STL file"},
      // PLY, ASCII
      {"empty.ply", "", "Unable to read ply file"},
      {"cut_header.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty fl",
       "Unable to read ply file"},
      {"cut_ascii.ply", PlyHeader("ascii", "3", "1") + kPlyAsciiVertices + "3 0 1",
       "Unable to read face 0"},
      {"huge_count_ascii.ply", PlyHeader("ascii", big, "1") + kPlyAsciiVertices + "3 0 1 2\n",
       "Unable to read ply file"},
      {"huge_list_ascii.ply",
       PlyHeader("ascii", "3", "1", "int int") + kPlyAsciiVertices + big + " 0 1 2\n",
       "Unable to read face 0"},
      {"index_high_ascii.ply", PlyHeader("ascii", "3", "1") + kPlyAsciiVertices + "3 0 1 3\n",
       "Bad vertex index 3 in face 0"},
      {"index_negative_ascii.ply", PlyHeader("ascii", "3", "1") + kPlyAsciiVertices + "3 0 -1 2\n",
       "Bad vertex index -1 in face 0"},
      {"letters_ascii.ply", PlyHeader("ascii", "3", "1") + "0 0 0\n1 z 0\n0 1 0\n3 0 1 2\n",
       "Unable to read vertex 1"},
      {"nan_ascii.ply", PlyHeader("ascii", "3", "1") + "0 0 0\n1 nan 0\n0 1 0\n3 0 1 2\n",
       "Bad coordinates for vertex 1"},
      // PLY, binary
      {"cut_binary.ply", PlyHeader("binary_little_endian", "3", "1") + kPlyLEVertices.substr(0, 30),
       "Unable to read ply file"},
      {"cut_list.ply",
       PlyHeader("binary_little_endian", "3", "1") + kPlyLEVertices +
           PlyLEFace({0, 1, 2}).substr(0, 9),
       "Unable to read face 0"},
      {"huge_count_le.ply", PlyHeader("binary_little_endian", big, big) + kPlyLEVertices,
       "Unable to read ply file"},
      {"huge_count_be.ply", PlyHeader("binary_big_endian", "3", big) + std::string(36, '\0'),
       "Unable to read ply file"},
      {"huge_list_le.ply",
       PlyHeader("binary_little_endian", "3", "1", "int int") + kPlyLEVertices + LE32(0x7fffffffu) +
           LEInts({0, 1, 2}),
       "Unable to read face 0"},
      {"huge_list_be.ply",
       PlyHeader("binary_big_endian", "0", "1", "uint int") + BE32(0xfffffff0u) +
           std::string(12, '\0'),
       "Unable to read face 0"},
      {"index_high_le.ply",
       PlyHeader("binary_little_endian", "3", "1") + kPlyLEVertices + PlyLEFace({0, 1, 3}),
       "Bad vertex index 3 in face 0"},
      {"index_negative_le.ply",
       PlyHeader("binary_little_endian", "3", "1") + kPlyLEVertices + PlyLEFace({0, -1, 2}),
       "Bad vertex index -1 in face 0"},
      {"index_2_31_le.ply",
       PlyHeader("binary_little_endian", "3", "1") + kPlyLEVertices + PlyLEFace({0, 1, INT32_MIN}),
       "Bad vertex index -2147483648 in face 0"},
      {"nan_le.ply",
       PlyHeader("binary_little_endian", "3", "1") + LEFloats({0, 0, 0, 1, kNaN, 0, 0, 1, 0}) +
           PlyLEFace({0, 1, 2}),
       "Bad coordinates for vertex 1"},
      // VRML: a negative index closes a polygon and a token that is no number reads
      // as 0, so neither is an error of the format.
      {"empty.wrl", "", nullptr},
      {"cut.wrl", std::string(kWrlStart) + "0 0 0,\n1 0", nullptr},
      {"index_high.wrl", std::string(kWrlStart) + kWrlPoints + kWrlFaces + "0, 1, 3, -1\n]\n}\n",
       "Bad vertex index on line 11"},
      {"index_2_31.wrl",
       std::string(kWrlStart) + kWrlPoints + kWrlFaces + "0, 1, 2147483648, -1\n]\n}\n",
       "Bad vertex index on line 11"},
      {"index_huge.wrl",
       std::string(kWrlStart) + kWrlPoints + kWrlFaces +
           "0, 1, 99999999999999999999999, -1\n]\n}\n",
       "Bad vertex index on line 11"},
      {"nan.wrl", std::string(kWrlStart) + "0 0 0,\nnan 0 0\n]\n}\n", "Bad coordinate on line 5"},
      // CATT (no counts in the format)
      {"empty.cat", "", nullptr},
      {"cut.cat", "%CORNERS\n\n1 0 0 0\n2 1 0", "Syntax error on line 4"},
      {"index_high.cat", std::string(kCatCorners) + "1 2 4\n", "Bogus vertex index on line 10"},
      {"index_negative.cat", std::string(kCatCorners) + "1 -2 3\n",
       "Bogus vertex index on line 10"},
      {"index_2_31.cat", std::string(kCatCorners) + "1 2 4294967298\n",
       "Bogus vertex index on line 10"},
      {"letters.cat", "%CORNERS\n\n1 0 x 0\n", "Syntax error on line 3"},
      {"nan.cat", "%CORNERS\n\n1 0 nan 0\n", "Syntax error on line 3"},
      // IFS (binary: no text to misread)
      {"empty.ifs", "", "Unable to read header of"},
      {"cut.ifs", kIfsHead + kIfsTriangleVertices.substr(0, 30), "Unable to read vertex 1 in"},
      {"huge_vertices.ifs", kIfsHead + IfsVertices(0x7fffffffu, {0, 0, 0}),
       "Unable to read vertex 1 in"},
      {"huge_triangles.ifs", kIfsHead + kIfsTriangleVertices + IfsTriangles(0x7fffffffu, {0, 1}),
       "Unable to read vertex index in triangle 0 of"},
      {"huge_string.ifs", LE32(0x7ffffff0u) + "IFS", "Unable to read header of"},
      {"index_high.ifs", kIfsHead + kIfsTriangleVertices + IfsTriangles(1, {0, 1, 3}),
       "Bad vertex index in triangle 0 of"},
      {"index_negative.ifs", kIfsHead + kIfsTriangleVertices + IfsTriangles(1, {0, -1, 2}),
       "Bad vertex index in triangle 0 of"},
      {"nan.ifs", kIfsHead + IfsVertices(3, {0, 0, 0, kNaN, 0, 0, 0, 1, 0}),
       "Bad coordinates for vertex 1 in"},
      // What a device gives, kept in a regular file: each reader reaches its end.
      {"zeros.off", zeros, nullptr},
      {"zeros.obj", zeros, nullptr},
      {"zeros.ray", zeros, nullptr},
      {"zeros.stl", zeros, nullptr},
      {"zeros.ply", zeros, "Unable to read ply file"},
      {"zeros.wrl", zeros, nullptr},
      {"zeros.cat", zeros, nullptr},
      {"zeros.ifs", zeros, "Bad magic string in file header of"},
  };
}

const char* const kExtensions[] = {".off", ".obj", ".ray", ".stl", ".ply", ".wrl", ".cat", ".ifs"};

}  // namespace

TEST(BadMeshInput, EveryBrokenFileFailsWithItsMessage) {
  for (const BadFile& bad : BadFiles()) {
    std::string path = TempPath(bad.name);
    WriteBytes(path, bad.bytes);
    R3Mesh mesh;
    std::string messages;
    EXPECT_EQ(ReadCapturing(&mesh, path, &messages), 0) << bad.name;
    EXPECT_EQ(mesh.NFaces(), 0) << bad.name;
    if (bad.message) {
      EXPECT_NE(messages.find(bad.message), std::string::npos)
          << bad.name << " printed: " << messages;
      // The message names the file, so a user with many meshes knows which one.
      EXPECT_NE(messages.find(path), std::string::npos) << bad.name << " printed: " << messages;
    }
    remove(path.c_str());
  }
}

// A count from the file must not drive an allocation: what a read of a broken file
// asks for stays within a fixed allowance plus a multiple of the file's size (a
// vertex or face record per byte, with room to spare), whatever the file promises.
TEST(BadMeshInput, ReadsAskForMemoryInProportionToTheFile) {
  for (const BadFile& bad : BadFiles()) {
    std::string path = TempPath(bad.name);
    WriteBytes(path, bad.bytes);
    R3Mesh mesh;
    std::string messages;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    StartCountingNew();
    mesh.ReadFile(path.c_str());
    size_t requested_bytes = StopCountingNew();
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_LE(requested_bytes, (1u << 20) + 1024 * bad.bytes.size()) << bad.name;
    EXPECT_LE(mesh.NVertices(), 4) << bad.name;
    remove(path.c_str());
  }
}

// Paths that are no readable file: a directory (which would open, but not read) and a
// file in a directory that does not exist.
TEST(BadMeshInput, DirectoriesAndMissingFilesFailWithAMessage) {
  for (const char* ext : kExtensions) {
    std::string directory = TempPath(std::string("dir") + ext);
    ASSERT_TRUE(mkdir(directory.c_str(), 0755) == 0 || errno == EEXIST) << directory;
    std::string missing = TempPath(std::string("no_dir/mesh") + ext);
    for (const std::string& path : {directory, missing}) {
      R3Mesh mesh;
      std::string messages;
      EXPECT_EQ(ReadCapturing(&mesh, path, &messages), 0) << path;
      EXPECT_NE(messages.find(path), std::string::npos) << path << " printed: " << messages;
    }
    R3Mesh mesh;
    std::string messages;
    ReadCapturing(&mesh, directory, &messages);
    EXPECT_NE(messages.find("Not a regular file: " + directory), std::string::npos) << messages;
    rmdir(directory.c_str());
  }
}

// Permissions stop every user but root, who reads anything.
TEST(BadMeshInput, UnreadableFilesFailWithAMessage) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
  for (const char* ext : kExtensions) {
    std::string path = TempPath(std::string("locked") + ext);
    WriteBytes(path, "0 0 0\n");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    R3Mesh mesh;
    std::string messages;
    EXPECT_EQ(ReadCapturing(&mesh, path, &messages), 0) << path;
    EXPECT_NE(messages.find(path), std::string::npos) << path << " printed: " << messages;
    remove(path.c_str());
  }
}

// Paths that never end or would block the open: devices, reached through a name with
// the format's extension as a user's link would give it, and a pipe without a writer.
// Every reader refuses them before reading, through the dispatcher and when called
// itself.
TEST(BadMeshInput, DevicesAndPipesAreRefused) {
  TestAlarm alarm;
  for (const char* ext : kExtensions) {
    std::vector<std::string> paths;
    for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
      std::string link = TempPath(std::string(strrchr(device, '/') + 1) + ext);
      remove(link.c_str());
      ASSERT_EQ(symlink(device, link.c_str()), 0) << link;
      paths.push_back(link);
    }
    std::string pipe = TempPath(std::string("pipe") + ext);
    remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << pipe;
    paths.push_back(pipe);
    for (const std::string& path : paths) {
      R3Mesh mesh;
      std::string messages;
      EXPECT_EQ(ReadCapturing(&mesh, path, &messages), 0) << path;
      EXPECT_NE(messages.find("Not a regular file: " + path), std::string::npos)
          << path << " printed: " << messages;
      remove(path.c_str());
    }
  }
  typedef int (R3Mesh::*Reader)(const char*);
  const Reader readers[] = {&R3Mesh::ReadOffFile,  &R3Mesh::ReadObjFile, &R3Mesh::ReadRayFile,
                            &R3Mesh::ReadSTLFile,  &R3Mesh::ReadPlyFile, &R3Mesh::ReadVRMLFile,
                            &R3Mesh::ReadCattFile, &R3Mesh::ReadIfsFile};
  for (Reader reader : readers) {
    R3Mesh mesh;
    testing::internal::CaptureStderr();
    EXPECT_EQ((mesh.*reader)("/dev/zero"), 0);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("Not a regular file: /dev/zero"), std::string::npos) << messages;
  }
}
