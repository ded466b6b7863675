// Choosing a format by extension, and the OFF, OBJ, RAY and STL readers and writers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/R3Mesh.h"
#include "support/test_files.h"

namespace {

// Collects what the library reports on its error stream.
class ErrorCapture {
 public:
  // The stream is redirected for the lifetime of the object, so a test declares it before the call
  // whose messages it checks. tmpfile gives a file without a name that vanishes when it is closed.
  ErrorCapture() : fp_(tmpfile()) { RNSetErrorFile(fp_); }
  ~ErrorCapture() {
    // The library gets stderr back before the file is closed; in the other order it would hold a
    // closed stream in between.
    RNSetErrorFile(stderr);
    fclose(fp_);
  }
  std::string Text() {
    // Writing and then reading one stream needs a flush or a reposition between the two. Reading
    // starts at the beginning and stops at the end of the file, so a second call returns the
    // earlier text again, with whatever was reported since after it.
    fflush(fp_);
    std::string text;
    rewind(fp_);
    char buffer[1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), fp_)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  FILE* fp_;
};

// A message as RNFail prints it: with a line end of its own.
std::string Reported(const std::string& message) { return message + "\n"; }

// Triangles of a mesh as vertex id triples, in face order.
std::vector<std::vector<int>> Triangles(const R3Mesh& mesh) {
  // Ids are compared rather than positions, and in corner order, so a test on this result also
  // fixes the winding and the starting corner: {0, 1, 2} is not equal to {1, 2, 0}.
  std::vector<std::vector<int>> result;
  for (int i = 0; i < mesh.NFaces(); i++) {
    const R3MeshFace* f = mesh.Face(i);
    result.push_back({f->vertex[0]->id, f->vertex[1]->id, f->vertex[2]->id});
  }
  return result;
}

using Tris = std::vector<std::vector<int>>;

// Records which reader or writer the dispatcher chose.
class DispatchMesh : public R3Mesh {
 public:
  // Stays empty until one of the overrides runs, which is how the tests see that no reader or
  // writer was chosen.
  std::string called;
  // Separate from the fixed 7 of the other overrides so that a test can make the PLY writer fail
  // with -1.
  int ply_write_result = 7;
#define SIGMESH_RECORD(op)       \
  int op(const char*) override { \
    called = #op;                \
    return 7;                    \
  }
  // The macro turns the method name into the recorded string, so the two cannot drift apart, and
  // override stops the build if the base signature changes. The result 7 is neither the failure
  // value 0 nor the face count of this empty mesh, so getting 7 back shows that the dispatcher
  // hands the result through.
  SIGMESH_RECORD(ReadObjFile)
  SIGMESH_RECORD(ReadOffFile)
  SIGMESH_RECORD(ReadRayFile)
  SIGMESH_RECORD(ReadPlyFile)
  SIGMESH_RECORD(ReadCattFile)
  SIGMESH_RECORD(ReadIfsFile)
  SIGMESH_RECORD(ReadSTLFile)
  SIGMESH_RECORD(ReadVRMLFile)
  SIGMESH_RECORD(WriteRayFile)
  SIGMESH_RECORD(WriteObjFile)
  SIGMESH_RECORD(WriteOffFile)
  SIGMESH_RECORD(WriteCattFile)
  SIGMESH_RECORD(WriteIfsFile)
  SIGMESH_RECORD(WriteSTLFile)
#undef SIGMESH_RECORD
  int WritePlyFile(const char*) override {
    called = "WritePlyFile";
    return ply_write_result;
  }
};

// Closed test shape with coordinates that "%g" prints exactly.
void BuildOctahedron(R3Mesh* mesh) {
  // The two points on each axis lie at different distances from the origin, and the three axes
  // differ from each other, so a swapped axis or a lost sign changes the shape.
  const double p[6][3] = {{1.5, 0, 0}, {-1, 0, 0}, {0, 2.25, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -3}};
  // The first four faces meet at vertex 4 and the last four at vertex 5. Neighbours run along
  // their common edge in opposite directions, as 0 to 2 in the first face and 2 to 0 in the fifth,
  // which gives 12 shared edges for 24 face sides.
  const int f[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                       {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  for (const auto& q : p) mesh->CreateVertex(R3Point(q[0], q[1], q[2]));
  for (int i = 0; i < 8; i++) {
    R3MeshFace* face =
        mesh->CreateFace(mesh->Vertex(f[i][0]), mesh->Vertex(f[i][1]), mesh->Vertex(f[i][2]));
    // Material and segment both equal the face index, so a face that comes back with the numbers
    // of another one is noticed.
    mesh->SetFaceMaterial(face, i);
    mesh->SetFaceSegment(face, i);
  }
}

// The header gives 0 edges although the triangle has three. Readers are expected to accept that,
// and the edge count of the mesh comes from its faces.
const char kTriangleOff[] = "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";

// A binary STL file: 80 header bytes, the facet count, then per facet a normal, three
// corners (nine floats of corners each) and two attribute bytes.
std::string BinaryStl(const char* header, const std::vector<float>& corners) {
  // The header is copied over the zero bytes without its terminator and must fit in the 80 bytes.
  std::string data(80, '\0');
  memcpy(&data[0], header, strlen(header));
  // Nine floats make one facet, so 18 floats give 2, and a remainder below nine would be dropped.
  // The count and the floats are copied in the byte order of the machine that runs the test.
  uint32_t n = static_cast<uint32_t>(corners.size() / 9);
  data.append(reinterpret_cast<const char*>(&n), 4);
  for (uint32_t i = 0; i < n; i++) {
    float normal[3] = {0, 0, 1};
    data.append(reinterpret_cast<const char*>(normal), 12);
    // 36 bytes are nine floats, beginning at the first corner of facet i. With the normal and the
    // attribute bytes a facet takes 12 + 36 + 2 = 50 bytes, so two facets make a file of 80 + 4 +
    // 100 = 184 bytes.
    data.append(reinterpret_cast<const char*>(&corners[9 * i]), 36);
    data.append(2, '\0');
  }
  return data;
}

// The second facet is the first one moved to z = 1, so the six corners are distinct points. Corner
// 4 starts at float 12 and is (1, 0, 1).
const std::vector<float> kTwoFacets = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1};

}  // namespace

// The cases fix a match on the start of the extension: ".offset" reads as OFF and ".Catt" as CATT,
// while ".of" is too short. The extension begins at the last dot of the whole path, so a dot in a
// directory does no harm in "a.b/mesh.off", but "./mesh" yields the extension "./mesh".
TEST(R3MeshFiles, ReadDispatchesOnTheLastExtension) {
  struct Case {
    const char* name;
    const char* reader;  // empty: no reader is called
    // Empty when a reader is called. The text carries a line end of its own and Reported adds
    // another, so two are expected on the stream.
    const char* message;
  } cases[] = {
      {"mesh.obj", "ReadObjFile", ""},
      {"mesh.off", "ReadOffFile", ""},
      {"mesh.offset", "ReadOffFile", ""},
      {"a.b/mesh.off", "ReadOffFile", ""},
      {"mesh.ray", "ReadRayFile", ""},
      {"mesh.ply", "ReadPlyFile", ""},
      {"mesh.cat", "ReadCattFile", ""},
      {"mesh.ifs", "ReadIfsFile", ""},
      {"mesh.stl", "ReadSTLFile", ""},
      {"mesh.wrl", "ReadVRMLFile", ""},
      // Any letter case names the same format.
      {"mesh.OBJ", "ReadObjFile", ""},
      {"mesh.Obj", "ReadObjFile", ""},
      {"mesh.OFF", "ReadOffFile", ""},
      {"mesh.oFf", "ReadOffFile", ""},
      {"mesh.OFFSET", "ReadOffFile", ""},
      {"A.B/mesh.Off", "ReadOffFile", ""},
      {"mesh.RAY", "ReadRayFile", ""},
      {"mesh.Ray", "ReadRayFile", ""},
      {"mesh.PLY", "ReadPlyFile", ""},
      {"mesh.Ply", "ReadPlyFile", ""},
      {"mesh.CAT", "ReadCattFile", ""},
      {"mesh.Catt", "ReadCattFile", ""},
      {"mesh.IFS", "ReadIfsFile", ""},
      {"mesh.iFS", "ReadIfsFile", ""},
      {"mesh.STL", "ReadSTLFile", ""},
      {"mesh.Stl", "ReadSTLFile", ""},
      {"mesh.WRL", "ReadVRMLFile", ""},
      {"mesh.Wrl", "ReadVRMLFile", ""},
      {"mesh.of", "", "Unable to read file mesh.of (unrecognized extension: .of)\n"},
      {"mesh.OF", "", "Unable to read file mesh.OF (unrecognized extension: .OF)\n"},
      {"mesh.STP", "", "Unable to read file mesh.STP (unrecognized extension: .STP)\n"},
      {"mesh.0ff", "", "Unable to read file mesh.0ff (unrecognized extension: .0ff)\n"},
      {"./mesh", "", "Unable to read file ./mesh (unrecognized extension: ./mesh)\n"},
  };
  for (const Case& c : cases) {
    // Each case needs a new mesh, because a mesh that already has a name keeps it and the check on
    // Name() would see the first file.
    DispatchMesh mesh;
    ErrorCapture errors;
    int result = mesh.ReadFile(c.name);
    EXPECT_EQ(mesh.called, c.reader) << c.name;
    EXPECT_EQ(result, c.reader[0] ? 7 : 0) << c.name;
    EXPECT_EQ(errors.Text(), c.message[0] ? Reported(c.message) : "") << c.name;
    // The name is the path as given, in its own letter case, and it is set only when a reader was
    // found.
    EXPECT_STREQ(mesh.Name(), c.reader[0] ? c.name : "") << c.name;
  }
}

// A name without any dot takes a different route from an unknown extension: the message goes to
// standard output and has no line end, so the texts of the two calls run together. The writer uses
// the same words as the reader.
TEST(R3MeshFiles, NameWithoutDotIsReportedOnStandardOutput) {
  DispatchMesh mesh;
  testing::internal::CaptureStdout();
  EXPECT_EQ(mesh.ReadFile("mesh"), 0);
  EXPECT_EQ(mesh.WriteFile("mesh"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Filename mesh has no extension (e.g., .ply)\n"
            "Filename mesh has no extension (e.g., .ply)");
  EXPECT_EQ(mesh.called, "");
}

TEST(R3MeshFiles, ReadKeepsAnExistingNameAndCutsLongOnes) {
  DispatchMesh mesh;
  // The name has 204 characters, of which the mesh keeps the first 127. The second, shorter name
  // must not replace it, not even in part.
  std::string long_name = std::string(200, 'x') + ".off";
  mesh.ReadFile(long_name.c_str());
  EXPECT_EQ(std::string(mesh.Name()), long_name.substr(0, 127));
  mesh.ReadFile("other.off");
  EXPECT_EQ(std::string(mesh.Name()), long_name.substr(0, 127));
}

// VRML has a reader but no writer, so ".wrl" is refused here in any letter case, with the same
// message as an unknown extension.
TEST(R3MeshFiles, WriteDispatchesOnTheExtension) {
  struct Case {
    const char* name;
    const char* writer;
  } cases[] = {
      {"m.ray", "WriteRayFile"},
      {"m.ply", "WritePlyFile"},
      {"m.obj", "WriteObjFile"},
      {"m.off", "WriteOffFile"},
      {"m.cat", "WriteCattFile"},
      {"m.ifs", "WriteIfsFile"},
      {"m.stl", "WriteSTLFile"},
      {"m.wrl", ""},
      // Any letter case names the same format.
      {"m.RAY", "WriteRayFile"},
      {"m.rAy", "WriteRayFile"},
      {"m.PLY", "WritePlyFile"},
      {"m.Ply", "WritePlyFile"},
      {"m.OBJ", "WriteObjFile"},
      {"m.Obj", "WriteObjFile"},
      {"m.OFF", "WriteOffFile"},
      {"m.Off", "WriteOffFile"},
      {"m.CAT", "WriteCattFile"},
      {"m.Catt", "WriteCattFile"},
      {"m.IFS", "WriteIfsFile"},
      {"m.Ifs", "WriteIfsFile"},
      {"m.STL", "WriteSTLFile"},
      {"m.sTL", "WriteSTLFile"},
      {"m.WRL", ""},
      {"m.Of", ""},
  };
  for (const Case& c : cases) {
    DispatchMesh mesh;
    ErrorCapture errors;
    int result = mesh.WriteFile(c.name);
    EXPECT_EQ(mesh.called, c.writer) << c.name;
    EXPECT_EQ(result, c.writer[0] ? 7 : 0) << c.name;
    // strrchr returns null for a name without a dot, and a string cannot be built from null, so
    // each name in the table needs one.
    std::string extension = strrchr(c.name, '.');
    // Unlike the message for reading, this one has no line end of its own, so Reported supplies
    // the single one expected.
    EXPECT_EQ(errors.Text(), c.writer[0] ? ""
                                         : Reported(std::string("Unable to write file ") + c.name +
                                                    " (unrecognized extension: " + extension + ")"))
        << c.name;
  }
}

TEST(R3MeshFiles, PlyWriterFailureIsAFailure) {
  DispatchMesh mesh;
  // WriteFile must turn the -1 of the PLY writer into the 0 that means failure for its own
  // callers. The override prints nothing, so the message checked below comes from WriteFile.
  mesh.ply_write_result = -1;
  ErrorCapture errors;
  EXPECT_EQ(mesh.WriteFile("m.ply"), 0);
  EXPECT_EQ(errors.Text(), Reported("Unable to write file m.ply"));
}

TEST(R3MeshOff, ReadsHeaderVariants) {
  struct Case {
    const char* contents;
    // The result counts triangles, not polygons. A pentagon fans into 3 triangles with 5 outer
    // edges and 2 diagonals, hence 7 edges. The corners 0 1 1 2 give (0, 1, 1), which is skipped,
    // and (0, 1, 2). An index "z" converts to 0, so 0 1 z repeats corner 0 and leaves no triangle.
    int result, nvertices, nedges, nfaces;
  } cases[] = {
      {kTriangleOff, 1, 3, 3, 1},
      {"OFF 3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", 1, 3, 3, 1},
      {"3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", 1, 3, 3, 1},
      {"NOFF\n3 1 0\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n3 0 1 2 255 0 0\n", 1, 3, 3, 1},
      // Comments and blank lines anywhere; a header OFF 0 0 0 looks further.
      {"# c\n\nOFF 0 0 0\n  # c\n3 1 0\n\n0 0 0\n# c\n1 0 0\n0 1 0\n\n3 0 1 2\n# end\n", 1, 3, 3,
       1},
      // Without vertices the other counts of an OFF line do not matter either.
      {"OFF 0 -1 0\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", 1, 3, 3, 1},
      // Vertices but no faces.
      {"OFF\n3 0 0\n0 0 0\n1 0 0\n0 1 0\n", 0, 3, 0, 0},
      // Polygons: a fan from the first corner, skipping repeated corners.
      {"OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n", 2, 4, 5, 2},
      {"OFF\n5 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n-1 0 0\n5 0 1 2 3 4\n", 3, 5, 7, 3},
      {"OFF\n4 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 1 2\n0\n", 1, 4, 3, 1},
      // Truncated after the first face: what was read stands.
      {"OFF\n4 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n", 1, 4, 3, 1},
      // Indices convert as strtol converts them.
      {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 +1 2x\n", 1, 3, 3, 1},
      {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 z\n", 0, 3, 0, 0},
      // A CRLF file.
      {"OFF\r\n3 1 0\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n3 0 1 2\r\n", 1, 3, 3, 1},
      // Counts far beyond what the file holds: a truncated file, and no
      // reservation beyond its size; the face line is a fourth vertex here.
      {"OFF\n2000000000 2000000000 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", 0, 4, 0, 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    R3Mesh mesh;
    ErrorCapture errors;
    std::string path = WriteTempFile("header" + std::to_string(i++) + ".off", c.contents);
    EXPECT_EQ(mesh.ReadFile(path.c_str()), c.result) << c.contents;
    EXPECT_EQ(mesh.NVertices(), c.nvertices) << c.contents;
    EXPECT_EQ(mesh.NEdges(), c.nedges) << c.contents;
    EXPECT_EQ(mesh.NFaces(), c.nfaces) << c.contents;
    // Rows with result 0 are expected to be silent as well: a file without triangles, or one cut
    // short, gives 0 without a message, whereas a syntax error gives 0 with one.
    EXPECT_EQ(errors.Text(), "") << c.contents;
  }
}

TEST(R3MeshOff, PolygonsBecomeFans) {
  R3Mesh mesh;
  std::string path =
      WriteTempFile("fan.off", "OFF\n5 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n-1 0 0\n5 0 1 2 3 4\n");
  // Calls the reader directly, without the choice by extension.
  ASSERT_EQ(mesh.ReadOffFile(path.c_str()), 3);
  // Each triangle starts at the polygon's first corner and takes the next two in order, so the
  // winding of the polygon is kept.
  EXPECT_EQ(Triangles(mesh), (Tris{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}));
}

TEST(R3MeshOff, ExtraTextEndsTheReadSuccessfully) {
  R3Mesh mesh;
  ErrorCapture errors;
  std::string path = WriteTempFile(
      "extra.off", "OFF\n4 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n3 1 2 3\n");
  // The header promises two faces, so reading stops after them and the third face, on the ninth
  // line of the file, is only reported. The result is still the 2 triangles read.
  EXPECT_EQ(mesh.ReadFile(path.c_str()), 2);
  EXPECT_EQ(errors.Text(), Reported("Found extra text starting at line 9 in file " + path + "\n"));
}

TEST(R3MeshOff, UnopenableFileIsReportedOnStandardError) {
  R3Mesh mesh;
  // The directory does not exist, so opening fails whatever rights the test runs with.
  std::string path = TempPath("missing_dir/none.off");
  testing::internal::CaptureStderr();
  EXPECT_EQ(mesh.ReadFile(path.c_str()), 0);
  // One line end is expected, without the extra one that Reported adds for messages printed
  // through RNFail.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open file " + path + "\n");
}

// Lines far longer than any fixed buffer are single lines.
TEST(R3MeshFiles, LongLinesAreReadWhole) {
  // If a reader cut the first vertex line of the OFF file inside these 5000 blanks, "0.5 0.5 0.5"
  // would become the second vertex, and "0 1 0" would be left to be taken for the face. Read
  // whole, the text after the third coordinate is ignored.
  std::string pad(5000, ' ');
  struct Case {
    std::string name, contents;
    int nvertices, nfaces;
  } cases[] = {
      {"long.off", "OFF\n3 1 0\n0 0 0" + pad + "0.5 0.5 0.5\n1 0 0\n0 1 0\n3 0 1 2" + pad + "7\n",
       3, 1},
      {"long.obj", "v 0 0 0" + pad + "1\nv 1 0 0\nv 0 1 0\nf 1 2 3" + pad + "\n", 3, 1},
      {"long.stl",
       "solid x\nfacet normal 0 0 1" + pad + "\nouter loop\nvertex 0 0 0" + pad +
           "\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid\n",
       3, 1},
      {"long.ray",
       "#vertex 0 0 0 0 0 0 0 0\n#vertex 1 0 0 0 0 0 0 0\n#vertex 0 1 0 0 0 0 0 0\n#" +
           std::string(300, 'x') + " 5\n#shape_triangle 0 0 1 2\n",
       3, 1},
  };
  for (const Case& c : cases) {
    R3Mesh mesh;
    ErrorCapture errors;
    std::string path = WriteTempFile(c.name, c.contents);
    EXPECT_EQ(mesh.ReadFile(path.c_str()), 1) << c.name;
    EXPECT_EQ(mesh.NVertices(), c.nvertices) << c.name;
    EXPECT_EQ(mesh.NFaces(), c.nfaces) << c.name;
    EXPECT_EQ(errors.Text(), "") << c.name;
  }
}

TEST(R3MeshFiles, MalformedFilesFailWithTheirMessage) {
  // Indices are checked against the vertices present. With three vertices OFF accepts 0 to 2; OBJ
  // accepts 1 to 3 or -1 to -3, so 0, 4 and -4 fail. An OFF index too large for a long is refused
  // too. Blank and comment lines count in the reported line, and in RAY a stray word counts as a
  // command, which makes the vertex after "x" command 2.
  struct Case {
    const char* name;
    const char* contents;
    // Used as a printf format, so it holds exactly one %s. The OFF messages end in a line end of
    // their own and the others do not; Reported adds one to both.
    const char* message;  // %s: the path
    int nvertices;        // vertices left in the mesh
  } cases[] = {
      // OFF
      {"h1.off", "0 0 0\n", "Syntax error reading header on line 1 in file %s\n", 0},
      {"h2.off", "# x\n3 1\n", "Syntax error reading header on line 2 in file %s\n", 0},
      {"h3.off", "OFF\n-3 1 0\n", "Syntax error reading header on line 2 in file %s\n", 0},
      {"h4.off", "OFF\n3 -1 0\n0 0 0\n", "Syntax error reading header on line 2 in file %s\n", 0},
      {"v1.off", "OFF\n3 1 0\n0 0 0\n\n1 0\n",
       "Syntax error with vertex coordinates on line 5 in file %s\n", 1},
      {"v2.off", "OFF\n3 1 0\n0 0 0\nnan 0 0\n",
       "Invalid vertex coordinates on line 4 in file %s\n", 1},
      {"v3.off", "OFF\n3 1 0\n0 0 inf\n", "Invalid vertex coordinates on line 3 in file %s\n", 0},
      {"f1.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1\n",
       "Syntax error with face on line 6 in file %s\n", 3},
      {"f2.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1   \t \n",
       "Syntax error with face on line 6 in file %s\n", 3},
      {"f3.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n",
       "Syntax error with face on line 6 in file %s\n", 3},
      {"f4.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n",
       "Syntax error with face on line 6 in file %s\n", 3},
      {"f5.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n2000000000 0 1 2\n",
       "Syntax error with face on line 6 in file %s\n", 3},
      {"f6.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 99999999999999999999\n",
       "Syntax error with face on line 6 in file %s\n", 3},
      // OBJ
      {"v1.obj", "v 0 0\n", "Syntax error on line 1 in file %s", 0},
      {"v2.obj", "# c\nv 0 0 0\nv -inf 0 0\n", "Invalid vertex coordinates on line 3 in file %s",
       1},
      {"f1.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n", "Syntax error on line 4 in file %s", 3},
      {"f2.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "Syntax error on line 4 in file %s", 3},
      {"f3.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "Syntax error on line 4 in file %s", 3},
      {"f4.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -4\n", "Syntax error on line 4 in file %s", 3},
      {"f5.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 /2 3\n", "Syntax error on line 4 in file %s", 3},
      // RAY
      {"v1.ray", "#vertex 0 0 0 0 0 0 0\n", "Unable to read vertex at command 1 in file %s", 0},
      {"v2.ray", "x #vertex 0 0 nan 0 0 0 0 0\n", "Invalid vertex at command 2 in file %s", 0},
      {"v3.ray", "#vertex 0 0 0 inf 0 0 0 0\n", "Invalid vertex at command 1 in file %s", 0},
      {"t1.ray", "#vertex 0 0 0 0 0 0 0 0\n#shape_triangle 0 0 0\n",
       "Unable to read triangle at command 2 in file %s", 1},
      {"t2.ray", "#vertex 0 0 0 0 0 0 0 0\n#vertex 1 0 0 0 0 0 0 0\n#shape_triangle 0 0 1 2\n",
       "Unable to read triangle at command 3 in file %s", 2},
      {"t3.ray", "#vertex 0 0 0 0 0 0 0 0\n#shape_triangle 0 -1 0 0\n",
       "Unable to read triangle at command 2 in file %s", 1},
      // STL
      {"v1.stl", "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0\n",
       "Error in vertex of STL file %s on line 4", 0},
      {"v2.stl", "solid s\n\nouter loop\nvertex 0 0 0\nvertex nan 0 0\n",
       "Invalid vertex in STL file %s on line 5", 1},
  };
  for (const Case& c : cases) {
    R3Mesh mesh;
    ErrorCapture errors;
    std::string path = WriteTempFile(std::string("bad_") + c.name, c.contents);
    EXPECT_EQ(mesh.ReadFile(path.c_str()), 0) << c.name;
    char expected[1024];
    snprintf(expected, sizeof(expected), c.message, path.c_str());
    EXPECT_EQ(errors.Text(), Reported(expected)) << c.name;
    // A failed read does not undo what it did: the vertices before the bad line stay in the mesh.
    EXPECT_EQ(mesh.NVertices(), c.nvertices) << c.name;
    EXPECT_EQ(mesh.NFaces(), 0) << c.name;
  }
}

TEST(R3MeshFiles, UnopenableFilesAreReported) {
  // OFF is left out because its reader reports this failure in another form, which has its own
  // test. The loop for writers below does include it.
  for (const char* ext : {".obj", ".ray", ".stl"}) {
    R3Mesh mesh;
    ErrorCapture errors;
    std::string path = TempPath(std::string("missing_dir/none") + ext);
    EXPECT_EQ(mesh.ReadFile(path.c_str()), 0) << ext;
    EXPECT_EQ(errors.Text(), Reported("Unable to open file " + path)) << ext;
  }
  for (const char* ext : {".off", ".obj", ".ray", ".stl"}) {
    R3Mesh mesh;
    ErrorCapture errors;
    std::string path = TempPath(std::string("missing_dir/none") + ext);
    EXPECT_EQ(mesh.WriteFile(path.c_str()), 0) << ext;
    EXPECT_EQ(errors.Text(), Reported("Unable to open file " + path)) << ext;
  }
}

TEST(R3MeshFiles, FailedWritesAreFailures) {
  R3Mesh mesh;
  BuildOctahedron(&mesh);
  // A full device accepts the open but not the data.
  for (auto write : {&R3Mesh::WriteOffFile, &R3Mesh::WriteObjFile, &R3Mesh::WriteRayFile,
                     &R3Mesh::WriteSTLFile}) {
    // A new capture for each writer, so that its text holds the message of that writer alone.
    ErrorCapture errors;
    // The writers are called directly because this path has no extension to choose one by. The
    // output is small enough to wait in the stream's buffer, so the error may show up only when
    // the buffer is flushed or the file closed; a writer that checks just its print calls would
    // report success.
    EXPECT_EQ((mesh.*write)("/dev/full"), 0);
    EXPECT_EQ(errors.Text(), Reported("Unable to write file /dev/full"));
  }
}

TEST(R3MeshFiles, WrittenFilesReadBack) {
  R3Mesh original;
  BuildOctahedron(&original);
  for (const char* ext : {".off", ".obj", ".ray", ".stl"}) {
    std::string path = TempPath(std::string("roundtrip") + ext);
    ASSERT_EQ(original.WriteFile(path.c_str()), 8) << ext;
    R3Mesh copy;
    ASSERT_EQ(copy.ReadFile(path.c_str()), 8) << ext;
    // An assertion that ends the test, since the loop below uses the faces by index.
    ASSERT_EQ(copy.NFaces(), 8) << ext;
    bool shares_vertices = std::string(ext) != ".stl";
    // STL gives each of the 8 facets three corners of its own, hence 24 vertices and 24 unshared
    // edges. The other formats keep the 6 vertices and the 12 edges that the faces share.
    EXPECT_EQ(copy.NVertices(), shares_vertices ? 6 : 24) << ext;
    EXPECT_EQ(copy.NEdges(), shares_vertices ? 12 : 24) << ext;
    for (int i = 0; i < 8; i++) {
      for (int k = 0; k < 3; k++) {
        const R3MeshVertex* want = original.Face(i)->vertex[k];
        const R3MeshVertex* got = copy.Face(i)->vertex[k];
        // Exact comparison is right here because the coordinates are short decimals that survive
        // the way through text unchanged.
        EXPECT_EQ(got->position, want->position) << ext << " face " << i;
        if (shares_vertices) {
          EXPECT_EQ(got->id, want->id) << ext << " face " << i;
        }
      }
      // Material and segment are compared for RAY alone; for the other formats the test makes no
      // claim about them.
      if (std::string(ext) == ".ray") {
        EXPECT_EQ(copy.FaceMaterial(copy.Face(i)), i);
        EXPECT_EQ(copy.FaceSegment(copy.Face(i)), i);
      }
    }
  }
}

// Upper- and mixed-case names write the bytes the lower-case name writes (but for the
// name itself), at the name given (no ".ply" is appended to ".PLY"), and read back to the same
// faces.
TEST(R3MeshFiles, ExtensionsInAnyCaseWriteAndReadAsInLowerCase) {
  R3Mesh original;
  BuildOctahedron(&original);
  const char* const kNames[][3] = {
      {".off", ".OFF", ".oFF"}, {".obj", ".OBJ", ".Obj"}, {".ray", ".RAY", ".rAY"},
      {".stl", ".STL", ".Stl"}, {".ply", ".PLY", ".Ply"}, {".cat", ".CAT", ".Cat"},
      {".ifs", ".IFS", ".iFs"},
  };
  for (const auto& names : kNames) {
    std::string lower = TempPath(std::string("case") + names[0]);
    ASSERT_EQ(original.WriteFile(lower.c_str()), 8) << names[0];
    // The lower-case file is the reference for both the bytes and the mesh read back. The loop
    // starts at 1 because names[0] is this file.
    std::string bytes = ReadBytes(lower);
    R3Mesh lower_copy;
    ASSERT_EQ(lower_copy.ReadFile(lower.c_str()), 8) << names[0];
    for (int k = 1; k < 3; k++) {
      std::string path = TempPath(std::string("case") + names[k]);
      ASSERT_EQ(original.WriteFile(path.c_str()), 8) << names[k];
      // The STL writer names the solid after the file.
      std::string written = ReadBytes(path);
      // The path inside the file is replaced by the lower-case path before comparing. The search
      // resumes at the replaced text, which cannot match again because its extension differs in
      // case, so the loop ends.
      for (size_t at = written.find(path); at != std::string::npos; at = written.find(path, at))
        written.replace(at, path.size(), lower);
      EXPECT_EQ(written, bytes) << names[k];
      // access returns 0 when the file exists, so a nonzero result means that no second file with
      // ".ply" added was made.
      EXPECT_NE(access((path + ".ply").c_str(), F_OK), 0) << names[k];
      R3Mesh copy;
      ASSERT_EQ(copy.ReadFile(path.c_str()), 8) << names[k];
      // Compared with the copy read from the lower-case file, not with the original, because STL
      // returns 24 vertices for the original 6.
      EXPECT_EQ(copy.NVertices(), lower_copy.NVertices()) << names[k];
      EXPECT_EQ(Triangles(copy), Triangles(lower_copy)) << names[k];
      remove(path.c_str());
    }
    remove(lower.c_str());
  }

  // VRML, which is only read, and binary STL, which is told apart by its size.
  std::string vrml = ReadBytes(DataPath("mesh/vrml_two_nodes.wrl"));
  // The header begins with "solid", the word a text STL file starts with, so a reader going by
  // that word would choose the wrong branch.
  std::string binary = BinaryStl("solid exported", kTwoFacets);
  struct Read {
    const char* name;
    // Held as std::string because the binary file contains zero bytes, at which a C string would
    // end.
    const std::string* contents;
    int faces;
  } reads[] = {
      {"case.WRL", &vrml, 6},
      {"case.Wrl", &vrml, 6},
      {"binary.STL", &binary, 2},
      {"binary.sTl", &binary, 2},
  };
  for (const Read& r : reads) {
    std::string path = WriteTempFile(r.name, *r.contents);
    R3Mesh mesh;
    EXPECT_EQ(mesh.ReadFile(path.c_str()), r.faces) << r.name;
    remove(path.c_str());
  }
}

TEST(R3MeshOff, WriterOutputIsExact) {
  R3Mesh mesh;
  std::string in = WriteTempFile("exact_in.off", kTriangleOff);
  ASSERT_EQ(mesh.ReadFile(in.c_str()), 1);
  std::string out = TempPath("exact_out.off");
  ASSERT_EQ(mesh.WriteFile(out.c_str()), 1);
  // The edge count written is the 3 of the mesh, not the 0 that the input header gave.
  EXPECT_EQ(ReadBytes(out), "OFF\n3 1 3\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
  std::string stl = TempPath("exact_out.stl");
  ASSERT_EQ(mesh.WriteFile(stl.c_str()), 1);
  // The solid is named with the path exactly as passed to WriteFile. The facet normal comes from
  // the face itself, as the OFF input has none: the corners run counterclockwise in the plane z =
  // 0, which gives 0 0 1.
  EXPECT_EQ(ReadBytes(stl),
            "solid " + stl +
                "\nfacet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n"
                "   vertex 1 0 0\n   vertex 0 1 0\n  endloop\nendfacet\nendsolid\n");
}

// A polygon is fanned from its first corner: the quadrilateral gives both triangles, and the
// triangle over the same corners that follows it is refused (and counted).
TEST(R3MeshObj, ReadsEveryCornerOfEachFace) {
  R3Mesh mesh;
  ASSERT_EQ(mesh.ReadFile(DataPath("mesh/text_quad.obj").c_str()), 3);
  EXPECT_EQ(mesh.NVertices(), 4);
  EXPECT_EQ(Triangles(mesh), (Tris{{0, 1, 2}, {0, 2, 3}}));
}

// Negative indices count back from the last vertex read so far, in every corner form, also
// when the mesh held vertices before the file.
TEST(R3MeshObj, NegativeIndicesAreRelativeToTheVerticesReadSoFar) {
  // The file has one "vt" and one "vn", so -1 is a valid reference for both in the longer forms.
  const char* forms[] = {"f -1 -2 -3\n", "f -1/-1 -2/-1 -3/-1\n", "f -1//-1 -2//-1 -3//-1\n",
                         "f -1/1/-1 -2/1/-1 -3/1/-1\n"};
  for (const char* face : forms) {
    R3Mesh mesh;
    // This vertex takes id 0, so the four vertices of the file get ids 1 to 4.
    mesh.CreateVertex(R3Point(9, 9, 9));
    std::string path = WriteTempFile("relative.obj", std::string("v 0 0 0\nv 1 0 0\nv 5 5 5\n"
                                                                 "v 0 1 0\nvt 0 0\nvn 0 0 1\n") +
                                                         "f 2 3 4\n" + face);
    ASSERT_EQ(mesh.ReadFile(path.c_str()), 2) << face;
    // A positive index n means id n - 1 counted from the start of the mesh, so "f 2 3 4" gives 1,
    // 2, 3. With five vertices present, -1, -2, -3 give 4, 3, 2. The faces share the edge between
    // 2 and 3 in opposite directions, so the second is not refused.
    EXPECT_EQ(Triangles(mesh), (Tris{{1, 2, 3}, {4, 3, 2}})) << face;
  }
}

TEST(R3MeshObj, RepeatedAndRefusedTrianglesCount) {
  R3Mesh mesh;
  std::string path = WriteTempFile(
      "refused.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 3\nf 1 1 2\nvn 0 0 1\ng x\n");
  // The refused duplicate counts; the triangle with a repeated corner does not.
  EXPECT_EQ(mesh.ReadFile(path.c_str()), 2);
  // The result of a read can therefore exceed the number of faces added; code that needs the real
  // count has to ask the mesh.
  EXPECT_EQ(mesh.NFaces(), 1);
}

TEST(R3MeshRay, NormalsMaterialsAndCounts) {
  R3Mesh mesh;
  // The result is 2 although the mesh ends up with one face.
  ASSERT_EQ(mesh.ReadFile(DataPath("mesh/text_tri.ray").c_str()), 2);
  ASSERT_EQ(mesh.NVertices(), 4);
  ASSERT_EQ(mesh.NFaces(), 1);
  EXPECT_FALSE(mesh.Vertex(0)->flags & R3_MESH_VERTEX_NORMAL_FLAG);
  EXPECT_TRUE(mesh.Vertex(1)->flags & R3_MESH_VERTEX_NORMAL_FLAG);
  // A normal from the file is kept as given, with length 2 here, and is not scaled to a unit
  // vector. Vertex 0 carries no such flag, and the normal it returns below is the unit vector (0,
  // 0, 1).
  EXPECT_EQ(mesh.VertexNormal(mesh.Vertex(1)), R3Vector(0, 0, 2));
  EXPECT_EQ(mesh.FaceMaterial(mesh.Face(0)), 5);
  EXPECT_EQ(mesh.FaceSegment(mesh.Face(0)), 5);
  EXPECT_EQ(mesh.VertexNormal(mesh.Vertex(0)), R3Vector(0, 0, 1));
}

TEST(R3MeshStl, FacetsShareNoVertices) {
  R3Mesh mesh;
  ASSERT_EQ(mesh.ReadFile(DataPath("mesh/text_facets.stl").c_str()), 4);
  // Two triangles and a four-corner loop.
  EXPECT_EQ(mesh.NVertices(), 10);
  // The separate triangles have 3 edges each; the four-corner loop has 4 sides and the diagonal of
  // its fan, so 3 + 3 + 5 = 11. The vertices add up likewise as 3 + 3 + 4 = 10.
  EXPECT_EQ(mesh.NEdges(), 11);
  EXPECT_EQ(Triangles(mesh), (Tris{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {6, 8, 9}}));
}

TEST(R3MeshStl, BinaryFileIsRecognisedBySize) {
  {
    R3Mesh mesh;
    std::string path = WriteTempFile("binary.stl", BinaryStl("solid exported", kTwoFacets));
    ASSERT_EQ(mesh.ReadFile(path.c_str()), 2);
    EXPECT_EQ(mesh.NVertices(), 6);
    // The middle corner of the second facet, which shows that the reader steps over the attribute
    // bytes and the next normal correctly.
    EXPECT_EQ(mesh.Vertex(4)->position, R3Point(1, 0, 1));
  }
  {
    std::vector<float> bad = kTwoFacets;
    // Float 7 is the y of the third corner of the first facet. The message counts facets from 0,
    // unlike the text reader, which gives a line.
    bad[7] = std::nanf("");
    R3Mesh mesh;
    ErrorCapture errors;
    std::string path = WriteTempFile("binary_nan.stl", BinaryStl("x", bad));
    EXPECT_EQ(mesh.ReadFile(path.c_str()), 0);
    EXPECT_EQ(errors.Text(), Reported("Invalid vertex in STL file " + path + " at facet 0"));
  }
  {
    // One byte short of the size: not binary, and no text facets.
    R3Mesh mesh;
    std::string data = BinaryStl("solid exported", kTwoFacets);
    // The facet count still says 2, which calls for 184 bytes, but only 183 are left.
    data.pop_back();
    std::string path = WriteTempFile("binary_short.stl", data);
    EXPECT_EQ(mesh.ReadFile(path.c_str()), 0);
  }
}

TEST(R3MeshFiles, ReadersAddToTheMesh) {
  R3Mesh mesh;
  std::string path = WriteTempFile("twice.off", kTriangleOff);
  ASSERT_EQ(mesh.ReadFile(path.c_str()), 1);
  // File indices address the mesh from entry 0, so the second face reuses the
  // first vertices, whose edge sides are taken: the face is dropped.
  EXPECT_EQ(mesh.ReadFile(path.c_str()), 1);
  // The three vertices of the second read are added as ids 3 to 5, but its face does not use them.
  // The second result is still 1, as a dropped face is counted.
  EXPECT_EQ(mesh.NVertices(), 6);
  EXPECT_EQ(mesh.NFaces(), 1);
}

// Counts the creation calls a reader makes and the records it supplies.
class CreationMesh : public R3Mesh {
 public:
  // Each override counts and then passes its arguments on unchanged, so the mesh is built as
  // usual. A non-null last argument means that the caller brought its own record instead of
  // leaving its creation to the mesh.
  R3MeshVertex* CreateVertex(const R3Point& position, R3MeshVertex* vertex) override {
    vertices_created++;
    supplied += vertex != nullptr;
    return R3Mesh::CreateVertex(position, vertex);
  }
  R3MeshVertex* CreateVertex(const R3Point& position, const R3Vector& normal,
                             R3MeshVertex* vertex) override {
    vertices_created++;
    supplied += vertex != nullptr;
    return R3Mesh::CreateVertex(position, normal, vertex);
  }
  R3MeshFace* CreateFace(R3MeshVertex* va, R3MeshVertex* vb, R3MeshVertex* vc,
                         R3MeshFace* face) override {
    faces_created++;
    supplied += face != nullptr;
    return R3Mesh::CreateFace(va, vb, vc, face);
  }
  int vertices_created = 0, faces_created = 0, supplied = 0;
};

TEST(R3MeshFiles, ReadersBuildThroughTheVirtualCreators) {
  R3Mesh original;
  BuildOctahedron(&original);
  for (const char* ext : {".off", ".obj", ".ray", ".stl"}) {
    std::string path = TempPath(std::string("creators") + ext);
    ASSERT_EQ(original.WriteFile(path.c_str()), 8) << ext;
    CreationMesh mesh;
    ASSERT_EQ(mesh.ReadFile(path.c_str()), 8) << ext;
    // Equality shows two things: no vertex was made behind the virtual methods, and none was
    // counted twice by one overload passing through the other.
    EXPECT_EQ(mesh.vertices_created, mesh.NVertices()) << ext;
    EXPECT_EQ(mesh.faces_created, 8) << ext;
    // The readers pass null for the record in each call.
    EXPECT_EQ(mesh.supplied, 0) << ext;
  }
}

TEST(R3MeshFiles, FileWithoutTrianglesFailsEvenIntoAMeshWithFaces) {
  // The size agrees with the count, 84 + 50 * 0 bytes, so this is taken for a binary file that
  // holds no facets.
  std::string binary_stl(84, '\0');  // a header and a facet count of 0
  struct Case {
    const char* name;
    std::string contents;
    int nvertices;  // vertices the file adds
  } cases[] = {
      {"novert.off", "OFF\n3 0 0\n0 0 0\n1 0 0\n0 1 0\n", 3},
      {"degenerate.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 1\n", 3},
      {"extra.off", "OFF\n3 0 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", 3},
      {"short.stl", "solid s\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nendloop\nendsolid\n", 2},
      {"empty_binary.stl", binary_stl, 0},
      {"novert.obj", "v 0 0 0\nv 1 0 0\n", 2},
      {"novert.ray", "#vertex 0 0 0 0 0 0 0 0\n", 1},
  };
  for (const Case& c : cases) {
    R3Mesh mesh;
    // The mesh starts with one face, so a reader that judged success by the mesh's face count
    // would return 1. The result must depend on what the file itself brings.
    ASSERT_EQ(mesh.ReadFile(WriteTempFile("base.off", kTriangleOff).c_str()), 1);
    // The captured text is not compared, because some rows may report something, such as the face
    // that follows a header with 0 faces in "extra.off".
    ErrorCapture errors;
    std::string path = WriteTempFile(c.name, c.contents);
    EXPECT_EQ(mesh.ReadFile(path.c_str()), 0) << c.name;
    // The vertices of the file stay in the mesh although the read counts as failed.
    EXPECT_EQ(mesh.NVertices(), 3 + c.nvertices) << c.name;
    EXPECT_EQ(mesh.NFaces(), 1) << c.name;
  }
}
