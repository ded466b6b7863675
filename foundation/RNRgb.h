// Colours as three doubles.
#ifndef SIGMESH_FOUNDATION_RNRGB_H
#define SIGMESH_FOUNDATION_RNRGB_H

// Channels are held in the order red, green, blue and are never clamped, so arithmetic may take
// them below 0 or above 1. The free operators take their left operand by value and apply the
// compound form to that copy.
class RNRgb {
 public:
  // Leaves the channels undefined.
  RNRgb() = default;
  constexpr RNRgb(double red, double green, double blue) : c{red, green, blue} {}
  // Reads three doubles from rgb, whose length the compiler does not check; explicit keeps a bare
  // pointer from turning into a colour unasked.
  explicit RNRgb(const double rgb[3]) : c{rgb[0], rgb[1], rgb[2]} {}

  double R() const { return c[0]; }
  double G() const { return c[1]; }
  double B() const { return c[2]; }
  // i must be 0, 1 or 2; it is not checked.
  double operator[](int i) const { return c[i]; }
  double& operator[](int i) { return c[i]; }
  // Points into this object, so it shows later changes and must not outlive the colour.
  const double* Coords() const { return c; }

  void SetRed(double x) { c[0] = x; }
  void SetGreen(double x) { c[1] = x; }
  void SetBlue(double x) { c[2] = x; }
  void Reset(double red, double green, double blue) {
    c[0] = red;
    c[1] = green;
    c[2] = blue;
  }

  // Exact comparison.
  bool operator==(const RNRgb& o) const {
    return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2];
  }
  bool operator!=(const RNRgb& o) const { return !(*this == o); }

  RNRgb& operator+=(const RNRgb& o) {
    c[0] += o.c[0];
    c[1] += o.c[1];
    c[2] += o.c[2];
    return *this;
  }
  RNRgb& operator-=(const RNRgb& o) {
    c[0] -= o.c[0];
    c[1] -= o.c[1];
    c[2] -= o.c[2];
    return *this;
  }
  // Channel by channel, as for a tint: (1, 0.5, 0) times (0.5, 0.5, 0.5) gives (0.5, 0.25, 0).
  RNRgb& operator*=(const RNRgb& o) {
    c[0] *= o.c[0];
    c[1] *= o.c[1];
    c[2] *= o.c[2];
    return *this;
  }
  RNRgb& operator*=(double a) {
    c[0] *= a;
    c[1] *= a;
    c[2] *= a;
    return *this;
  }
  // The divisor is a copy, so a colour can be divided by its own channel: (4, 2, 1) divided by its
  // red gives (1, 0.5, 0.25).
  RNRgb& operator/=(double a) {
    c[0] /= a;
    c[1] /= a;
    c[2] /= a;
    return *this;
  }

 private:
  double c[3];
};

inline RNRgb operator+(RNRgb a, const RNRgb& b) { return a += b; }
inline RNRgb operator-(RNRgb a, const RNRgb& b) { return a -= b; }
inline RNRgb operator*(RNRgb a, const RNRgb& b) { return a *= b; }
inline RNRgb operator*(RNRgb a, double s) { return a *= s; }
inline RNRgb operator*(double s, RNRgb a) { return a *= s; }
inline RNRgb operator/(RNRgb a, double s) { return a /= s; }

// Equal to RNblack_rgb, so a comparison cannot tell the two apart.
inline constexpr RNRgb RNnull_rgb(0, 0, 0);
inline constexpr RNRgb RNblack_rgb(0, 0, 0);
inline constexpr RNRgb RNred_rgb(1, 0, 0);
inline constexpr RNRgb RNgreen_rgb(0, 1, 0);
inline constexpr RNRgb RNblue_rgb(0, 0, 1);
inline constexpr RNRgb RNyellow_rgb(1, 1, 0);
inline constexpr RNRgb RNcyan_rgb(0, 1, 1);
inline constexpr RNRgb RNmagenta_rgb(1, 0, 1);
inline constexpr RNRgb RNwhite_rgb(1, 1, 1);

#endif
