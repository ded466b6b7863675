/*
 * Runs the built program in a child process whose output and error streams go to two temporary
 * files, and provides the fixtures the tests feed it. RunTool and StartTool both launch through
 * Spawn; FinishTool waits for the child, turns its wait status into one number, reads the two
 * files and deletes them. A StartedTool should therefore be finished exactly once. The other
 * functions list and create directories, read, write and generate triangle meshes, and split
 * output bytes into float records.
 */
#include "run_tool.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

namespace {

// Returns the child's pid in the parent, with the names of the capture files passed back for
// FinishTool. Failures in the child appear as exit statuses: 126 if a limit cannot be set, 127 if
// the program cannot be executed.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<ToolLimit>& limits,
            bool ignore_xfsz, std::string* out_name, std::string* err_name) {
  // mkstemp writes the final name over the X's, so the templates are writable arrays and are
  // copied out after the calls.
  char out_template[] = "/tmp/sigmesh_out_XXXXXX";
  char err_template[] = "/tmp/sigmesh_err_XXXXXX";
  int out_fd = mkstemp(out_template);
  int err_fd = mkstemp(err_template);
  *out_name = out_template;
  *err_name = err_template;
  std::vector<char*> argv;
  std::string program = SIGMESH_BINARY;
  argv.push_back(&program[0]);
  // execv takes pointers to mutable characters. They point into program and copy, which must stay
  // alive and unchanged until the exec.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    // The disposition and the limits are inherited through exec.
    if (ignore_xfsz) signal(SIGXFSZ, SIG_IGN);
    for (const ToolLimit& limit : limits) {
      // Sets the soft and the hard limit alike, so an unprivileged program cannot raise its own
      // limit again.
      struct rlimit value = {(rlim_t)limit.value, (rlim_t)limit.value};
      if (setrlimit(limit.resource, &value) != 0) _exit(126);
    }
    execv(argv[0], argv.data());
    // _exit skips exit handlers and stdio buffers inherited from the test process, which exit
    // would run and flush a second time.
    _exit(127);
  }
  // The parent closes its own descriptors, since the output is read back by name later.
  close(out_fd);
  close(err_fd);
  return pid;
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& args, const std::vector<ToolLimit>& limits) {
  StartedTool started;
  started.pid = Spawn(args, limits, false, &started.out_name, &started.err_name);
  return FinishTool(started);
}

ToolRun RunTool(const std::vector<std::string>& args, long max_file_size) {
  StartedTool started;
  std::vector<ToolLimit> limits;
  // Zero or a negative size means no limit, and SIGXFSZ then keeps its disposition.
  if (max_file_size > 0) limits.push_back({RLIMIT_FSIZE, (unsigned long long)max_file_size});
  started.pid = Spawn(args, limits, max_file_size > 0, &started.out_name, &started.err_name);
  return FinishTool(started);
}

StartedTool StartTool(const std::vector<std::string>& args) {
  StartedTool started;
  started.pid = Spawn(args, {}, false, &started.out_name, &started.err_name);
  return started;
}

ToolRun FinishTool(const StartedTool& started) {
  ToolRun run;
  int status = 0;
  // The wait comes before the reads, so the files hold what the program wrote up to its end.
  waitpid(started.pid, &status, 0);
  // An exit code is kept as it is, so 255 stays 255; a death by SIGTERM, signal 15, becomes 143.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadBytes(started.out_name);
  run.err = ReadBytes(started.err_name);
  unlink(started.out_name.c_str());
  unlink(started.err_name.c_str());
  return run;
}

// GCC announces the sanitizer with a macro, Clang through __has_feature. The second test is nested
// because a preprocessor without __has_feature could not parse it in one condition.
bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  // A directory that cannot be opened gives the same empty list as an empty one.
  if (!dir) return names;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if ((name != ".") && (name != "..")) names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order, so sorting is what lets tests compare two listings directly.
  std::sort(names.begin(), names.end());
  return names;
}

ScratchDir::ScratchDir() {
  char name[] = "/tmp/sigmesh_test_XXXXXX";
  path_ = mkdtemp(name);
}

ScratchDir::~ScratchDir() {
  std::string command = "rm -rf '" + path_ + "'";
  // A failed removal is printed but does not fail the test.
  if (std::system(command.c_str()) != 0) perror(command.c_str());
}

