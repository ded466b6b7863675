/*
 * Exercises a PLY reader and writer at two levels: the C-style ply_* calls, which move records
 * described by property tables, and R3Mesh, which turns vertex and face elements into a triangle
 * mesh. Files are either written through the code under test, taken from fixtures, or assembled
 * byte by byte so that counts, byte order and length can be wrong on purpose. Mesh reads go
 * through one helper that captures stderr, so a test can check the returned face count together
 * with the message. Faces are then compared as vertex ids, material and segment, in face order.
 * Apart from the fixtures, tests work on files at temporary paths and remove them as their last
 * step.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/PlyFile.h"
#include "mesh/R3Mesh.h"
#include "support/test_files.h"

namespace {

// Binary values in either byte order, for hand-made files.
template <typename T>
std::string Pack(T value, bool big_endian) {
  // The value is copied in host order and reversed for big-endian output, which relies on the host
  // being little-endian. There, Pack<int32_t>(3, true) gives the bytes 00 00 00 03 and
  // Pack<int32_t>(3, false) gives 03 00 00 00.
  std::string bytes(sizeof(T), '\0');
  memcpy(&bytes[0], &value, sizeof(T));
  if (big_endian) std::string(bytes.rbegin(), bytes.rend()).swap(bytes);
  return bytes;
}

// Returns what ReadPlyFile returned and replaces *messages with whatever it printed to stderr.
// GoogleTest allows one stderr capture at a time, so this must not be called while a test has its
// own capture open.
int ReadPly(R3Mesh* mesh, const std::string& path, std::string* messages) {
  testing::internal::CaptureStderr();
  int result = mesh->ReadPlyFile(path.c_str());
  *messages = testing::internal::GetCapturedStderr();
  return result;
}

// A face reduced to plain values. Vertex ids stand in for vertex pointers, so faces of two
// different meshes can be compared.
struct Corners {
  int v[3];
  int material, segment;
};

// Keeps the order of mesh.Face(i), which makes every comparison built on this list sensitive to
// face order and to the corner each face starts with.
std::vector<Corners> FaceList(const R3Mesh& mesh) {
  std::vector<Corners> list;
  for (int i = 0; i < mesh.NFaces(); i++) {
    R3MeshFace* f = mesh.Face(i);
    list.push_back({{f->vertex[0]->id, f->vertex[1]->id, f->vertex[2]->id},
                    mesh.FaceMaterial(f),
                    mesh.FaceSegment(f)});
  }
  return list;
}

void ExpectFaces(const R3Mesh& mesh, const std::vector<Corners>& expected,
                 const std::string& what) {
  // The size check has to be fatal because the loop indexes both lists by the same i. A fatal
  // failure leaves only this helper, and the calling test carries on.
  std::vector<Corners> got = FaceList(mesh);
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (size_t i = 0; i < got.size(); i++) {
    for (int k = 0; k < 3; k++) EXPECT_EQ(got[i].v[k], expected[i].v[k]) << what << " face " << i;
    EXPECT_EQ(got[i].material, expected[i].material) << what << " face " << i;
    EXPECT_EQ(got[i].segment, expected[i].segment) << what << " face " << i;
  }
}

// A record with one field of every scalar type and a list.
struct AllTypes {
  signed char c;
  unsigned char uc;
  short s;
  unsigned short us;
  int i;
  unsigned int ui;
  float f;
  double d;
  // Holds the length of list. It has no entry of its own in the property table: the list entry
  // names it as the place for the count.
  unsigned char n;
  int* list;
};

// Each entry gives the name, the type in the file, the type in memory and the field's offset,
// followed by a list flag and, for lists, the count's file type, memory type and offset. The types
// in file and memory agree here, so values pass through without conversion.
const PlyProperty kAllProps[] = {
    {"c", PLY_CHAR, PLY_CHAR, offsetof(AllTypes, c), 0, 0, 0, 0},
    {"uc", PLY_UCHAR, PLY_UCHAR, offsetof(AllTypes, uc), 0, 0, 0, 0},
    {"s", PLY_SHORT, PLY_SHORT, offsetof(AllTypes, s), 0, 0, 0, 0},
    {"us", PLY_USHORT, PLY_USHORT, offsetof(AllTypes, us), 0, 0, 0, 0},
    {"i", PLY_INT, PLY_INT, offsetof(AllTypes, i), 0, 0, 0, 0},
    {"ui", PLY_UINT, PLY_UINT, offsetof(AllTypes, ui), 0, 0, 0, 0},
    {"f", PLY_FLOAT, PLY_FLOAT, offsetof(AllTypes, f), 0, 0, 0, 0},
    {"d", PLY_DOUBLE, PLY_DOUBLE, offsetof(AllTypes, d), 0, 0, 0, 0},
    {"list", PLY_INT, PLY_INT, offsetof(AllTypes, list), 1, PLY_UCHAR, PLY_UCHAR,
     offsetof(AllTypes, n)},
};
// Nine properties for the ten fields of AllTypes, since n travels as the count of list.
const int kNAllProps = sizeof(kAllProps) / sizeof(kAllProps[0]);

// A list with a four-byte count followed by a double. A reader that passes over the list with the
// wrong length would also lose its place in value and in the element that follows.
struct SkipRecord {
  int n;
  short* items;
  double value;
};
const PlyProperty kSkipProps[] = {
    {"items", PLY_SHORT, PLY_SHORT, offsetof(SkipRecord, items), 1, PLY_INT, PLY_INT,
     offsetof(SkipRecord, n)},
    {"value", PLY_DOUBLE, PLY_DOUBLE, offsetof(SkipRecord, value), 0, 0, 0, 0},
};
// The offset is 0 because the record is a bare int: callers pass the address of an int variable in
// place of a struct.
const PlyProperty kTailProp = {"tail", PLY_INT, PLY_INT, 0, 0, 0, 0, 0};

// Writes elements "a" (every type), "skip" (a list with an int count) and "tail".
void WriteKitFile(const std::string& path, int file_type, const std::vector<AllTypes>& a) {
  // The calls must keep this order: open with all element names, give each element its count and
  // properties, complete the header, then for each element select it with ply_put_element_setup
  // and put exactly as many records as were announced. The ASSERTs leave only this helper, so
  // after a failure the caller goes on to a file that may be incomplete.
  const char* names[] = {"a", "skip", "tail"};
  float version;
  PlyFile* ply = ply_open_for_writing(path.c_str(), 3, names, file_type, &version);
  ASSERT_NE(ply, nullptr);
  EXPECT_EQ(version, 1.0f);
  // The count comes from the vector and the loop further down puts one record per entry, so header
  // and data cannot disagree.
  ASSERT_TRUE(ply_element_count(ply, "a", static_cast<int>(a.size())));
  for (const PlyProperty& p : kAllProps) ASSERT_TRUE(ply_describe_property(ply, "a", &p));
  ASSERT_TRUE(ply_element_count(ply, "skip", 2));
  for (const PlyProperty& p : kSkipProps) ASSERT_TRUE(ply_describe_property(ply, "skip", &p));
  ASSERT_TRUE(ply_element_count(ply, "tail", 1));
  ASSERT_TRUE(ply_describe_property(ply, "tail", &kTailProp));
  ASSERT_TRUE(ply_header_complete(ply));
  ASSERT_TRUE(ply_put_element_setup(ply, "a"));
  for (const AllTypes& r : a) ASSERT_TRUE(ply_put_element(ply, &r));
  ASSERT_TRUE(ply_put_element_setup(ply, "skip"));
  // 300 items are more than an 8-bit count could hold, and the values run from -150 to 149 so that
  // both signs are covered.
  short items[300];
  for (int k = 0; k < 300; k++) items[k] = static_cast<short>(k - 150);
  // The second record pairs a count of 0 with a null pointer, so the writer must not touch the
  // pointer of an empty list.
  SkipRecord s1 = {300, items, 2.5}, s2 = {0, nullptr, -1};
  ASSERT_TRUE(ply_put_element(ply, &s1));
  ASSERT_TRUE(ply_put_element(ply, &s2));
  ASSERT_TRUE(ply_put_element_setup(ply, "tail"));
  int tail = 123456789;
  ASSERT_TRUE(ply_put_element(ply, &tail));
  ASSERT_EQ(ply_close(ply), 1);
}

// Tests loop over these so that each check runs on text and on both byte orders. One of the binary
// forms always differs from the host's own order and needs its bytes swapped.
const int kFileTypes[] = {PLY_ASCII, PLY_BINARY_BE, PLY_BINARY_LE};

TEST(PlyFile, EveryTypeRoundTripsInEachEncoding) {
  int list0[] = {INT_MAX, -1, 0};
  int list1[] = {INT_MIN};
  // The integer fields sit at the limits of their types, where a wrong width or signedness shows.
  // 1.0 / 3.0 has no finite binary or decimal form, so the ASCII file must carry enough digits for
  // the exact comparison below. The last record has an empty list.
  std::vector<AllTypes> records = {
      {-128, 255, -32768, 65535, INT_MIN, 4294967295u, 0.25f, 1.0 / 3.0, 3, list0},
      {127, 0, 32767, 0, INT_MAX, 0, -1.5e6f, -2.5e-300, 1, list1},
      {0, 1, -1, 1, 0, 1, 0, 0, 0, nullptr},
  };
  for (int file_type : kFileTypes) {
    // The encoding's number is part of the name, so each pass works on a file of its own.
    std::string path = TempPath("types" + std::to_string(file_type) + ".ply");
    WriteKitFile(path, file_type, records);
    FILE* fp = fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    int nelems = 0;
    char** names = nullptr;
    PlyFile* ply = ply_read(fp, &nelems, &names);
    ASSERT_NE(ply, nullptr) << file_type;
    float version = 0;
    int read_type = 0;
    ply_get_info(ply, &version, &read_type);
    EXPECT_EQ(read_type, file_type);
    EXPECT_EQ(version, 1.0f);
    ASSERT_EQ(nelems, 3);
    EXPECT_STREQ(names[0], "a");
    EXPECT_STREQ(names[1], "skip");
    EXPECT_STREQ(names[2], "tail");

    int count = 0, nprops = 0;
    // Returns the properties in the order in which the header declares them, which is why they can
    // be compared index by index with kAllProps.
    PlyProperty** plist = ply_get_element_description(ply, "a", &count, &nprops);
    ASSERT_NE(plist, nullptr);
    ASSERT_EQ(count, 3);
    ASSERT_EQ(nprops, kNAllProps);
    for (int k = 0; k < kNAllProps; k++) {
      EXPECT_STREQ(plist[k]->name, kAllProps[k].name);
      EXPECT_EQ(plist[k]->external_type, kAllProps[k].external_type);
      // Each property has to be requested before the first ply_get_element. The entry's memory
      // type and offset tell the reader where in the record to store the value.
      ASSERT_TRUE(ply_get_property(ply, "a", &kAllProps[k]));
    }
    for (const AllTypes& expected : records) {
      AllTypes r;
      // A filler of 0x5a bytes exposes any field the reader fails to write. It also makes the null
      // check for empty lists meaningful, because r.list starts out non-null.
      memset(&r, 0x5a, sizeof(r));
      ASSERT_TRUE(ply_get_element(ply, &r));
      EXPECT_EQ(r.c, expected.c);
      EXPECT_EQ(r.uc, expected.uc);
      EXPECT_EQ(r.s, expected.s);
      EXPECT_EQ(r.us, expected.us);
      EXPECT_EQ(r.i, expected.i);
      EXPECT_EQ(r.ui, expected.ui);
      EXPECT_EQ(r.f, expected.f);
      EXPECT_EQ(r.d, expected.d);
      // Fatal, because n bounds the loop over both lists on the next line.
      ASSERT_EQ(r.n, expected.n);
      for (int k = 0; k < r.n; k++) EXPECT_EQ(r.list[k], expected.list[k]);
      if (r.n == 0) {
        EXPECT_EQ(r.list, nullptr);
      }
      // ply_get_element allocates the list and hands it to the caller, who must free it for each
      // record. Freeing the null pointer of an empty list does nothing.
      free(r.list);
    }
    // Reading past the instances of the element fails instead of inventing one.
    AllTypes extra;
    EXPECT_FALSE(ply_get_element(ply, &extra));
    // The skipped element, with a list of 300 shorts, must leave the next aligned.
    ply_get_element_description(ply, "skip", &count, &nprops);
    // Elements lie one after another in the file, so this one has to be consumed, all count
    // instances of it, before tail can be read.
    ASSERT_TRUE(ply_get_other_element(ply, "skip", count));
    ply_get_element_description(ply, "tail", &count, &nprops);
    ASSERT_TRUE(ply_get_property(ply, "tail", &kTailProp));
    // If the elements before it had been consumed one byte short or long, these four bytes would
    // come from the wrong place and the value would not match.
    int tail = 0;
    ASSERT_TRUE(ply_get_element(ply, &tail));
    EXPECT_EQ(tail, 123456789);
    EXPECT_EQ(ply_close(ply), 1);
    remove(path.c_str());
  }
}

// Requests two of the nine properties, each with a conversion. Everything else, including the list
// in the middle of the data, has to be parsed to find the next record but must not be stored.
TEST(PlyFile, PropertiesNotAskedForAreSkippedAndFieldsKept) {
  int list0[] = {4, 5, 6};
  std::vector<AllTypes> records = {{1, 2, 3, 4, 5, 6, 7, 8.5, 3, list0},
                                   {9, 8, 7, 6, 5, 4, 3, -2.5, 0, nullptr}};
  for (int file_type : kFileTypes) {
    std::string path = TempPath("subset" + std::to_string(file_type) + ".ply");
    WriteKitFile(path, file_type, records);
    FILE* fp = fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    int nelems;
    char** names;
    PlyFile* ply = ply_read(fp, &nelems, &names);
    ASSERT_NE(ply, nullptr);
    int count, nprops;
    ply_get_element_description(ply, "a", &count, &nprops);
    // Only the double, read into a float, and the short, read into an int.
    PlyProperty d_as_float = {"d", PLY_DOUBLE, PLY_FLOAT, offsetof(AllTypes, f), 0, 0, 0, 0};
    // The targets are fields that belong to other properties, which makes a mix-up visible. For
    // the first record f must become 8.5 from d, not the 7 stored for f, and i must become 3 from
    // s, not the 5 stored for i.
    PlyProperty s_as_int = {"s", PLY_SHORT, PLY_INT, offsetof(AllTypes, i), 0, 0, 0, 0};
    ASSERT_TRUE(ply_get_property(ply, "a", &d_as_float));
    ASSERT_TRUE(ply_get_property(ply, "a", &s_as_int));
    // Asking for a name the file does not have returns false and leaves the earlier requests
    // working, as the reads below show.
    PlyProperty missing = {"nothing", PLY_INT, PLY_INT, 0, 0, 0, 0, 0};
    EXPECT_FALSE(ply_get_property(ply, "a", &missing));
    for (const AllTypes& expected : records) {
      AllTypes r;
      // Zeroing makes list null beforehand, so the check further down proves that a list nobody
      // asked for leaves its pointer alone.
      memset(&r, 0, sizeof(r));
      r.c = 42;
      ASSERT_TRUE(ply_get_element(ply, &r));
      EXPECT_EQ(r.f, static_cast<float>(expected.d));
      EXPECT_EQ(r.i, expected.s);
      EXPECT_EQ(r.c, 42);  // not asked for: untouched
      EXPECT_EQ(r.list, nullptr);
    }
    ply_get_element_description(ply, "skip", &count, &nprops);
    ASSERT_TRUE(ply_get_other_element(ply, "skip", count));
    ply_get_element_description(ply, "tail", &count, &nprops);
    ASSERT_TRUE(ply_get_property(ply, "tail", &kTailProp));
    int tail = 0;
    ASSERT_TRUE(ply_get_element(ply, &tail));
    EXPECT_EQ(tail, 123456789);
    ply_close(ply);
    remove(path.c_str());
  }
}

// Two lists per instance, read without allocations of the caller's: a short list before a
// long one (the kit's storage grows in the middle of the instance), empty lists, and every
// instance's lists intact until the next read.
TEST(PlyFile, TransientListsHoldEachInstanceUntilTheNextRead) {
  struct TwoLists {
    unsigned char na;
    int* a;
    int nb;
    short* b;
  };
  const PlyProperty props[] = {
      {"a", PLY_INT, PLY_INT, offsetof(TwoLists, a), 1, PLY_UCHAR, PLY_UCHAR,
       offsetof(TwoLists, na)},
      {"b", PLY_SHORT, PLY_SHORT, offsetof(TwoLists, b), 1, PLY_INT, PLY_INT,
       offsetof(TwoLists, nb)},
  };
  // The lengths are 3, 0 and 200 for a, and 300, 1 and 0 for b. The first instance therefore needs
  // 12 bytes for a and then 600 for b, and each list is empty once while the other is not. 200
  // still fits the 8-bit count of a.
  std::vector<std::vector<int>> as = {{1, -2, 3}, {}, std::vector<int>(200)};
  std::vector<std::vector<short>> bs = {std::vector<short>(300), {7}, {}};
  // Distinct values at each position, so a shifted or partly overwritten list cannot compare
  // equal. a runs from -7 to 198993 and b from 150 down to -149.
  for (int k = 0; k < 200; k++) as[2][k] = 1000 * k - 7;
  for (int k = 0; k < 300; k++) bs[0][k] = static_cast<short>(150 - k);
  for (int file_type : kFileTypes) {
    std::string path = TempPath("transient" + std::to_string(file_type) + ".ply");
    const char* names[] = {"pair"};
    float version;
    PlyFile* out = ply_open_for_writing(path.c_str(), 1, names, file_type, &version);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(ply_element_count(out, "pair", 3));
    for (const PlyProperty& p : props) ASSERT_TRUE(ply_describe_property(out, "pair", &p));
    ASSERT_TRUE(ply_header_complete(out));
    ASSERT_TRUE(ply_put_element_setup(out, "pair"));
    for (int i = 0; i < 3; i++) {
      TwoLists r = {static_cast<unsigned char>(as[i].size()), as[i].data(),
                    static_cast<int>(bs[i].size()), bs[i].data()};
      ASSERT_TRUE(ply_put_element(out, &r));
    }
    ASSERT_EQ(ply_close(out), 1);

    FILE* fp = fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    int nelems, count, nprops;
    char** elem_names;
    PlyFile* ply = ply_read(fp, &nelems, &elem_names);
    ASSERT_NE(ply, nullptr);
    ASSERT_NE(ply_get_element_description(ply, "pair", &count, &nprops), nullptr);
    for (const PlyProperty& p : props) ASSERT_TRUE(ply_get_property(ply, "pair", &p));
    for (int i = 0; i < 3; i++) {
      TwoLists r;
      // The filler makes both pointers non-null, so the null checks below prove that the reader
      // itself cleared them.
      memset(&r, 0x5a, sizeof(r));
      // The lists stay in storage owned by the PlyFile, so they are not freed here, and they have
      // to be compared before the next pass reads again and reuses that storage.
      ASSERT_TRUE(ply_get_element_transient(ply, &r)) << file_type << " instance " << i;
      ASSERT_EQ(r.na, as[i].size());
      ASSERT_EQ(r.nb, static_cast<int>(bs[i].size()));
      // An empty list arrives as a null pointer with count 0, which builds an empty vector.
      // Comparing a after b was read shows that making room for b did not disturb a.
      EXPECT_EQ(std::vector<int>(r.a, r.a + r.na), as[i]) << file_type << " instance " << i;
      EXPECT_EQ(std::vector<short>(r.b, r.b + r.nb), bs[i]) << file_type << " instance " << i;
      if (r.na == 0) {
        EXPECT_EQ(r.a, nullptr);
      }
      if (r.nb == 0) {
        EXPECT_EQ(r.b, nullptr);
      }
    }
    EXPECT_EQ(ply_close(ply), 1);
    remove(path.c_str());
  }
}

// The three fixtures hold the same mesh: double x, an unused uchar, a quad, a
// triangle, a two-corner face, an unused float list between material and segment
// ids, and an edge element after the faces.
TEST(R3MeshPly, FixtureReadsToSameMeshInEveryEncoding) {
  // The quad is split as a fan from its first corner, giving 0 1 2 and 0 2 3, and both halves
  // inherit its material 7 and segment 3. The two-corner face adds nothing, so the reader returns
  // 3.
  const std::vector<Corners> expected = {{{0, 1, 2}, 7, 3}, {{0, 2, 3}, 7, 3}, {{1, 0, 4}, 2, 0}};
  const double positions[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}};
  for (const char* name : {"ply_mixed_ascii.ply", "ply_mixed_be.ply", "ply_mixed_le.ply"}) {
    R3Mesh mesh;
    std::string messages;
    EXPECT_EQ(ReadPly(&mesh, DataPath(std::string("mesh/") + name), &messages), 3)
        << name << messages;
    ASSERT_EQ(mesh.NVertices(), 5) << name;
    for (int i = 0; i < 5; i++) {
      const R3Point& p = mesh.VertexPosition(mesh.Vertex(i));
      EXPECT_EQ(p.X(), positions[i][0]) << name;
      EXPECT_EQ(p.Y(), positions[i][1]) << name;
      EXPECT_EQ(p.Z(), positions[i][2]) << name;
      EXPECT_FALSE(mesh.Vertex(i)->flags & R3_MESH_VERTEX_NORMAL_FLAG) << name;
    }
    ExpectFaces(mesh, expected, name);
    // The quad has 4 sides and 1 diagonal. The triangle 1 0 4 shares the side between 0 and 1 and
    // adds 2 more, which makes 7. Duplicated shared edges would raise the number.
    EXPECT_EQ(mesh.NEdges(), 7) << name;
  }
}

TEST(R3MeshPly, NormalsAreStoredUnchangedAndMissingIdsDefault) {
  R3Mesh mesh;
  std::string messages;
  ASSERT_EQ(ReadPly(&mesh, DataPath("mesh/ply_normals_le.ply"), &messages), 1) << messages;
  // The first two normals have lengths 2 and 0.5, so a reader that normalized them would fail
  // here.
  const double normals[3][3] = {{0, 0, 2}, {0, 0.5, 0}, {1, 0, 0}};
  for (int i = 0; i < 3; i++) {
    R3MeshVertex* v = mesh.Vertex(i);
    EXPECT_TRUE(v->flags & R3_MESH_VERTEX_NORMAL_FLAG);
    EXPECT_EQ(mesh.VertexNormal(v).X(), normals[i][0]);
    EXPECT_EQ(mesh.VertexNormal(v).Y(), normals[i][1]);
    EXPECT_EQ(mesh.VertexNormal(v).Z(), normals[i][2]);
  }
  // A face without material and segment properties gets material -1 and segment 0.
  ExpectFaces(mesh, {{{0, 1, 2}, -1, 0}}, "normals");
}

// A mesh with ids that survive a file: two faces sharing an edge, odd coordinates.
void BuildMesh(R3Mesh* mesh) {
  R3MeshVertex* v[4];
  // 1e-3 is the one coordinate that a float cannot hold exactly. It forces the writer to choose
  // doubles, and it is where rounding shows when a file holds floats.
  const double p[4][3] = {{0.125, -2, 3.5}, {1e-3, 4.25, -7}, {123456, 0.5, 1}, {-1, -1, -1}};
  for (int i = 0; i < 4; i++) v[i] = mesh->CreateVertex(R3Point(p[i][0], p[i][1], p[i][2]));
  R3MeshFace* f0 = mesh->CreateFace(v[0], v[1], v[2]);
  // Shares the edge between vertices 1 and 2 with f0 but runs along it the other way, so the two
  // faces are consistently oriented.
  R3MeshFace* f1 = mesh->CreateFace(v[2], v[1], v[3]);
  ASSERT_NE(f0, nullptr);
  ASSERT_NE(f1, nullptr);
  mesh->SetFaceMaterial(f0, 4);
  mesh->SetFaceSegment(f0, 11);
  // -1 and 0 are also what a reader assigns when the properties are absent. f0 carries 4 and 11,
  // so ids lost on the way would show there.
  mesh->SetFaceMaterial(f1, -1);
  mesh->SetFaceSegment(f1, 0);
}

// b's positions are a's, or a's rounded to float when the file held floats.
void ExpectSameMesh(const R3Mesh& a, const R3Mesh& b, const std::string& what,
                    bool as_floats = true) {
  // Fatal because the loop uses a's vertex count to index b.
  ASSERT_EQ(a.NVertices(), b.NVertices()) << what;
  for (int i = 0; i < a.NVertices(); i++) {
    const R3Point& p = a.VertexPosition(a.Vertex(i));
    const R3Point& q = b.VertexPosition(b.Vertex(i));
    // In float mode the original is rounded to float and widened again before the exact
    // comparison: 1e-3 in a must come back as static_cast<float>(1e-3) in b, not as the double.
    for (int d = 0; d < 3; d++)
      EXPECT_EQ(q[d], as_floats ? static_cast<float>(p[d]) : p[d]) << what << " vertex " << i;
  }
  ExpectFaces(b, FaceList(a), what);
}

// The counts 4 and 2 are those of BuildMesh, so a change to that mesh has to be repeated here.
std::string WrittenHeader(const char* type) {
  return std::string("ply\nformat ascii 1.0\nelement vertex 4\nproperty ") + type +
         " x\nproperty " + type + " y\nproperty " + type +
         " z\nelement face 2\nproperty list uchar int vertex_indices\n"
         "property int material_id\nproperty int segment_id\nend_header\n";
}

TEST(R3MeshPly, WrittenFileHasTheHeaderAndReadsBack) {
  R3Mesh mesh;
  BuildMesh(&mesh);
  std::string path = TempPath("written.ply");
  // On success the writer returns the number of faces written.
  ASSERT_EQ(mesh.WritePlyFile(path.c_str()), 2);
  std::string text = ReadBytes(path);
  // 0.001 is no float: the coordinates are written as doubles.
  const std::string header_text = WrittenHeader("double");
  const char* header = header_text.c_str();
  ASSERT_EQ(text.compare(0, strlen(header), header), 0) << text;
  // The newlines on both sides pin whole lines. This one is vertex 1, and the next holds the
  // corner count 3, the corners 0 1 2, material 4 and segment 11.
  EXPECT_NE(text.find("\n0.001 4.25 -7\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n3 0 1 2 4 11\n"), std::string::npos) << text;
  R3Mesh copy;
  std::string messages;
  ASSERT_EQ(ReadPly(&copy, path, &messages), 2) << messages;
  ExpectSameMesh(mesh, copy, "ascii", false);
  remove(path.c_str());

  // Coordinates that are floats keep float properties, and read back as they were.
  R3Mesh floats;
  BuildMesh(&floats);
  // Replaces 1e-3, the only coordinate that needed a double. 0.1f was rounded to float before it
  // was widened, so it fits a float property exactly.
  floats.SetVertexPosition(floats.Vertex(1), R3Point(0.1f, 4.25, -7));
  ASSERT_EQ(floats.WritePlyFile(path.c_str()), 2);
  text = ReadBytes(path);
  EXPECT_EQ(text.compare(0, WrittenHeader("float").size(), WrittenHeader("float")), 0) << text;
  R3Mesh float_copy;
  ASSERT_EQ(ReadPly(&float_copy, path, &messages), 2) << messages;
  // Exact comparison even though the file holds floats: with these coordinates nothing may be
  // lost.
  ExpectSameMesh(floats, float_copy, "float ascii", false);
  remove(path.c_str());

  // A name without the extension gets it appended.
  std::string bare = TempPath("bare");
  ASSERT_EQ(mesh.WritePlyFile(bare.c_str()), 2);
  EXPECT_EQ(ReadBytes(bare + ".ply").compare(0, strlen(header), header), 0);
  // Nothing may appear under the bare name itself, only under the name with the extension added.
  EXPECT_TRUE(ReadBytes(bare).empty());
  remove((bare + ".ply").c_str());

  // The extension in another letter case is the extension all the same.
  for (const char* extension : {".PLY", ".Ply", ".plY"}) {
    std::string named = TempPath(std::string("written") + extension);
    ASSERT_EQ(mesh.WritePlyFile(named.c_str()), 2) << extension;
    EXPECT_EQ(ReadBytes(named).compare(0, strlen(header), header), 0) << extension;
    EXPECT_TRUE(ReadBytes(named + ".ply").empty()) << extension;
    remove(named.c_str());
  }
}

// The mesh writer only writes ASCII; binary files of the same mesh come from the
// file component directly, so the reader meets both byte orders.
struct VertexOut {
  float x, y, z;
};
// n is the count for verts. It is one byte wide to match the PLY_UCHAR count in the property
// table.
struct FaceOut {
  unsigned char n;
  int* verts;
  int material, segment;
};

// Narrows the positions to float, so a mesh read from this file has to be compared with as_floats
// left true. The header counts come from the mesh, and the two loops put exactly that many
// records.
void WriteBinaryMesh(const R3Mesh& mesh, const std::string& path, int file_type) {
  const PlyProperty vprops[] = {{"x", PLY_FLOAT, PLY_FLOAT, offsetof(VertexOut, x), 0, 0, 0, 0},
                                {"y", PLY_FLOAT, PLY_FLOAT, offsetof(VertexOut, y), 0, 0, 0, 0},
                                {"z", PLY_FLOAT, PLY_FLOAT, offsetof(VertexOut, z), 0, 0, 0, 0}};
  const PlyProperty fprops[] = {
      {"vertex_indices", PLY_INT, PLY_INT, offsetof(FaceOut, verts), 1, PLY_UCHAR, PLY_UCHAR,
       offsetof(FaceOut, n)},
      {"material_id", PLY_INT, PLY_INT, offsetof(FaceOut, material), 0, 0, 0, 0},
      {"segment_id", PLY_INT, PLY_INT, offsetof(FaceOut, segment), 0, 0, 0, 0}};
  const char* names[] = {"vertex", "face"};
  float version;
  PlyFile* ply = ply_open_for_writing(path.c_str(), 2, names, file_type, &version);
  ASSERT_NE(ply, nullptr);
  ply_element_count(ply, "vertex", mesh.NVertices());
  for (const PlyProperty& p : vprops) ply_describe_property(ply, "vertex", &p);
  ply_element_count(ply, "face", mesh.NFaces());
  for (const PlyProperty& p : fprops) ply_describe_property(ply, "face", &p);
  ASSERT_TRUE(ply_header_complete(ply));
  ply_put_element_setup(ply, "vertex");
  for (int i = 0; i < mesh.NVertices(); i++) {
    const R3Point& p = mesh.VertexPosition(mesh.Vertex(i));
    VertexOut v = {static_cast<float>(p.X()), static_cast<float>(p.Y()), static_cast<float>(p.Z())};
    ASSERT_TRUE(ply_put_element(ply, &v));
  }
  ply_put_element_setup(ply, "face");
  for (int i = 0; i < mesh.NFaces(); i++) {
    R3MeshFace* f = mesh.Face(i);
    // The array lives for one pass of the loop, so it serves only the ply_put_element call below.
    int corners[3] = {f->vertex[0]->id, f->vertex[1]->id, f->vertex[2]->id};
    FaceOut out = {3, corners, mesh.FaceMaterial(f), mesh.FaceSegment(f)};
    ASSERT_TRUE(ply_put_element(ply, &out));
  }
  ASSERT_EQ(ply_close(ply), 1);
}

// A written file far larger than the reader's buffer, so that numbers straddle its refills,
// reads back to the same faces.
TEST(R3MeshPly, LargeTextFileReadsBackFaceForFace) {
  R3Mesh mesh;
  const int n = 12000;  // a strip of 2n triangles
  // One more pair of vertices than there are cells: 12001 pairs make 24002 vertices. Multiples of
  // 0.5 and small whole numbers are exact in float and double, so the positions can be compared
  // exactly.
  for (int i = 0; i <= n; i++) {
    mesh.CreateVertex(R3Point(i * 0.5, 0, i % 7));
    mesh.CreateVertex(R3Point(i * 0.5, 1, -(i % 5)));
  }
  for (int i = 0; i < n; i++) {
    // Each cell is split along the diagonal from 2i to 2i + 3. For i = 0 the triangles are 0 2 3
    // and 0 3 1.
    R3MeshFace* f =
        mesh.CreateFace(mesh.Vertex(2 * i), mesh.Vertex(2 * i + 2), mesh.Vertex(2 * i + 3));
    // Gives the first triangle of each cell a material from -150 to 149, so the lines differ in
    // length and sign. The second triangle keeps the mesh's defaults.
    mesh.SetFaceMaterial(f, i % 300 - 150);
    mesh.CreateFace(mesh.Vertex(2 * i), mesh.Vertex(2 * i + 3), mesh.Vertex(2 * i + 1));
  }
  std::string path = TempPath("strip.ply");
  ASSERT_EQ(mesh.WriteFile(path.c_str()), 2 * n);
  R3Mesh copy;
  std::string messages;
  ASSERT_EQ(ReadPly(&copy, path, &messages), 2 * n) << messages;
  ExpectFaces(copy, FaceList(mesh), "strip");
  // A sample of 25 vertices. The step is odd, so it alternates between the two sides of the strip.
  for (int i = 0; i < mesh.NVertices(); i += 997)
    EXPECT_EQ(copy.VertexPosition(copy.Vertex(i)), mesh.VertexPosition(mesh.Vertex(i))) << i;
  remove(path.c_str());
}

TEST(R3MeshPly, BinaryFilesOfBothByteOrdersReadBack) {
  R3Mesh mesh;
  BuildMesh(&mesh);
  for (int file_type : {PLY_BINARY_BE, PLY_BINARY_LE}) {
    std::string path = TempPath("binary" + std::to_string(file_type) + ".ply");
    WriteBinaryMesh(mesh, path, file_type);
    std::string bytes = ReadBytes(path);
    EXPECT_NE(bytes.find(file_type == PLY_BINARY_BE ? "format binary_big_endian 1.0\n"
                                                    : "format binary_little_endian 1.0\n"),
              std::string::npos);
    R3Mesh copy;
    std::string messages;
    ASSERT_EQ(ReadPly(&copy, path, &messages), 2) << messages;
    // Compares in float mode because the file holds floats: the 1e-3 of BuildMesh comes back
    // rounded.
    ExpectSameMesh(mesh, copy, "binary " + std::to_string(file_type));
    remove(path.c_str());
  }
}

TEST(R3MeshPly, WriteFailuresAreFailures) {
  R3Mesh mesh;
  BuildMesh(&mesh);
  std::string missing_dir = TempPath("no_such_dir") + "/mesh.ply";
  // WritePlyFile returns -1 when the file cannot be opened and 0 when writing it fails, as in the
  // second half of this test. WriteFile returns 0 for both.
  EXPECT_EQ(mesh.WritePlyFile(missing_dir.c_str()), -1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(mesh.WriteFile(missing_dir.c_str()), 0);
  testing::internal::GetCapturedStderr();

  // A full disk: every byte written to /dev/full fails when it is flushed.
  std::string full = TempPath("full.ply");
  // The link supplies a name that ends in .ply. Given /dev/full itself, the writer would append
  // the extension and open a different path.
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(mesh.WritePlyFile(full.c_str()), 0);
  EXPECT_EQ(mesh.WriteFile(full.c_str()), 0);
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("Unable to write file " + full), std::string::npos) << messages;
  // Removes the link, not the device it points to.
  remove(full.c_str());
}

std::string AsciiHeader(const std::string& elements) {
  return "ply\nformat ascii 1.0\n" + elements + "end_header\n";
}

// These pieces fix the counts at 3 vertices and 1 face, so data appended after them must hold nine
// coordinates and one corner list.
const char* kXyz = "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n";
const char* kFace = "element face 1\nproperty list uchar int vertex_indices\n";

// Builds the triangle 0 1 2 with the byte order claimed by the header chosen separately from that
// of the data, so that mislabelled files can be made. After the header come 36 bytes of floats, a
// count of 1 or 4 bytes and 12 bytes of indices. Tests that patch or cut the result count back
// from its end and depend on this layout.
std::string BinaryTriangleFile(bool header_big, bool data_big, const char* count_type) {
  std::string s = std::string("ply\nformat ") +
                  (header_big ? "binary_big_endian" : "binary_little_endian") + " 1.0\n" + kXyz +
                  "element face 1\nproperty list " + count_type +
                  " int vertex_indices\nend_header\n";
  const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  for (float v : p) s += Pack(v, data_big);
  if (!strcmp(count_type, "uchar"))
    s += '\3';
  else
    s += Pack<int32_t>(3, data_big);
  for (int32_t k = 0; k < 3; k++) s += Pack(k, data_big);
  return s;
}

// Corner lists with uchar or int counts, in both byte orders; the count is held
// in 8 bits, so an ASCII count of 259 uses the first three corners.
TEST(R3MeshPly, CornerCountsOfEitherTypeRead) {
  std::string wrapped =
      AsciiHeader(std::string(kXyz) + "element face 1\nproperty list int int vertex_indices\n") +
      "0 0 0\n1 0 0\n0 1 0\n259 0 1 2";
  // Adds 256 zeros to the corners 0 1 2 so that the line really holds 259 entries. 259 mod 256 is
  // 3, hence one triangle.
  for (int k = 3; k < 259; k++) wrapped += " 0";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"big-endian, uchar count", BinaryTriangleFile(true, true, "uchar")},
      {"big-endian, int count", BinaryTriangleFile(true, true, "int")},
      {"little-endian, uchar count", BinaryTriangleFile(false, false, "uchar")},
      {"little-endian, int count", BinaryTriangleFile(false, false, "int")},
      {"ascii count beyond 8 bits", wrapped + "\n"},
      {"ascii integers signed and padded",
       AsciiHeader(std::string(kXyz) + kFace) + "0 0 0\n1 0 0\n0 1 0\n+3 -0 +001 0002\n"},
      {"ascii number as long as a token may be", AsciiHeader(std::string(kXyz) + kFace) +
                                                     "0 0 0\n" + std::string(254, '0') +
                                                     "1 0 0\n0 1 0\n3 0 1 2\n"},
      {"ascii integers of more digits than a quick read takes",
       AsciiHeader(std::string(kXyz) + kFace) +
           "0 0 0\n1 0 0\n0 1 0\n0000000000000000003 0 +0000000000000000001 2\n"},
  };
  for (const auto& c : cases) {
    std::string path = TempPath("counts.ply");
    WriteBytes(path, c.bytes);
    R3Mesh mesh;
    std::string messages;
    EXPECT_EQ(ReadPly(&mesh, path, &messages), 1) << c.what << messages;
    ExpectFaces(mesh, {{{0, 1, 2}, -1, 0}}, c.what);
    // Vertex 1 is the one written with 254 zeros before its 1 in one of the cases. That makes a
    // token of 255 characters, which must still read as 1.
    EXPECT_EQ(mesh.VertexPosition(mesh.Vertex(1)).X(), 1.0) << c.what;
    remove(path.c_str());
  }
}

// message is a fragment that must occur somewhere in the captured stderr, not the whole output.
struct HostileCase {
  const char* what;
  std::string bytes;
  const char* message;
};

TEST(R3MeshPly, HostileFilesFailCleanly) {
  const std::string vertices = "0 0 0\n1 0 0\n0 1 0\n";
  std::string huge_list = BinaryTriangleFile(false, false, "int");
  // With an int count the file ends in 4 bytes of count and 12 of indices, so the count starts 16
  // bytes before the end. The same offset serves the negative count below.
  huge_list.replace(huge_list.size() - 16, 4, Pack<int32_t>(INT_MAX, false));
  std::string negative_list = BinaryTriangleFile(false, false, "int");
  negative_list.replace(negative_list.size() - 16, 4, Pack<int32_t>(-1, false));
  std::string short_list = BinaryTriangleFile(false, false, "uchar");
  // Drops the last index while the count still says 3.
  short_list.resize(short_list.size() - 4);
  std::string cut_vertices = BinaryTriangleFile(true, true, "uchar");
  // 13 bytes are the uchar count and the three indices. Cutting 6 more leaves 30 of the 36
  // coordinate bytes, so the third vertex is only half there.
  cut_vertices.resize(cut_vertices.size() - 13 - 6);
  std::string huge_double =
      "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty double x\n"
      "property double y\nproperty double z\nend_header\n" +
      Pack(HUGE_VAL, false) + Pack(0.0, false) + Pack(0.0, false);
  // The message shows how far reading got: a bad header, or a binary vertex block shorter than
  // announced, fails the file as a whole, while later faults name the vertex, face or element.
  // 16777216 is 0x01000000, which is the index 1 stored as 01 00 00 00 and read big-endian. The
  // one-byte count and the index 0 before it read the same either way, so the second corner is the
  // first to go wrong.
  const HostileCase cases[] = {
      {"not a ply file", "plx\nformat ascii 1.0\nend_header\n", "Unable to read ply file"},
      {"no end of header", "ply\nformat ascii 1.0\n" + std::string(kXyz),
       "Unable to read ply file"},
      {"unknown type", AsciiHeader("element vertex 1\nproperty quad x\n") + "0\n",
       "Unable to read ply file"},
      {"count is no number", AsciiHeader("element vertex many\nproperty float x\n") + "0\n",
       "Unable to read ply file"},
      {"negative count", AsciiHeader("element vertex -3\nproperty float x\n") + "0\n",
       "Unable to read ply file"},
      {"element without properties", AsciiHeader("element vertex 2000000000\n"),
       "Unable to read ply file"},
      {"vertex count beyond the file",
       AsciiHeader("element vertex 2000000000\nproperty float x\nproperty float y\n"
                   "property float z\n") +
           vertices,
       "Unable to read ply file"},
      {"binary vertices cut short", cut_vertices, "Unable to read ply file"},
      {"list count beyond the file", huge_list, "Unable to read face 0"},
      {"negative list count", negative_list, "Unable to read face 0"},
      {"list cut short", short_list, "Unable to read face 0"},
      {"little-endian data labelled big-endian, int count",
       [] {
         // The count 3 is stored as 03 00 00 00 and read big-endian as 50331648, far more corners
         // than the file has bytes, so the read stops at the list and not at an index.
         std::string s = BinaryTriangleFile(true, false, "int");
         return s;
       }(),
       "Unable to read face 0"},
      {"little-endian data labelled big-endian, uchar count",
       BinaryTriangleFile(true, false, "uchar"), "Bad vertex index 16777216 in face 0"},
      {"ascii vertices cut short",
       AsciiHeader(std::string(kXyz) + kFace) +
           "0.0000000 0.0000000 0.0000000\n1.0000000 0.0000000\n",
       "Unable to read vertex 1"},
      {"ascii token that is no number",
       AsciiHeader(std::string(kXyz) + kFace) + "0 0 0\n1 0 zero\n0 1 0\n3 0 1 2\n",
       "Unable to read vertex 1"},
      {"ascii token longer than any number",
       AsciiHeader(std::string(kXyz) + kFace) + std::string(300, '1') +
           " 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       "Unable to read vertex 0"},
      {"ascii number one longer than a token may be",
       AsciiHeader(std::string(kXyz) + kFace) + "0 0 0\n" + std::string(255, '0') +
           "1 0 0\n0 1 0\n3 0 1 2\n",
       "Unable to read vertex 1"},
      {"nan coordinate",
       AsciiHeader(std::string(kXyz) + kFace) + "0 0 0\nnan 0 0\n0 1 0\n3 0 1 2\n",
       "Bad coordinates for vertex 1"},
      {"infinite double", huge_double, "Bad coordinates for vertex 0"},
      {"float property beyond float range",
       AsciiHeader(std::string(kXyz) + kFace) + "1e300 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       "Bad coordinates for vertex 0"},
      {"index beyond the vertices", AsciiHeader(std::string(kXyz) + kFace) + vertices + "3 0 1 7\n",
       "Bad vertex index 7 in face 0"},
      {"negative index", AsciiHeader(std::string(kXyz) + kFace) + vertices + "3 0 -1 2\n",
       "Bad vertex index -1 in face 0"},
      {"nan index",
       AsciiHeader(std::string(kXyz) +
                   "element face 1\nproperty list uchar float vertex_indices\n") +
           vertices + "3 0 nan 2\n",
       "Unable to read face 0"},
      {"faces before vertices", AsciiHeader(std::string(kFace) + kXyz) + "3 0 1 2\n" + vertices,
       "Bad vertex index 0 in face 0"},
      {"extra element cut short",
       AsciiHeader(std::string(kXyz) + kFace + "element edge 4\nproperty int a\n") + vertices +
           "3 0 1 2\n1\n2\n3 ",
       "Unable to read element edge"},
  };
  for (const HostileCase& c : cases) {
    std::string path = TempPath("hostile.ply");
    WriteBytes(path, c.bytes);
    R3Mesh mesh;
    std::string messages;
    // The result must be 0 even when vertices or faces were read before the fault, as with the
    // extra element cut short.
    EXPECT_EQ(ReadPly(&mesh, path, &messages), 0) << c.what;
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.what << ": " << messages;
    remove(path.c_str());
  }
}

// Resident bytes of this process now.
long long ResidentBytes() {
  // The first two numbers in statm are the total and resident sizes in pages, hence the
  // multiplication by the page size. On failure the result is negative, which the caller's check
  // for a positive starting value rejects.
  long long size = 0, resident = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (!statm) return -1;
  if (fscanf(statm, "%lld %lld", &size, &resident) != 2) resident = -1;
  fclose(statm);
  return resident * sysconf(_SC_PAGESIZE);
}

// A million faces of no corners take a byte each: the room the reader makes ahead for the
// announced faces is bounded by the file's size, not by its count.
TEST(R3MeshPly, RoomMadeAheadIsBoundedByTheFileSize) {
  const int nfaces = 1000000;
  std::string bytes = std::string("ply\nformat binary_little_endian 1.0\n") + kXyz +
                      "element face " + std::to_string(nfaces) +
                      "\nproperty list uchar int vertex_indices\nend_header\n";
  const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  for (float v : p) bytes += Pack(v, false);
  // Each zero byte is the uchar count of one empty face, so a million faces take a million bytes
  // and the announced count is truthful.
  bytes += std::string(nfaces, '\0');
  std::string path = TempPath("empty_faces.ply");
  WriteBytes(path, bytes);
  // Measured after the file's contents were built and written, so that string is not charged to
  // the reader. The limit below is 48 MiB, well above the file's size of about 1 MB and well under
  // what room for all the faces would take.
  const long long before = ResidentBytes();
  ASSERT_GT(before, 0);
  R3Mesh mesh;
  std::string messages;
  ReadPly(&mesh, path, &messages);
  EXPECT_EQ(mesh.NFaces(), 0);
  // Room for every announced face and its edges would be over 100 MB.
  EXPECT_LT(ResidentBytes() - before, 48ll << 20);
  remove(path.c_str());
}

// One mesh serves both reads. The failed open must add nothing to it, or the vertex count at the
// end would not be 3.
TEST(R3MeshPly, MissingFileAndFacelessFileFail) {
  R3Mesh mesh;
  std::string messages;
  std::string path = TempPath("absent.ply");
  EXPECT_EQ(ReadPly(&mesh, path, &messages), 0);
  EXPECT_NE(messages.find("Unable to open file: " + path), std::string::npos) << messages;

  // Faces whose corner list has another name have no corners.
  WriteBytes(path, AsciiHeader(std::string(kXyz) +
                               "element face 1\nproperty list uchar int corner_list\n") +
                       "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
  EXPECT_EQ(ReadPly(&mesh, path, &messages), 0) << messages;
  // The vertices stay in the mesh although the read returned 0 for want of faces.
  EXPECT_EQ(mesh.NVertices(), 3);
  remove(path.c_str());
}

// Double coordinates keep every bit, in both byte orders and in ASCII.
TEST(R3MeshPly, DoubleCoordinatesReadExactly) {
  // Values that a detour through float would spoil: near 4000000 floats are 0.25 apart, so
  // 4000000.456 would change, and 1e-300 and -1e300 lie outside float's range. -0.0 differs from
  // 0.0 only in its sign bit.
  const double xyz[3][3] = {
      {4000000.456, 5000000.789, 0.1}, {1e-300, -1e300, 3}, {4000001.25, 5000000.5, -0.0}};
  const char* header =
      "element vertex 3\nproperty double x\nproperty double y\nproperty double z\n"
      "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
  for (const char* format : {"binary_little_endian", "binary_big_endian", "ascii"}) {
    const bool big = !strcmp(format, "binary_big_endian");
    std::string bytes = std::string("ply\nformat ") + format + " 1.0\n" + header;
    for (const auto& p : xyz) {
      for (double v : p) {
        char text[32];
        // 17 significant digits are enough to restore any double exactly. The longest such text is
        // 24 characters, which with the space and the terminator fits the 32 bytes.
        snprintf(text, sizeof(text), "%.17g ", v);
        bytes += strcmp(format, "ascii") ? Pack(v, big) : std::string(text);
      }
      if (!strcmp(format, "ascii")) bytes += "\n";
    }
    int corners[3] = {0, 1, 2};
    if (strcmp(format, "ascii")) {
      bytes += Pack(static_cast<unsigned char>(3), big);
      for (int c : corners) bytes += Pack(c, big);
    } else {
      bytes += "3 0 1 2\n";
    }
    std::string path = TempPath("doubles.ply");
    WriteBytes(path, bytes);
    R3Mesh mesh;
    std::string messages;
    ASSERT_EQ(ReadPly(&mesh, path, &messages), 1) << format << messages;
    for (int i = 0; i < 3; i++) {
      const R3Point& p = mesh.VertexPosition(mesh.Vertex(i));
      for (int d = 0; d < 3; d++) {
        const double got = p[d];
        // Compares the bytes because == would accept 0.0 for -0.0.
        EXPECT_EQ(memcmp(&got, &xyz[i][d], sizeof(double)), 0) << format << " " << got;
      }
    }
    remove(path.c_str());
  }
}

// Many exporters name the corner list vertex_index; with both names, vertex_indices wins.
TEST(R3MeshPly, CornerListNamedVertexIndex) {
  // Where both lists are present, the vertex_index list names corner 3 although the vertices end
  // at 2, and the vertex_indices list holds 0 2 1. Choosing the wrong list therefore cannot pass.
  // Both header orders are tried, so the choice must go by name and not by position.
  const struct {
    const char* properties;
    const char* face;
    Corners corners;
  } cases[] = {
      {"property list uchar int vertex_index\n", "3 0 1 2\n", {{0, 1, 2}, -1, 0}},
      {"property list uchar int vertex_index\nproperty list uchar int vertex_indices\n",
       "3 0 1 3 3 0 2 1\n",
       {{0, 2, 1}, -1, 0}},
      {"property list uchar int vertex_indices\nproperty list uchar int vertex_index\n",
       "3 0 2 1 3 0 1 3\n",
       {{0, 2, 1}, -1, 0}},
  };
  for (const auto& c : cases) {
    std::string path = TempPath("vertex_index.ply");
    WriteBytes(path, AsciiHeader(std::string(kXyz) + "element face 1\n" + c.properties) +
                         "0 0 0\n1 0 0\n0 1 0\n" + c.face);
    R3Mesh mesh;
    std::string messages;
    ASSERT_EQ(ReadPly(&mesh, path, &messages), 1) << c.properties << messages;
    ExpectFaces(mesh, {c.corners}, c.properties);
    remove(path.c_str());
  }
}

// A face of fewer than three corners makes nothing, whatever its corners name.
TEST(R3MeshPly, ShortFacesAreSkippedWithoutLookingUpTheirCorners) {
  // The short faces name corners that do not exist, such as 9, -4 and 99. In the first case only
  // the full triangle between them counts, and in the second nothing is left and the result is 0.
  const struct {
    const char* faces;
    int nfaces;
  } cases[] = {
      {"2 0 9\n3 0 1 2\n1 -4\n", 1},
      {"2 7 -1\n0\n1 99\n", 0},
  };
  for (const auto& c : cases) {
    std::string path = TempPath("short.ply");
    WriteBytes(path, AsciiHeader(std::string(kXyz) +
                                 "element face 3\nproperty list uchar int vertex_indices\n") +
                         "0 0 0\n1 0 0\n0 1 0\n" + c.faces);
    R3Mesh mesh;
    std::string messages;
    EXPECT_EQ(ReadPly(&mesh, path, &messages), c.nfaces) << c.faces;
    // Needed because a result of 0 alone does not tell a file without usable faces from one
    // rejected for a bad index.
    EXPECT_EQ(messages.find("Bad vertex index"), std::string::npos) << c.faces << messages;
    EXPECT_EQ(mesh.NFaces(), c.nfaces) << c.faces;
    remove(path.c_str());
  }
}

// Exporters write free text into headers without a comment keyword; such lines are skipped.
TEST(R3MeshPly, HeaderLinesWithoutAKeywordAreSkipped) {
  std::string path = TempPath("free_text.ply");
  // The stray line stands between the format line and the first element. Losing the elements after
  // it would cost the vertices or the face checked below.
  WriteBytes(path, "ply\nformat ascii 1.0\nCreated by an exporter, source file: \n" +
                       std::string(kXyz) +
                       "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                       "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
  R3Mesh mesh;
  std::string messages;
  EXPECT_EQ(ReadPly(&mesh, path, &messages), 1) << messages;
  ExpectFaces(mesh, {{{0, 1, 2}, -1, 0}}, "free text");
  remove(path.c_str());
}

}  // namespace
