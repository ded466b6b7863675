// Paths that would block the open (a pipe without a writer), never end (devices, reached
// through a link with the format's extension) or cannot be read as a file (a directory):
// every image, 2D grid and polygon reader refuses them before opening, with a message
// naming the path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "planar/R2Grid.h"
#include "planar/R2Image.h"
#include "planar/R2Polygon.h"
#include "support/test_files.h"
#include "support/test_alarm.h"

namespace {

struct Reader {
  const char* name;
  const char* extension;
  std::function<int(const char*)> read;
};

std::vector<Reader> Readers() {
  std::vector<Reader> readers;
  for (const char* extension : {".bmp", ".ppm", ".jpg", ".jpeg", ".pfm", ".raw", ".grd"}) {
    readers.push_back({"image", extension, [](const char* path) { return R2Image().Read(path); }});
    readers.push_back({"grid", extension, [](const char* path) { return R2Grid().Read(path); }});
  }
  readers.push_back({"polygon", ".txt", [](const char* path) {
                       R2Polygon polygon;
                       return polygon.ReadTheraFile(path);
                     }});
  return readers;
}

// The paths of one extension, made afresh: a pipe, links to devices, a directory.
std::vector<std::string> HostilePaths(const std::string& extension) {
  std::vector<std::string> paths;
  const std::string pipe = TempPath("pipe" + extension);
  remove(pipe.c_str());
  EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0) << pipe;
  paths.push_back(pipe);
  for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
    const std::string link = TempPath(std::string(strrchr(device, '/') + 1) + extension);
    remove(link.c_str());
    EXPECT_EQ(symlink(device, link.c_str()), 0) << link;
    paths.push_back(link);
  }
  const std::string directory = TempPath("directory" + extension);
  rmdir(directory.c_str());
  EXPECT_EQ(mkdir(directory.c_str(), 0700), 0) << directory;
  paths.push_back(directory);
  return paths;
}

TEST(PlanarReaders, PipesDevicesAndDirectoriesAreRefusedBeforeTheOpen) {
  TestAlarm alarm;
  for (const Reader& reader : Readers()) {
    for (const std::string& path : HostilePaths(reader.extension)) {
      SCOPED_TRACE(std::string(reader.name) + " reader, " + path);
      testing::internal::CaptureStderr();
      testing::internal::CaptureStdout();
      EXPECT_EQ(reader.read(path.c_str()), 0);
      std::string messages = testing::internal::GetCapturedStdout();
      messages += testing::internal::GetCapturedStderr();
      EXPECT_NE(messages.find("Not a regular file: " + path), std::string::npos) << messages;
      if (remove(path.c_str()) != 0) rmdir(path.c_str());
    }
  }
}

}  // namespace