// Reads triangle meshes without comments in the header: each face's count is read, but exactly
// three indices are taken after it.
TestMesh ReadOff(const std::string& path) {
  std::ifstream in(path);
  std::string magic;
  int nv = 0, nf = 0, ne = 0;
  in >> magic >> nv >> nf >> ne;
  TestMesh mesh;
  mesh.xyz.resize(3 * nv);
  for (double& c : mesh.xyz) in >> c;
  for (int f = 0; f < nf; f++) {
    int n, a, b, c;
    in >> n >> a >> b >> c;
    mesh.tri.insert(mesh.tri.end(), {a, b, c});
  }
  return mesh;
}

void WriteOff(const std::string& path, const TestMesh& mesh) {
  FILE* fp = fopen(path.c_str(), "w");
  fprintf(fp, "OFF\n%zu %zu 0\n", mesh.xyz.size() / 3, mesh.tri.size() / 3);
  for (size_t i = 0; i < mesh.xyz.size(); i += 3) {
    // Seventeen significant digits bring a double back unchanged when it is read again.
    fprintf(fp, "%.17g %.17g %.17g\n", mesh.xyz[i], mesh.xyz[i + 1], mesh.xyz[i + 2]);
  }
  for (size_t i = 0; i < mesh.tri.size(); i += 3) {
    fprintf(fp, "3 %d %d %d\n", mesh.tri[i], mesh.tri[i + 1], mesh.tri[i + 2]);
  }
  fclose(fp);
}

// Starts from an icosahedron of 12 vertices and 20 faces and splits each face in four per level:
// one level gives 42 vertices and 80 faces, two give 162 and 320. Vertices move onto the sphere
// only after the last level.
TestMesh IcoSphere(double radius, int subdivisions) {
  const double t = (1.0 + std::sqrt(5.0)) / 2.0;
  TestMesh mesh;
  mesh.xyz = {-1, t,  0,  1, t, 0,  -1, -t, 0,  1, -t, 0, 0,  -1, t,  0,  1, t,
              0,  -1, -t, 0, 1, -t, t,  0,  -1, t, 0,  1, -t, 0,  -1, -t, 0, 1};
  mesh.tri = {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
              4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
              6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};
  for (int s = 0; s < subdivisions; s++) {
    std::map<std::pair<int, int>, int> midpoints;
    auto midpoint = [&](int a, int b) {
      // Ordering the two ends gives an edge the same key from both of its faces, so they share one
      // midpoint and the mesh stays closed.
      std::pair<int, int> key(std::min(a, b), std::max(a, b));
      auto found = midpoints.find(key);
      if (found != midpoints.end()) return found->second;
      int index = (int)mesh.xyz.size() / 3;
      for (int k = 0; k < 3; k++)
        mesh.xyz.push_back((mesh.xyz[3 * a + k] + mesh.xyz[3 * b + k]) / 2);
      midpoints[key] = index;
      return index;
    };
    std::vector<int> faces;
    for (size_t f = 0; f < mesh.tri.size(); f += 3) {
      int a = mesh.tri[f], b = mesh.tri[f + 1], c = mesh.tri[f + 2];
      int ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
      // Three corner triangles and the middle one, listed in the same turning direction as the
      // original face.
      faces.insert(faces.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    mesh.tri = faces;
  }
  for (size_t i = 0; i < mesh.xyz.size(); i += 3) {
    double n = std::sqrt(mesh.xyz[i] * mesh.xyz[i] + mesh.xyz[i + 1] * mesh.xyz[i + 1] +
                         mesh.xyz[i + 2] * mesh.xyz[i + 2]);
    for (int k = 0; k < 3; k++) mesh.xyz[i + k] *= radius / n;
  }
  return mesh;
}

std::vector<std::vector<float>> ReadRecords(const std::string& bytes, size_t offset) {
  std::vector<std::vector<float>> records;
  while (offset + 4 <= bytes.size()) {
    int n = 0;
    memcpy(&n, bytes.data() + offset, 4);
    // Stops at a negative count or a record cut short and returns the whole records before it. A
    // count of 128 needs 4 + 512 bytes from the offset on.
    if (n < 0 || offset + 4 + 4 * (size_t)n > bytes.size()) break;
    std::vector<float> values(n);
    memcpy(values.data(), bytes.data() + offset + 4, 4 * (size_t)n);
    records.push_back(values);
    offset += 4 + 4 * (size_t)n;
  }
  return records;
}
