// A mesh too large for the address space the process may have: the run fails with
// "Unable to allocate ..." and status 255. It once took a face that could not be stored
// for a refused one, dropped it, and computed descriptors of what was left, exit 0.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "run_tool.h"

#if defined(__SANITIZE_ADDRESS__)
#define SIGMESH_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SIGMESH_UNDER_ASAN 1
#endif
#endif

namespace {

struct CappedRun {
  int status = -1;
  std::string out, err;
};

// Runs sigmesh from a shell whose address-space limit (ulimit -v, in KiB) it inherits.
CappedRun RunCapped(long kib, const std::vector<std::string>& args, const ScratchDir& dir) {
  std::string out = dir.Path("run.out"), err = dir.Path("run.err");
  std::string command = "ulimit -v " + std::to_string(kib) + " && exec '" SIGMESH_BINARY "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " >'" + out + "' 2>'" + err + "'";
  CappedRun run;
  int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadBytes(out);
  run.err = ReadBytes(err);
  return run;
}

// A flat grid of n x n vertices in the plane z = 0, two triangles per cell.
void WriteGridOff(const std::string& path, int n) {
  FILE* fp = fopen(path.c_str(), "w");
  ASSERT_NE(fp, nullptr);
  fprintf(fp, "OFF\n%d %d 0\n", n * n, 2 * (n - 1) * (n - 1));
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) fprintf(fp, "%d %d 0\n", i, j);
  for (int j = 0; j + 1 < n; j++) {
    for (int i = 0; i + 1 < n; i++) {
      int a = j * n + i;
      fprintf(fp, "3 %d %d %d\n3 %d %d %d\n", a, a + 1, a + n + 1, a, a + n + 1, a + n);
    }
  }
  ASSERT_EQ(fclose(fp), 0);
}

// The same grid as binary little-endian PLY, each cell one quadrilateral.
void WriteGridPly(const std::string& path, int n) {
  FILE* fp = fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  fprintf(fp,
          "ply\nformat binary_little_endian 1.0\nelement vertex %d\nproperty float x\n"
          "property float y\nproperty float z\nelement face %d\n"
          "property list uchar int vertex_indices\nend_header\n",
          n * n, (n - 1) * (n - 1));
  std::vector<unsigned char> bytes;
  auto put = [&bytes](const void* p, size_t size) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), b, b + size);
  };
  for (int j = 0; j < n; j++) {
    for (int i = 0; i < n; i++) {
      float xyz[3] = {static_cast<float>(i), static_cast<float>(j), 0};
      put(xyz, sizeof(xyz));
    }
  }
  for (int j = 0; j + 1 < n; j++) {
    for (int i = 0; i + 1 < n; i++) {
      unsigned char corners = 4;
      int32_t a = j * n + i, quad[4] = {a, a + 1, a + n + 1, a + n};
      put(&corners, 1);
      put(quad, sizeof(quad));
    }
  }
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), fp), bytes.size());
  ASSERT_EQ(fclose(fp), 0);
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

TEST(MemoryCap, MeshBeyondTheAddressSpaceFailsWithTheMessage) {
#ifdef SIGMESH_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer reserves more address space than any cap allows";
#endif
  ScratchDir dir;
  std::string small = dir.Path("small.off");
  WriteOff(small, IcoSphere(1, 1));
  // The smallest cap, of a few, under which a small mesh runs: the rest of the run then
  // fits, and only the mesh can exhaust it.
  long cap_kib = 0;
  for (long kib : {128L << 10, 256L << 10, 512L << 10}) {
    CappedRun run = RunCapped(kib, {small, dir.Path("small.shd"), "-threads", "1"}, dir);
    if (run.status == 0) {
      cap_kib = kib;
      break;
    }
  }
  ASSERT_GT(cap_kib, 0) << "a small mesh does not run in 512 MiB";

  // A mesh takes some 400 bytes a triangle; one triangle per 200 bytes of the cap needs
  // twice the cap.
  long triangles = cap_kib * 1024 / 200;
  int n = static_cast<int>(std::sqrt(triangles / 2.0)) + 2;
  struct Case {
    const char* name;
    void (*write)(const std::string&, int);
  } cases[] = {{"grid.off", WriteGridOff}, {"grid.ply", WriteGridPly}};
  for (const Case& c : cases) {
    std::string mesh = dir.Path(c.name), shd = dir.Path(std::string(c.name) + ".shd");
    c.write(mesh, n);
    CappedRun run = RunCapped(cap_kib, {mesh, shd, "-threads", "1", "-v"}, dir);
    EXPECT_EQ(run.status, 255) << c.name << " under " << cap_kib << " KiB: " << run.err;
    EXPECT_NE(run.err.find("Unable to allocate"), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(run.out.find("Read mesh"), std::string::npos) << c.name << ": " << run.out;
    EXPECT_FALSE(Exists(shd)) << c.name;
    remove(mesh.c_str());
  }
}
