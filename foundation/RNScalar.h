// The scalar type, tolerance and mathematical constants, comparisons and random numbers.
#ifndef SIGMESH_FOUNDATION_RNSCALAR_H
#define SIGMESH_FOUNDATION_RNSCALAR_H

typedef double RNScalar;
typedef double RNCoord;
typedef double RNLength;
typedef double RNAngle;
typedef double RNArea;
typedef double RNVolume;
typedef int RNBoolean;

// Tolerances, writable at run time through RNSetEpsilon and RNSetInfinity. Inline variables
// with constant initializers are set before any dynamic initialization, so other modules'
// static constants may read them.
inline double RN_SMALL_EPSILON = 1e-9;
inline double RN_EPSILON = 1e-6;
inline double RN_BIG_EPSILON = 1e-3;
inline double RN_INFINITY = 1e6;

// Start-up values of the tolerances, for constants that keep them after a setter is called.
inline constexpr double RN_INITIAL_SMALL_EPSILON = 1e-9;
inline constexpr double RN_INITIAL_EPSILON = 1e-6;
inline constexpr double RN_INITIAL_BIG_EPSILON = 1e-3;
inline constexpr double RN_INITIAL_INFINITY = 1e6;

inline constexpr double RN_E = 2.718281828459045;
inline constexpr double RN_PI = 3.141592653589793;
inline constexpr double RN_PI_OVER_FOUR = 0.7853981633974483;
inline constexpr double RN_PI_OVER_TWO = 1.5707963267948966;
inline constexpr double RN_THREE_PI_OVER_TWO = 4.71238898038469;
inline constexpr double RN_TWO_PI = 6.283185307179586;
inline constexpr double RN_ONE_OVER_PI = 0.3183098861837907;
// Eight significant digits, not the exact roots.
inline constexpr double RN_SQRT_TWO = 1.4142136;
inline constexpr double RN_SQRT_THREE = 1.7320508;

// RN_EPSILON = e; the others follow in fixed ratios.
void RNSetEpsilon(double e);
// RN_INFINITY = x; the others follow in fixed ratios.
void RNSetInfinity(double x);

// Tolerance tests: zero means within [-epsilon, epsilon], ends included.
inline bool RNIsZero(double x, double epsilon = RN_EPSILON) {
  return (x >= -epsilon) && (x <= epsilon);
}
inline bool RNIsNotZero(double x, double epsilon = RN_EPSILON) {
  return (x < -epsilon) || (x > epsilon);
}
inline bool RNIsPositive(double x, double epsilon = RN_EPSILON) { return x > epsilon; }
inline bool RNIsNegative(double x, double epsilon = RN_EPSILON) { return x < -epsilon; }
inline bool RNIsPositiveOrZero(double x, double epsilon = RN_EPSILON) { return x >= -epsilon; }
inline bool RNIsNegativeOrZero(double x, double epsilon = RN_EPSILON) { return x <= epsilon; }
inline bool RNIsEqual(double a, double b, double epsilon = RN_EPSILON) {
  return RNIsZero(a - b, epsilon);
}
inline bool RNIsNotEqual(double a, double b, double epsilon = RN_EPSILON) {
  return RNIsNotZero(a - b, epsilon);
}
inline bool RNIsGreater(double a, double b, double epsilon = RN_EPSILON) { return a > b + epsilon; }
inline bool RNIsLess(double a, double b, double epsilon = RN_EPSILON) { return a < b - epsilon; }
inline bool RNIsGreaterOrEqual(double a, double b, double epsilon = RN_EPSILON) {
  return a >= b - epsilon;
}
inline bool RNIsLessOrEqual(double a, double b, double epsilon = RN_EPSILON) {
  return a <= b + epsilon;
}

// qsort comparisons: given the addresses of a and b, -1 when a < b, 1 when a > b, else 0.
int RNCompareScalars(const void* a, const void* b);
int RNCompareDoubles(const void* a, const void* b);
int RNCompareFloats(const void* a, const void* b);
int RNCompareInts(const void* a, const void* b);

// Uniform in [0, 1) from drand48; seeds from the time of day on first use unless seeded.
double RNRandomScalar();
// Seeds with seed * 1e6 as an integer; a seed of exactly 0 seeds from the time of day.
void RNSeedRandomScalar(double seed);

// The shortest decimal text that reads back (strtod, "%lf") to the same double, for text
// files that must lose nothing: "%g" keeps six digits, "%.17g" writes 0.1 as
// 0.10000000000000001. Usable as a printf argument: RNDecimal(x).Text().
class RNDecimal {
 public:
  explicit RNDecimal(double value);
  const char* Text() const { return text_; }

 private:
  char text_[32];
};

int RNInitScalar();
void RNStopScalar();

#endif
