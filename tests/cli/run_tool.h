// Runs the built sigmesh program and captures what it prints.
#ifndef SIGMESH_TESTS_CLI_RUN_TOOL_H
#define SIGMESH_TESTS_CLI_RUN_TOOL_H

#include <string>
#include <vector>

#include "support/test_files.h"

struct ToolRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// A resource limit (setrlimit) for the run.
struct ToolLimit {
  int resource;
  unsigned long long value;
};

ToolRun RunTool(const std::vector<std::string>& args, const std::vector<ToolLimit>& limits = {});

// With max_file_size > 0 the program may write no file beyond that many bytes: a write
// past it fails (SIGXFSZ is ignored), as on a full disk.
ToolRun RunTool(const std::vector<std::string>& args, long max_file_size);

// Starts the program without waiting; FinishTool waits for it and collects what it printed.
struct StartedTool {
  int pid = -1;
  std::string out_name, err_name;
};
StartedTool StartTool(const std::vector<std::string>& args);
ToolRun FinishTool(const StartedTool& started);

// Whether this build runs under AddressSanitizer, whose shadow memory no address-space
// limit leaves room for.
bool UnderAddressSanitizer();

// The names in a directory, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string& path);

// A fresh directory for one test's files, removed with its contents at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A triangle mesh as plain arrays, to build fixtures.
struct TestMesh {
  std::vector<double> xyz;  // 3 per vertex
  std::vector<int> tri;     // 3 per face
};
TestMesh ReadOff(const std::string& path);
void WriteOff(const std::string& path, const TestMesh& mesh);
TestMesh IcoSphere(double radius, int subdivisions);

// The float records of an SHD file without header.
std::vector<std::vector<float>> ReadRecords(const std::string& bytes, size_t offset = 0);

#endif
