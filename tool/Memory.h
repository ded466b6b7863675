#ifndef SIGMESH_TOOL_MEMORY_H
#define SIGMESH_TOOL_MEMORY_H

#include <string>

// Where the memory limits of the process are read. The defaults are the live system;
// tests point them at files of their own.
struct MemorySources {
  std::string proc_self = "/proc/self";        // cgroup membership and statm
  std::string meminfo = "/proc/meminfo";       // MemAvailable
  std::string cgroup_root = "/sys/fs/cgroup";  // v2 at the root, v1 under memory/
  int address_space = 1;                       // 0: ignore RLIMIT_AS
};

// Bytes the process can still allocate by each limit; infinite where there is none.
struct MemoryLimits {
  double address_space;  // RLIMIT_AS minus the address space in use
  double cgroup;         // the tightest memory cgroup limit minus its usage, v2 or v1
  double available;      // the system's MemAvailable
};

MemoryLimits ReadMemoryLimits(const MemorySources& sources = MemorySources());

// The least of the limits: what the process can count on allocating now.
double MemoryBudget(const MemoryLimits& limits);
double MemoryBudget();

// A byte count for messages: "512 MiB", "3.2 GiB".
std::string FormatBytes(double bytes);

#endif
