#include "foundation/RNClassType.h"

#include <cstring>

namespace {

// Zero-initialized before any class record is built, whatever the order of translation units.
int class_id_counter = 0;

char* CopyName(const char* name) {
  if (!name) return nullptr;
  size_t n = strlen(name) + 1;
  char* copy = new char[n];
  memcpy(copy, name, n);
  return copy;
}

}  // namespace

RNClassType::RNClassType(const char* class_name)
    : id(++class_id_counter), name(CopyName(class_name)) {}

RNClassType::RNClassType(int class_id, const char* class_name)
    : id(class_id), name(CopyName(class_name)) {}

RNClassType::~RNClassType() { delete[] name; }

const RNClassType RNnull_class_type(0, "");

int RNInitClassType() { return 1; }

void RNStopClassType() {}
