/*
 * Estimates how many more bytes the process can take, as the smallest of three headrooms: the
 * address-space limit, the cgroup limits and the system's available memory. Each is read afresh on
 * every call from the places named in MemorySources. A limit that is absent or cannot be read
 * becomes INFINITY, so it drops out of the minimum, and a budget of INFINITY means that no limit
 * was found.
 */
#include "tool/Memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Limits of v1 cgroups at or above this mean "none" (the kernel's page-rounded LLONG_MAX).
const double kUnlimitedV1 = 0x1p62;

// The first number in the file, or -1 when it is missing or holds none ("max").
double ReadNumber(const std::string& path) {
  std::ifstream in(path);
  double value = -1;
  if (!(in >> value)) return -1;
  return value;
}

// RLIMIT_AS minus the address space mapped now.
double AddressSpaceLeft(const MemorySources& sources) {
  if (!sources.address_space) return INFINITY;
  struct rlimit limit;
  if ((getrlimit(RLIMIT_AS, &limit) != 0) || (limit.rlim_cur == RLIM_INFINITY)) return INFINITY;
  // The first field of statm is the mapped size in pages. If it cannot be read, nothing counts as
  // mapped and the full limit is returned.
  double pages = ReadNumber(sources.proc_self + "/statm");
  double used = (pages > 0) ? pages * (double)sysconf(_SC_PAGESIZE) : 0.0;
  return std::max(0.0, (double)limit.rlim_cur - used);
}

// The least headroom over the cgroup and its ancestors, each level's limit minus its
// usage. `dir` is the cgroup's own directory; levels without a limit are skipped.
double CgroupLeft(const std::string& root, std::string path, const char* limit_file,
                  const char* usage_file, double unlimited) {
  double left = INFINITY;
  for (;;) {
    std::string dir = root + (path == "/" ? "" : path);
    double limit = ReadNumber(dir + "/" + limit_file);
    // The -1 for a missing file or "max" fails the first test, while a limit of 0 is real and
    // leaves no headroom.
    if ((limit >= 0) && (limit < unlimited)) {
      double usage = std::max(0.0, ReadNumber(dir + "/" + usage_file));
      left = std::min(left, std::max(0.0, limit - usage));
    }
    if (path.empty() || (path == "/")) break;
    size_t slash = path.find_last_of('/');
    // From "/a/b" the levels read are "/a/b", "/a" and "/", where the loop ends.
    path = (slash == 0 || slash == std::string::npos) ? "/" : path.substr(0, slash);
  }
  return left;
}

double CgroupsLeft(const MemorySources& sources) {
  std::ifstream in(sources.proc_self + "/cgroup");
  double left = INFINITY;
  for (std::string line; std::getline(in, line);) {
    // hierarchy-id:controllers:path
    size_t first = line.find(':');
    size_t second = (first == std::string::npos) ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    // The added commas let the search below match "memory" as a whole name. A v2 line such as
    // "0::/x" has no controllers and becomes ",,".
    std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    std::string path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    if (controllers == ",,") {
      left = std::min(
          left, CgroupLeft(sources.cgroup_root, path, "memory.max", "memory.current", INFINITY));
    } else if (controllers.find(",memory,") != std::string::npos) {
      left =
          std::min(left, CgroupLeft(sources.cgroup_root + "/memory", path, "memory.limit_in_bytes",
                                    "memory.usage_in_bytes", kUnlimitedV1));
    }
  }
  return left;
}

double MemAvailable(const MemorySources& sources) {
  std::ifstream in(sources.meminfo);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    std::istringstream fields(line.substr(13));
    double kib = -1;
    if (fields >> kib) return kib * 1024.0;
  }
  return INFINITY;
}

}  // namespace

MemoryLimits ReadMemoryLimits(const MemorySources& sources) {
  return MemoryLimits{AddressSpaceLeft(sources), CgroupsLeft(sources), MemAvailable(sources)};
}

double MemoryBudget(const MemoryLimits& limits) {
  return std::min({limits.address_space, limits.cgroup, limits.available});
}

double MemoryBudget() { return MemoryBudget(ReadMemoryLimits()); }

std::string FormatBytes(double bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  int unit = 0;
  // 1536 gives "1.5 KiB". The unit bound also ends the loop for INFINITY, which division never
  // reduces.
  while ((bytes >= 1024.0) && (unit < 6)) {
    bytes /= 1024.0;
    unit++;
  }
  char text[64];
  snprintf(text, sizeof(text), (unit == 0) ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}
