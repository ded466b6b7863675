#include "tool/ArgumentValues.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A value must be a number as a whole (strtol and strtod read what they can and stop): text
// that is not one is refused, showing it, instead of reading as 0 or as its first digits.
namespace {

int NotAnInteger(const char* option, const char* text) {
  fprintf(stderr, "Invalid value for %s: \"%s\" is not an integer\n", option, text);
  return 0;
}

}  // namespace

int ParseWholeNumber(const char* option, const char* text, long* value, bool* in_range) {
  char* end = nullptr;
  errno = 0;
  *value = strtol(text, &end, 10);
  if ((end == text) || (*end != '\0')) return NotAnInteger(option, text);
  *in_range = (errno != ERANGE);
  return 1;
}

int ParseWholeNumber(const char* option, const char* text, unsigned long long* value,
                     bool* in_range) {
  char* end = nullptr;
  errno = 0;
  *value = strtoull(text, &end, 10);
  if ((end == text) || (*end != '\0')) return NotAnInteger(option, text);
  // strtoull takes a minus sign and wraps the number around.
  *in_range = (errno != ERANGE) && !strchr(text, '-');
  return 1;
}

int ParseInteger(const char* option, const char* text, int* value) {
  long parsed = 0;
  bool in_range = false;
  if (!ParseWholeNumber(option, text, &parsed, &in_range)) return 0;
  if (!in_range || (parsed < INT_MIN) || (parsed > INT_MAX)) {
    fprintf(stderr, "Invalid value for %s: %s is beyond the integer range\n", option, text);
    return 0;
  }
  *value = (int)parsed;
  return 1;
}

int ParseReal(const char* option, const char* text, double* value) {
  char* end = nullptr;
  const double parsed = strtod(text, &end);
  if ((end == text) || (*end != '\0')) {
    fprintf(stderr, "Invalid value for %s: \"%s\" is not a number\n", option, text);
    return 0;
  }
  *value = parsed;
  return 1;
}
