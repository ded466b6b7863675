#include "foundation/RNClassType.h"

#include <cstring>

namespace {

// Zero-initialized before any class record is built, whatever the order of translation units.
int class_id_counter = 0;

char* CopyName(const char* name)
{
  if (!name) return nullptr;
  size_t n = strlen(name) + 1;
  char* copy = new char[n];
  memcpy(copy, name, n);
  return copy;
}

}  // namespace

RNClassType::RNClassType(const char* name) : id(++class_id_counter), name(CopyName(name)) {}

RNClassType::RNClassType(int id, const char* name) : id(id), name(CopyName(name)) {}

RNClassType::~RNClassType() { delete[] name; }

const RNClassType RNnull_class_type(0, "");

int RNInitClassType() { return 1; }

void RNStopClassType() {}
