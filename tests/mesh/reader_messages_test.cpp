// Every mesh reader's failure names its real cause: the system's text only after a system
// call failed, never a stale errno ("Success", "Inappropriate ioctl for device").
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "mesh/R3Mesh.h"

namespace {

// The process id keeps test runs going on at the same time from sharing files, and the name comes
// last so that its extension survives for the reader to be picked by.
std::string ScratchPath(const std::string& name) {
  return ::testing::TempDir() + "reader_messages_" + std::to_string(getpid()) + "_" + name;
}

// Returns void because ASSERT_NE needs that; a failed open is recorded and leaves this helper
// alone, not the test that called it.
void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* fp = fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), fp);
  fclose(fp);
}

// Builds a length-prefixed string whose 4-byte length, in host byte order, counts the terminating
// NUL: "IFX" gives a length of 4, then I, F, X and NUL, 8 bytes in all.
std::string IfsString(const char* text) {
  uint32_t length = static_cast<uint32_t>(strlen(text) + 1);
  return std::string(reinterpret_cast<const char*>(&length), 4) + std::string(text, length);
}

enum Made { FILE_MADE, NOTHING_MADE, DIRECTORY_MADE };

struct MessageCase {
  const char* name;      // file name; its extension picks the reader
  std::string contents;  // of the file, when one is made
  std::string expected;  // standard error, with @ for the path
  // The default lets rows that need an ordinary file, even an empty one, leave this out.
  Made made = FILE_MADE;
};

// Puts the path in for each @, since the scratch path is known only at run time. The inserted path
// is not scanned again.
std::string Expand(const std::string& text, const std::string& path) {
  std::string result;
  for (char c : text) {
    if (c == '@')
      result += path;
    else
      result += c;
  }
  return result;
}

TEST(MeshReaderMessages, EachFailureNamesItsCause) {
  // Taken from strerror so that the expected text follows the platform's own wording for ENOENT.
  const std::string missing = std::string("TALM ERROR: ") + strerror(ENOENT) + "\n";
  // Some rows turn on a detail of their contents. In huge.off, 1e999 is well-formed but too big
  // for a double, so the complaint is an invalid value, not syntax. In bogus.cat the face uses
  // corners 2 and 3 while only corner 1 is defined. The explicit size in short.ifs keeps the NUL
  // byte, giving 2 bytes where a length takes 4. For empty.off the read still returns 0 but prints
  // nothing.
  const MessageCase cases[] = {
      {"header.off", "OFF\nx y z\n1 0 0\n",
       "TALM ERROR\nSyntax error reading header on line 2 in file @\n\n"},
      {"vertex.off", "OFF\n3 1 0\n0 0 0\n1 0\n",
       "TALM ERROR\nSyntax error with vertex coordinates "
       "on line 4 in file @\n\n"},
      {"face.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1\n",
       "TALM ERROR\nSyntax error with face on line 6 in file @\n\n"},
      {"huge.off", "OFF\n3 1 0\n1e999 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       "TALM ERROR\nInvalid vertex coordinates on line 3 in file @\n\n"},
      {"missing.off", "", "Unable to open file @\n", NOTHING_MADE},
      {"syntax.obj", "v 0 0\n", "TALM ERROR\nSyntax error on line 1 in file @\n"},
      {"missing.obj", "", missing + "Unable to open file @\n", NOTHING_MADE},
      {"vertex.ray", "#vertex 0 0 0\n",
       "TALM ERROR\nUnable to read vertex at command 1 in file @\n"},
      {"triangle.ray", "#shape_triangle 0 1\n",
       "TALM ERROR\nUnable to read triangle at command 1 in file @\n"},
      {"vertex.stl", "solid s\nvertex 1 2\n",
       "TALM ERROR\nError in vertex of STL file @ on line 2\n"},
      {"notply.ply", "plx\nformat ascii 1.0\nend_header\n",
       "TALM ERROR\nUnable to read ply file: @\n"},
      {"index.ply",
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
       "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
       "0 0 0\n1 0 0\n0 1 0\n3 0 1 99999999999999999999\n",
       "TALM ERROR\nUnable to read face 0 in ply file @\n"},
      {"syntax.cat", "%CORNERS\n1 0 0\n", "TALM ERROR\nSyntax error on line 2 in file @\n"},
      {"bogus.cat", "%CORNERS\n1 0 0 0\n%PLANES\n0 / /RIGID\n1 2 3\n",
       "TALM ERROR\nBogus vertex index on line 5 in file @\n"},
      {"magic.ifs", IfsString("IFX"), "TALM ERROR\nBad magic string in file header of @\n"},
      {"short.ifs", std::string("\x04\0", 2),
       "TALM ERROR\nUnable to read string length\nTALM ERROR\nUnable to "
       "read header of @\n"},
      {"missing.wrl", "", "Unable to open file @\n", NOTHING_MADE},
      {"dir.obj", "", "TALM ERROR\nNot a regular file: @\n", DIRECTORY_MADE},
      {"empty.off", "", ""},
  };
  for (const MessageCase& c : cases) {
    const std::string path = ScratchPath(c.name);
    // A leftover at this path would make mkdir fail, or give a NOTHING_MADE case something to
    // open.
    remove(path.c_str());
    if (c.made == DIRECTORY_MADE)
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    else if (c.made == FILE_MADE)
      WriteBytes(path, c.contents);
    R3Mesh mesh;
    testing::internal::CaptureStderr();
    // What an earlier, unrelated call may have left behind.
    errno = ENOTTY;
    EXPECT_EQ(mesh.ReadFile(path.c_str()), 0) << c.name;
    // This call also ends the capture, so it must run before the next pass starts another. EXPECT
    // lets the cleanup and the remaining cases go on after a mismatch.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), Expand(c.expected, path)) << c.name;
    if (c.made == DIRECTORY_MADE)
      rmdir(path.c_str());
    else
      remove(path.c_str());
  }
}

// The magic string is right here, so the reader gets past that check and fails on the version, the
// 4 bytes of a float after the 8-byte string.
TEST(MeshReaderMessages, IfsHeaderOfTheWrongKind) {
  const std::string path = ScratchPath("version.ifs");
  float version = 2.0f;
  WriteBytes(path, IfsString("IFS") + std::string(reinterpret_cast<const char*>(&version), 4));
  R3Mesh mesh;
  testing::internal::CaptureStderr();
  // Planted so that a message built from a stale errno would show up as extra text in the exact
  // comparison below.
  errno = ENOTTY;
  EXPECT_EQ(mesh.ReadFile(path.c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "TALM ERROR\nBad version number in file header of " + path + "\n");
  remove(path.c_str());
}

}  // namespace
