/*
 * Setters keep the four global tolerances in step, and the rest gives qsort comparisons, random
 * numbers and decimal text. Both seeding paths set random_seeded, so a first draw does not replace
 * a seed the caller chose.
 */
#include "foundation/RNScalar.h"

#include <sys/time.h>

#include <charconv>
#include <cstdlib>

void RNSetEpsilon(double e) {
  RN_EPSILON = e;
  RN_INFINITY = e * 1e10;
  RN_BIG_EPSILON = e * 10;
  RN_SMALL_EPSILON = e * 0.1;
}

void RNSetInfinity(double x) {
  RN_INFINITY = x;
  RN_EPSILON = x * 1e-10;
  RN_BIG_EPSILON = RN_EPSILON * 10;
  RN_SMALL_EPSILON = RN_EPSILON * 0.1;
}

namespace {

// Comparing instead of subtracting avoids int overflow; a NaN gives 0 against any value.
template <class V>
int CompareValues(const void* a, const void* b) {
  V x = *(const V*)a;
  V y = *(const V*)b;
  if (x < y) return -1;
  if (x > y) return 1;
  return 0;
}

bool random_seeded = false;

long MicrosecondsNow() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  // Only the microseconds within the second are used, so this seed lies in 0 to 999999.
  return (long)tv.tv_usec;
}

}  // namespace

int RNCompareScalars(const void* a, const void* b) { return CompareValues<RNScalar>(a, b); }
int RNCompareDoubles(const void* a, const void* b) { return CompareValues<double>(a, b); }
int RNCompareFloats(const void* a, const void* b) { return CompareValues<float>(a, b); }
int RNCompareInts(const void* a, const void* b) { return CompareValues<int>(a, b); }

double RNRandomScalar() {
  if (!random_seeded) {
    srand48(MicrosecondsNow());
    random_seeded = true;
  }
  return drand48();
}

void RNSeedRandomScalar(double seed) {
  if (seed == 0)
    srand48(MicrosecondsNow());
  else
    srand48((long)(seed * 1e6));
  random_seeded = true;
}

RNDecimal::RNDecimal(double value) {
  // 24 characters hold the longest shortest form, "-2.2250738585072014e-308".
  std::to_chars_result result = std::to_chars(text_, text_ + sizeof(text_) - 1, value);
  *result.ptr = '\0';
}

int RNInitScalar() { return 1; }

void RNStopScalar() {}
