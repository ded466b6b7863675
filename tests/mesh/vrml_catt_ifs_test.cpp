/*
 * Reads and writes R3Mesh objects in VRML, CATT and IFS form and checks the faces, positions,
 * return values and stderr text that come out. Bad and hand-made inputs are built as strings,
 * written to a temporary path and handed to Read, which picks the reader and captures its
 * messages. Faces and ExpectPosition then compare the mesh with expected ids and coordinates. The
 * readers and writers report the number of faces, with 0 for failure. For IFS, the small byte
 * builders U32, F32 and Str are combined by Vertices and Triangles into whole files, so a case can
 * spoil one field and keep the rest valid.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "mesh/R3Mesh.h"
#include "support/test_files.h"

// Declared at global scope because the same declaration inside the unnamed namespace below would
// name a different function with internal linkage, and the call in
// StringWriterStoresLengthWithTheZero would not link to the real one.
int WriteIfsString(FILE* fp, const char* string);

namespace {

// Selects the reader that Read calls; ExpectFailures passes it through unchanged.
enum Format { kVrml, kCatt, kIfs };

// Runs one reader with stderr captured and hands back its result and its messages separately.
// googletest allows one stderr capture at a time, so a caller must not have its own capture open
// around this call.
int Read(R3Mesh* mesh, Format format, const std::string& path, std::string* messages) {
  testing::internal::CaptureStderr();
  // Starting from 0 makes a format without a branch below look like a failed read.
  int result = 0;
  if (format == kVrml) result = mesh->ReadVRMLFile(path.c_str());
  if (format == kCatt) result = mesh->ReadCattFile(path.c_str());
  if (format == kIfs) result = mesh->ReadIfsFile(path.c_str());
  *messages = testing::internal::GetCapturedStderr();
  // A failed read gives 0, but so does a file with no triangles, so tests of failure also look at
  // the messages.
  return result;
}

typedef std::vector<std::vector<int>> FaceIds;

// Lists vertex ids in face order and corner order. Comparing two lists therefore also checks
// orientation: {0, 1, 2} and {1, 2, 0} are the same triangle but compare as different.
FaceIds Faces(const R3Mesh& mesh) {
  FaceIds ids;
  for (int i = 0; i < mesh.NFaces(); i++) {
    R3MeshFace* f = mesh.Face(i);
    ids.push_back({f->vertex[0]->id, f->vertex[1]->id, f->vertex[2]->id});
  }
  return ids;
}

// Compares exactly, with no tolerance, so the expected value must be the very double the reader
// produces. The index is not checked here, which is why callers assert the vertex count first.
void ExpectPosition(const R3Mesh& mesh, int i, double x, double y, double z) {
  const R3Point& p = mesh.VertexPosition(mesh.Vertex(i));
  EXPECT_EQ(p.X(), x) << "vertex " << i;
  EXPECT_EQ(p.Y(), y) << "vertex " << i;
  EXPECT_EQ(p.Z(), z) << "vertex " << i;
}

// Two triangles sharing an edge, at coordinates that need all six digits.
void BuildMesh(R3Mesh* mesh) {
  // The value 1e-3 has no exact float form while the others do, so an IFS round trip changes that
  // one coordinate. In CATT text it is written as 0.001, and 123456 uses the full six digits.
  const double p[4][3] = {{0.125, -2, 3.5}, {1e-3, 4.25, -7}, {123456, 0.5, 1}, {-1, -1, -1}};
  R3MeshVertex* v[4];
  for (int i = 0; i < 4; i++) v[i] = mesh->CreateVertex(R3Point(p[i][0], p[i][1], p[i][2]));
  // The two faces run along their shared edge in opposite directions, 1 to 2 here and 2 to 1 in
  // the next, so their orientations agree. A failing ASSERT leaves BuildMesh but not the test that
  // called it.
  ASSERT_NE(mesh->CreateFace(v[0], v[1], v[2]), nullptr);
  ASSERT_NE(mesh->CreateFace(v[2], v[1], v[3]), nullptr);
}

// One malformed file: a label for failure output, the complete file contents, and the message
// expected on stderr, in which %s stands for the path.
struct BadFile {
  const char* what;
  // A std::string and not a C string, because IFS contents hold zero bytes.
  std::string bytes;
  const char* message;
};

// Writes the cases one after another to the same path, reads each back and expects a result of 0
// together with its message. The file is removed before the next case is written.
void ExpectFailures(Format format, const char* extension, const std::vector<BadFile>& cases) {
  for (const BadFile& c : cases) {
    std::string path = TempPath(std::string("bad") + extension);
    WriteBytes(path, c.bytes);
    // A fresh mesh for each case, since a failed read can leave vertices and faces behind, as
    // CutFileKeepsTheRecordsBeforeTheCut shows.
    R3Mesh mesh;
    std::string messages;
    EXPECT_EQ(Read(&mesh, format, path, &messages), 0) << c.what;
    std::string expected = c.message;
    // The temporary path is known only at run time, so it is put in here. Just the first %s is
    // replaced.
    size_t at = expected.find("%s");
    if (at != std::string::npos) expected.replace(at, 2, path);
    EXPECT_NE(messages.find(expected), std::string::npos) << c.what << ": " << messages;
    remove(path.c_str());
  }
}

// VRML.

TEST(R3MeshVrml, FixtureWithTwoCoordinateNodes) {
  R3Mesh mesh;
  std::string messages;
  ASSERT_EQ(Read(&mesh, kVrml, DataPath("mesh/vrml_two_nodes.wrl"), &messages), 6) << messages;
  ASSERT_EQ(mesh.NVertices(), 9);
  ExpectPosition(mesh, 3, 0, 0, 1);
  ExpectPosition(mesh, 4, 2, 0, 0);  // a line of tab-separated numbers
  ExpectPosition(mesh, 5, 2, 1, 0);
  ExpectPosition(mesh, 8, 2.5, 2, 0);
  // Faces 0 and 1 fan out from vertex 0, faces 2 to 4 from vertex 4. The ids of the second group
  // start at 4, after the four points numbered 0 to 3, so ids run on through the whole mesh.
  FaceIds expected = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}, {4, 7, 8}, {3, 2, 1}};
  EXPECT_EQ(Faces(mesh), expected);
}

TEST(R3MeshVrml, LinesLongerThanAnyBufferAreReadWhole) {
  // A strip of 2n points on one line and its 2n - 2 triangles on another.
  const int n = 200;
  std::string points, indices;
  for (int i = 0; i < n; i++) {
    // Column i adds point 2i at (i, 0, 0) and point 2i + 1 at (i, 1, 0), all on a single line of
    // text.
    points += std::to_string(i) + " 0 0, " + std::to_string(i) + " 1 0, ";
    if (i + 1 < n) {
      // Points a and b are column i, c and d column i + 1. The square between them becomes
      // triangles a c b and b c d, both counterclockwise seen from +z; for i = 0 the text is 0, 2,
      // 1, -1, 1, 2, 3, -1.
      int a = 2 * i, b = 2 * i + 1, c = 2 * i + 2, d = 2 * i + 3;
      indices += std::to_string(a) + ", " + std::to_string(c) + ", " + std::to_string(b) +
                 ", -1, " + std::to_string(b) + ", " + std::to_string(c) + ", " +
                 std::to_string(d) + ", -1, ";
    }
  }
  // Guards the purpose of the test: if n were lowered too far, the line would no longer be long.
  // With n = 200 the text has 3380 characters.
  ASSERT_GT(points.size(), 3000u);
  std::string text = "Coordinate3 {\npoint [\n" + points +
                     "\n]\n}\nIndexedFaceSet {\ncoordIndex [\n" + indices + "\n]\n}\n";
  std::string path = TempPath("long.wrl");
  WriteBytes(path, text);
  R3Mesh mesh;
  std::string messages;
  // The 199 squares between 200 columns give two triangles each, 398 in all.
  EXPECT_EQ(Read(&mesh, kVrml, path, &messages), 2 * n - 2) << messages;
  ASSERT_EQ(mesh.NVertices(), 2 * n);
  ExpectPosition(mesh, 2 * n - 1, n - 1, 1, 0);
  remove(path.c_str());
}

TEST(R3MeshVrml, BadFilesFail) {
  const std::string head =
      "Coordinate3 {\npoint [\n0 0 0, 1 0 0, 0 1 0\n]\n}\nIndexedFaceSet {\ncoordIndex [\n";
  // The long index does not fit in 64 bits and 1e999 overflows a double to infinity, so these two
  // cases cover numbers that are well formed but cannot be represented. The coordinate cases stop
  // inside the point list, and their line numbers count from the top of the file.
  ExpectFailures(kVrml, ".wrl",
                 {{"index beyond the points", head + "0, 1, 3, -1\n]\n}\n",
                   "Bad vertex index on line 8 in file %s"},
                  {"index beyond any long", head + "0, 1, 99999999999999999999999, -1\n]\n}\n",
                   "Bad vertex index on line 8 in file %s"},
                  {"nan coordinate", "Coordinate3 {\npoint [\n0 0 0,\n1 nan 0\n]\n}\n",
                   "Bad coordinate on line 4 in file %s"},
                  {"infinite coordinate", "Coordinate3 {\npoint [\n0 0 1e999\n]\n}\n",
                   "Bad coordinate on line 3 in file %s"}});
  // The missing file is tested apart from the table because ExpectFailures creates the file before
  // it reads.
  R3Mesh mesh;
  std::string messages;
  std::string missing = TempPath("missing.wrl");
  EXPECT_EQ(Read(&mesh, kVrml, missing, &messages), 0);
  EXPECT_NE(messages.find("Unable to open file " + missing + "\n"), std::string::npos);
}

// CATT.

TEST(R3MeshCatt, FixtureWithSkippedSectionAndTextAfterEnd) {
  R3Mesh mesh;
  std::string messages;
  ASSERT_EQ(Read(&mesh, kCatt, DataPath("mesh/catt_square.cat"), &messages), 3) << messages;
  ASSERT_EQ(mesh.NVertices(), 5);
  ExpectPosition(mesh, 4, 0.5, 0.5, 1);
  FaceIds expected = {{0, 1, 2}, {0, 2, 3}, {1, 0, 4}};
  EXPECT_EQ(Faces(mesh), expected);
}

TEST(R3MeshCatt, WrittenFileReadsBack) {
  R3Mesh mesh;
  BuildMesh(&mesh);
  std::string path = TempPath("round.cat");
  ASSERT_EQ(mesh.WriteCattFile(path.c_str()), 2);
  // Corners are numbered from 1 and planes from 0, while mesh ids start at 0. Face {2, 1, 3} is
  // therefore written as plane 1 with the corners 3 2 4.
  EXPECT_EQ(ReadBytes(path),
            "%CORNERS\n\n1 0.125 -2 3.5\n2 0.001 4.25 -7\n3 123456 0.5 1\n4 -1 -1 -1\n"
            "\n%PLANES\n\n0 / /RIGID\n1 2 3\n\n1 / /RIGID\n3 2 4\n\n%EOF\n");
  R3Mesh copy;
  std::string messages;
  ASSERT_EQ(Read(&copy, kCatt, path, &messages), 2) << messages;
  ASSERT_EQ(copy.NVertices(), 4);
  // Exact equality holds because six significant digits are enough for these coordinates, so the
  // text converts back to the same doubles.
  for (int i = 0; i < 4; i++) {
    const R3Point& p = mesh.VertexPosition(mesh.Vertex(i));
    ExpectPosition(copy, i, p.X(), p.Y(), p.Z());
  }
  EXPECT_EQ(Faces(copy), Faces(mesh));
  remove(path.c_str());
}

TEST(R3MeshCatt, LongIndexLineIsOnePolygon) {
  // The corners lie on a unit circle at steps of 0.01 radians. The last angle is 5.99, short of a
  // full turn, so no corner repeats the first.
  const int n = 600;
  std::string text = "%CORNERS\n";
  for (int i = 0; i < n; i++)
    text += std::to_string(i + 1) + " " + std::to_string(cos(i * 0.01)) + " " +
            std::to_string(sin(i * 0.01)) + " 0\n";
  text += "%PLANES\n0 / /RIGID\n";
  // The last number is followed directly by the newline, since a blank before the line end is
  // rejected, as BadFilesFail below checks.
  for (int i = 0; i < n; i++) text += std::to_string(i + 1) + (i + 1 < n ? " " : "\n");
  text += "%EOF\n";
  std::string path = TempPath("long.cat");
  WriteBytes(path, text);
  R3Mesh mesh;
  std::string messages;
  // A polygon of n corners splits into n - 2 triangles, here 598. Had the line been read in
  // pieces, the count would differ.
  EXPECT_EQ(Read(&mesh, kCatt, path, &messages), n - 2) << messages;
  remove(path.c_str());
}

TEST(R3MeshCatt, BadFilesFail) {
  const std::string corners = "%CORNERS\n1 0 0 0\n2 1 0 0\n3 0 1 0\n%PLANES\n";
  ExpectFailures(
      kCatt, ".cat",
      {{"second word not /RIGID", corners + "0 / /RIGIDX\n1 2 3\n",
        "Syntax error on line 6 in file %s"},
       {"plane line without words", corners + "0\n1 2 3\n", "Syntax error on line 6 in file %s"},
       {"corner line with two coordinates", "%CORNERS\n1 0 0\n",
        "Syntax error on line 2 in file %s"},
       {"nan corner", "%CORNERS\n\n1 0 nan 0\n", "Syntax error on line 3 in file %s"},
       {"corner number 0", corners + "0 / /RIGID\n0 1 2\n",
        "Bogus vertex index on line 7 in file %s"},
       {"corner number above the corners", corners + "0 / /RIGID\n1 2 4\n",
        "Bogus vertex index on line 7 in file %s"},
       {"blank before the line end", corners + "0 / /RIGID\n1 2 3 \n",
        "Bogus vertex index on line 7 in file %s"}});
}

// IFS.

std::string U32(uint32_t u) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; k++) s[k] = static_cast<char>(u >> (8 * k));
  return s;
}

// Stores the bit pattern of the float, copied with memcpy because reading it through a uint32_t
// pointer would break the aliasing rules. F32(1.0f) is 0, 0, 0x80, 0x3f.
std::string F32(float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  return U32(u);
}

// The stored length counts the closing zero, so Str("IFS") is the number 4 followed by four bytes.
std::string Str(const std::string& s) {
  return U32(static_cast<uint32_t>(s.size() + 1)) + s + '\0';
}

// Takes the coordinates as one flat list, three to a vertex. The count is the list size divided by
// 3, so the list should hold whole vertices; an empty list gives a valid block with count 0.
std::string Vertices(const std::vector<float>& xyz) {
  std::string s = Str("VERTICES") + U32(static_cast<uint32_t>(xyz.size() / 3));
  for (float v : xyz) s += F32(v);
  return s;
}

// Ids are signed so that a case can store -1, which goes out as 0xffffffff.
std::string Triangles(const std::vector<int32_t>& ids) {
  std::string s = Str("TRIANGLES") + U32(static_cast<uint32_t>(ids.size() / 3));
  for (int32_t k : ids) s += U32(static_cast<uint32_t>(k));
  return s;
}

// The smallest valid start of a file: magic string, version 1 and a model name, 22 bytes in all.
// Vertex and triangle blocks follow in that order.
const std::string kIfsHead = Str("IFS") + F32(1.0f) + Str("model");
const std::vector<float> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};

TEST(R3MeshIfs, WrittenFileHasTheLayoutAndReadsBack) {
  R3Mesh mesh;
  BuildMesh(&mesh);
  std::string path = TempPath("round.ifs");
  ASSERT_EQ(mesh.WriteIfsFile(path.c_str()), 2);
  std::string bytes = ReadBytes(path);
  // The string IFS with its length, version 1.0 as a float, then the model name the writer puts
  // in, spelled filname, with length 8 including its zero.
  const unsigned char start[] = {4, 0, 0, 0, 'I', 'F', 'S', 0,   0,   0,   0x80, 0x3f,
                                 8, 0, 0, 0, 'f', 'i', 'l', 'n', 'a', 'm', 'e',  0};
  ASSERT_GE(bytes.size(), sizeof(start));
  EXPECT_EQ(memcmp(bytes.data(), start, sizeof(start)), 0);
  // After the 24 header bytes come the VERTICES string (4 + 9), a count, four vertices of 12
  // bytes, the TRIANGLES string (4 + 10), a count and two triangles of 12 bytes: 131 in all.
  EXPECT_EQ(bytes.size(), sizeof(start) + 13 + 4 + 4 * 12 + 14 + 4 + 2 * 12);
  R3Mesh copy;
  std::string messages;
  ASSERT_EQ(Read(&copy, kIfs, path, &messages), 2) << messages;
  ASSERT_EQ(copy.NVertices(), 4);
  for (int i = 0; i < 4; i++) {
    const R3Point& p = mesh.VertexPosition(mesh.Vertex(i));
    // IFS keeps coordinates as floats, so 1e-3 comes back as the nearest float and the expected
    // values are narrowed in the same way.
    ExpectPosition(copy, i, static_cast<float>(p.X()), static_cast<float>(p.Y()),
                   static_cast<float>(p.Z()));
  }
  EXPECT_EQ(Faces(copy), Faces(mesh));
  remove(path.c_str());
}

TEST(R3MeshIfs, StringWriterStoresLengthWithTheZero) {
  std::string path = TempPath("string.bin");
  FILE* fp = fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(WriteIfsString(fp, "VERTICES"), 9);
  // Closing flushes the buffered bytes, which must reach the file before ReadBytes looks at it.
  ASSERT_EQ(fclose(fp), 0);
  EXPECT_EQ(ReadBytes(path), Str("VERTICES"));
  remove(path.c_str());
}

// A file cut short keeps what was read before the first missing record.
TEST(R3MeshIfs, CutFileKeepsTheRecordsBeforeTheCut) {
  std::string path = TempPath("cut.ifs");
  std::string bytes =
      kIfsHead + Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}) + Triangles({0, 1, 2, 2, 1, 3});
  // Leaves three of the four bytes of the last index. The four vertices and triangle 0 are
  // complete, so they stay in the mesh although the read returns 0.
  bytes.resize(bytes.size() - 1);
  WriteBytes(path, bytes);
  R3Mesh mesh;
  std::string messages;
  EXPECT_EQ(Read(&mesh, kIfs, path, &messages), 0);
  EXPECT_NE(messages.find("Unable to read vertex index in triangle 1 of " + path),
            std::string::npos)
      << messages;
  EXPECT_EQ(mesh.NVertices(), 4);
  FaceIds expected = {{0, 1, 2}};
  EXPECT_EQ(Faces(mesh), expected);
  remove(path.c_str());
}

// Strings are matched on their leading bytes up to the zero; longer stored
// strings are accepted and their extra bytes skipped.
TEST(R3MeshIfs, HeaderStringsWithExtraBytesRead) {
  std::string path = TempPath("long_strings.ifs");
  // The length is passed explicitly because building a string from the literal alone would stop at
  // the zero inside it.
  std::string magic = U32(6) + std::string("IFS\0xy", 6);
  std::string vertices = U32(11) + std::string("VERTICES\0\0\0", 11) + U32(3);
  for (float v : kTriangle) vertices += F32(v);
  WriteBytes(path, magic + F32(1.0f) + Str("model") + vertices + U32(12) +
                       std::string("TRIANGLES\0ab", 12) + U32(1) + U32(0) + U32(1) + U32(2));
  R3Mesh mesh;
  std::string messages;
  EXPECT_EQ(Read(&mesh, kIfs, path, &messages), 1) << messages;
  EXPECT_EQ(mesh.NVertices(), 3);
  remove(path.c_str());
}

TEST(R3MeshIfs, EmptyListsGiveNoFaces) {
  std::string path = TempPath("empty.ifs");
  WriteBytes(path, kIfsHead + Vertices({}) + Triangles({}));
  R3Mesh mesh;
  std::string messages;
  // Here 0 is the true face count and not a sign of failure.
  EXPECT_EQ(Read(&mesh, kIfs, path, &messages), 0);
  EXPECT_EQ(mesh.NVertices(), 0);
  remove(path.c_str());
}

TEST(R3MeshIfs, BadFilesFail) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::string tri = Vertices(kTriangle);
  std::string cut_triangles = kIfsHead + tri + Triangles({0, 1, 2, 2, 1, 0});
  // Drops the third index of triangle 1, so the read gets past triangle 0 before it fails. The cut
  // below likewise drops the last coordinate of vertex 2.
  cut_triangles.resize(cut_triangles.size() - 4);
  std::string cut_vertices = kIfsHead + tri;
  cut_vertices.resize(cut_vertices.size() - 4);
  // The cases follow the order of fields in the file; each is valid up to the field it tests.
  // Counts are tried in two sizes: 0xfffffff0 vertices are refused as a number, while 1000 are
  // accepted and fail at vertex 1, where the data ends. For faces, 0x80000000 is refused and
  // 0x7fffffff fails at triangle 0.
  ExpectFailures(
      kIfs, ".ifs",
      {{"empty file", "", "Unable to read header of %s"},
       {"negative string length", U32(0x80000000u) + "IFS", "Unable to read header of %s"},
       {"magic without its zero byte", U32(3) + "IFS" + F32(1.0f),
        "Bad magic string in file header of %s"},
       {"short magic", Str("IF") + F32(1.0f), "Bad magic string in file header of %s"},
       {"other magic", Str("IFX") + F32(1.0f), "Bad magic string in file header of %s"},
       {"no version", Str("IFS") + "\1", "Unable to read version of %s"},
       {"version 2", Str("IFS") + F32(2.0f) + Str("m") + tri + Triangles({0, 1, 2}),
        "Bad version number in file header of %s"},
       {"model name cut short", Str("IFS") + F32(1.0f) + U32(20) + "abc",
        "Unable to read model name of %s"},
       {"short vertex header", kIfsHead + Str("VERTICE") + U32(0), "Bad vertex header in %s"},
       {"no vertex count", kIfsHead + Str("VERTICES") + "\1\2",
        "Unable to read number of vertices in %s"},
       {"vertex count beyond the file", kIfsHead + Str("VERTICES") + U32(0xfffffff0u) + F32(0),
        "Bad number of vertices in %s"},
       {"vertices cut short", cut_vertices, "Unable to read vertex 2 in %s"},
       {"vertex count above the records",
        kIfsHead + Str("VERTICES") + U32(1000) + F32(0) + F32(0) + F32(0),
        "Unable to read vertex 1 in %s"},
       {"nan coordinate", kIfsHead + Vertices({0, 0, 0, 1, nan, 0}),
        "Bad coordinates for vertex 1 in %s"},
       {"no triangle header", kIfsHead + tri, "Unable to read vertex header of %s"},
       {"other triangle header", kIfsHead + tri + Str("TRIANGLEZ") + U32(0),
        "Bad triangle header in %s"},
       {"face count beyond any mesh", kIfsHead + tri + Str("TRIANGLES") + U32(0x80000000u),
        "Bad number of faces in %s"},
       {"face count beyond the file", kIfsHead + tri + Str("TRIANGLES") + U32(0x7fffffffu),
        "Unable to read vertex index in triangle 0 of %s"},
       {"triangles cut short", cut_triangles, "Unable to read vertex index in triangle 1 of %s"},
       {"index beyond the vertices", kIfsHead + tri + Triangles({0, 1, 3}),
        "Bad vertex index in triangle 0 of %s"},
       {"negative index", kIfsHead + tri + Triangles({0, 1, 2, 0, -1, 2}),
        "Bad vertex index in triangle 1 of %s"}});
  R3Mesh mesh;
  std::string messages;
  std::string missing = TempPath("missing.ifs");
  EXPECT_EQ(Read(&mesh, kIfs, missing, &messages), 0);
  EXPECT_NE(messages.find("Unable to open file " + missing + "\n"), std::string::npos);
}

TEST(R3MeshIfsCatt, WritersReportAFullDisk) {
  R3Mesh mesh;
  BuildMesh(&mesh);
  std::string path = TempPath("full");
  // On Linux, writes to /dev/full fail with a no-space error although opening it succeeds. Going
  // through a symlink lets remove delete the link and leave the device alone.
  ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(mesh.WriteIfsFile(path.c_str()), 0);
  EXPECT_EQ(mesh.WriteCattFile(path.c_str()), 0);
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("Unable to write file " + path), std::string::npos) << messages;
  remove(path.c_str());

  // The directory is not created by this test, so opening fails before a byte is written, and the
  // message differs from that of the full disk.
  std::string missing = TempPath("no_dir") + "/mesh.ifs";
  testing::internal::CaptureStderr();
  EXPECT_EQ(mesh.WriteIfsFile(missing.c_str()), 0);
  EXPECT_EQ(mesh.WriteCattFile(missing.c_str()), 0);
  messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("Unable to open file " + missing), std::string::npos) << messages;
}

}  // namespace
