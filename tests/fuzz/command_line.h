// The command line a fuzz target takes from its input: one argument per line.
#ifndef SIGMESH_FUZZ_COMMAND_LINE_H
#define SIGMESH_FUZZ_COMMAND_LINE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The given first arguments, then one per line of the input (zero bytes dropped).
inline std::vector<std::string> ArgumentsFromInput(std::vector<std::string> args,
                                                   const uint8_t* data, size_t size) {
  std::string current;
  for (size_t i = 0; i < size; i++) {
    if (data[i] == '\n') {
      args.push_back(current);
      current.clear();
    } else if (data[i] != '\0') {
      current += (char)data[i];
    }
  }
  if (!current.empty()) args.push_back(current);
  return args;
}

// An argv for the arguments, which must outlive it, ending in a null pointer.
inline std::vector<char*> ArgumentVector(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  return argv;
}

#endif
