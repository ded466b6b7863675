// The single-precision rounding steps of the descriptor values, bit for bit, from
// coefficients built by hand: small dyadic numbers, so that every coefficient norm is
// exact in any order and only the rounding steps decide the bits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "spherical/R3SphericalHarmonics.h"
#include "tool/Descriptors.h"

namespace {

// The rounding steps; a variant without one of them must give other bits.
enum RoundingStep {
  kWeight = 1,            // the shell's area w rounded to single precision
  kSquaredWeight = 2,     // w * w rounded
  kShellValue = 4,        // types 0 to 2: w^2 times the energy rounded
  kCoefficientValue = 8,  // type 3: w times the coefficient rounded
  kSquare = 16,           // type 3: each value squared in single precision
  kSingleSum = 32,        // the sum of squares accumulated in single precision
  kAllSteps = 63,
};

struct Reduction {
  std::vector<float> values;
  float sum = 0;
  bool operator==(const Reduction& other) const {
    return values == other.values && sum == other.sum;
  }
};

double Round(double x, int steps, int step) { return (steps & step) ? (double)(float)x : x; }

// The values of the given type with the given rounding steps, from the coefficients alone.
Reduction Expected(const R3SphericalHarmonics& harmonics, int type, int steps) {
  const int B = harmonics.Bandwidth();
  Reduction result;
  double sum = 0;
  auto add = [&](double x) { sum = Round(sum + x, steps, kSingleSum); };
  for (int s = 0; s < harmonics.NShells(); s++) {
    const R2SphericalHarmonics& shell = *harmonics.ShellHarmonics(s);
    const double m = s + 0.5;
    const double w = Round(m * ((M_PI * 4.0) * m), steps, kWeight);
    const double w2 = Round(w * w, steps, kSquaredWeight);
    auto energy = [&](int l, int order) {
      double re = shell.RealCoefficient(l, order), im = shell.ImaginaryCoefficient(l, order);
      return re * re + im * im;
    };
    auto shell_value = [&](double e) {
      double v = Round(w2 * e, steps, kShellValue);
      result.values.push_back((float)std::sqrt(v));
      add(v);
    };
    double shell_energy = 0;
    for (int l = 0; l < B; l++) {
      double band_energy = 0;
      for (int order = -l; order <= l; order++) {
        band_energy += energy(l, order);
        if (type == 2) shell_value(energy(l, order));
        if (type == 3) {
          for (double c : {shell.RealCoefficient(l, order), shell.ImaginaryCoefficient(l, order)}) {
            double a = Round(w * c, steps, kCoefficientValue);
            result.values.push_back((float)a);
            add(Round(a * a, steps, kSquare));
          }
        }
      }
      if (type == 1) shell_value(band_energy);
      shell_energy += band_energy;
    }
    if (type == 0) shell_value(shell_energy);
  }
  result.sum = (float)sum;
  return result;
}

// Random sets of S shells, each shell's coefficients scaled by the power of two nearest
// 1 / w_s so that every shell adds about as much to the sum of squares and the rounding
// of each term shows in it.
R3SphericalHarmonics RandomSet(int B, int S) {
  R3SphericalHarmonics harmonics(B, S);
  for (int s = 0; s < S; s++) {
    R2SphericalHarmonics* shell = harmonics.ShellHarmonics(s);
    const double scale =
        std::ldexp(1.0 / 8, -(int)std::lround(std::log2(4 * M_PI * (s + 0.5) * (s + 0.5))));
    for (int l = 0; l < B; l++) {
      for (int m = -l; m <= l; m++) {
        shell->SetRealCoefficient(l, m, (lrand48() % 81 - 40) * scale);
        shell->SetImaginaryCoefficient(l, m, (lrand48() % 81 - 40) * scale);
      }
    }
  }
  return harmonics;
}

TEST(ReduceCoefficients, EveryRoundingStepOfEveryType) {
  const int B = 4, S = 8;
  const int type_steps[4] = {kWeight | kSquaredWeight | kShellValue | kSingleSum,
                             kWeight | kSquaredWeight | kShellValue | kSingleSum,
                             kWeight | kSquaredWeight | kShellValue | kSingleSum,
                             kWeight | kCoefficientValue | kSquare | kSingleSum};
  int told[4] = {0, 0, 0, 0};  // the steps whose omission some set shows
  srand48(24);
  for (int set = 0; set < 50; set++) {
    const R3SphericalHarmonics harmonics = RandomSet(B, S);
    ASSERT_EQ(harmonics.NShells(), S);
    for (int type = 0; type < 4; type++) {
      SCOPED_TRACE(testing::Message() << "set " << set << ", type " << type);
      const Reduction expected = Expected(harmonics, type, kAllSteps);
      for (int step = 1; step < kAllSteps; step <<= 1) {
        if (!(Expected(harmonics, type, kAllSteps & ~step) == expected)) told[type] |= step;
      }
      Reduction got;
      got.values.resize(2 * S * B * B);
      got.sum = ReduceCoefficients(harmonics, type, got.values.data());
      got.values.resize(expected.values.size());
      ASSERT_EQ(got.values, expected.values);
      ASSERT_EQ(got.sum, expected.sum);
    }
  }
  // The sets are fine enough to tell every step of every type.
  for (int type = 0; type < 4; type++) EXPECT_EQ(told[type], type_steps[type]) << "type " << type;
}

}  // namespace
