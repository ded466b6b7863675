// Closed intervals of doubles.
#ifndef SIGMESH_FOUNDATION_RNINTERVAL_H
#define SIGMESH_FOUNDATION_RNINTERVAL_H

#include "foundation/RNScalar.h"

// A range whose two ends both belong to it. A minimum above the maximum marks it as empty; no
// constructor or setter checks or swaps the ends, so an inverted interval can serve as the start
// for a series of Union calls.
class RNInterval {
 public:
  // Leaves the bounds undefined.
  RNInterval() = default;
  constexpr RNInterval(double min, double max) : minimum(min), maximum(max) {}

  double Min() const { return minimum; }
  double Max() const { return maximum; }
  double Mid() const { return 0.5 * (minimum + maximum); }
  double Diameter() const { return maximum - minimum; }
  double Radius() const { return 0.5 * (maximum - minimum); }
  // Any dir other than 0 gives the upper bound.
  double operator[](int dir) const { return dir == 0 ? minimum : maximum; }
  bool IsEmpty() const { return minimum > maximum; }
  bool IsPoint() const { return minimum == maximum; }
  bool Contains(double x) const { return x >= minimum && x <= maximum; }

  void SetMin(double x) { minimum = x; }
  void SetMax(double x) { maximum = x; }
  void Reset(double min, double max) {
    minimum = min;
    maximum = max;
  }
  // Grows to include x.
  void Union(double x) {
    // Two separate tests, since one x may have to set both ends: from the inverted (10, -10),
    // Union(3) gives [3, 3].
    if (x < minimum) minimum = x;
    if (x > maximum) maximum = x;
  }
  void Union(const RNInterval& other) {
    if (other.minimum < minimum) minimum = other.minimum;
    if (other.maximum > maximum) maximum = other.maximum;
  }
  void Intersect(const RNInterval& other) {
    // Disjoint inputs leave an empty interval: [0, 1] with [2, 3] ends as minimum 2, maximum 1.
    if (other.minimum > minimum) minimum = other.minimum;
    if (other.maximum < maximum) maximum = other.maximum;
  }

  bool operator==(const RNInterval& other) const {
    return minimum == other.minimum && maximum == other.maximum;
  }
  bool operator!=(const RNInterval& other) const { return !(*this == other); }

 private:
  double minimum;
  double maximum;
};

// Built from the start-up tolerances; they keep these values when the tolerances change.
inline constexpr RNInterval RNzero_interval(0.0, 0.0);
// Runs from -1 to 1, so its diameter is 2.
inline constexpr RNInterval RNunit_interval(-1.0, 1.0);
// Starts at 1e-9, so 0 lies outside.
inline constexpr RNInterval RNpositive_interval(RN_INITIAL_SMALL_EPSILON, RN_INITIAL_INFINITY);
inline constexpr RNInterval RNnegative_interval(-RN_INITIAL_INFINITY, -RN_INITIAL_SMALL_EPSILON);
inline constexpr RNInterval RNnonpositive_interval(-RN_INITIAL_INFINITY, 0.0);
inline constexpr RNInterval RNnonnegative_interval(0.0, RN_INITIAL_INFINITY);
// The bounds are finite: Contains(2e6) is false here.
inline constexpr RNInterval RNinfinite_interval(-RN_INITIAL_INFINITY, RN_INITIAL_INFINITY);

#endif
