/*
 * Checks the forward and inverse spherical harmonic transforms against results obtained
 * independently of them. At small bandwidths a direct-sum reference supplies the expected values,
 * and low-degree functions bring coefficients known in closed form. Larger bandwidths rely on
 * round trips and on the methods agreeing with each other. A sphere of bandwidth B is 2B rows of
 * 2B doubles, and its coefficients are B * B pairs of real and imaginary part. The remaining tests
 * cover refused sizes, alignment, batching, concurrent first use and the wrappers that work on
 * grids of several shells.
 */
#include "spherical/SphericalTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "spherical/R3SphericalGrid.h"
#include "spherical/R3SphericalHarmonics.h"

namespace {

using Complex = std::complex<double>;

const R2SphericalTransformMethod kMethods[] = {
    R2_SPHERICAL_TRANSFORM_AUTOMATIC, R2_SPHERICAL_TRANSFORM_TABLE, R2_SPHERICAL_TRANSFORM_LIBRARY};

const char* MethodName(R2SphericalTransformMethod method) {
  switch (method) {
    case R2_SPHERICAL_TRANSFORM_TABLE:
      return "table";
    case R2_SPHERICAL_TRANSFORM_LIBRARY:
      return "library";
    default:
      return "automatic";
  }
}

// Methods that can compute bandwidth B.
std::vector<R2SphericalTransformMethod> MethodsFor(int B) {
  // The automatic and library methods are kept for any B; only the table method has an upper bound
  // here, so tests looping over this list never ask it for a bandwidth it must refuse.
  std::vector<R2SphericalTransformMethod> methods;
  for (auto method : kMethods) {
    if ((method != R2_SPHERICAL_TRANSFORM_TABLE) || (B <= kMaxTableTransformBandwidth)) {
      methods.push_back(method);
    }
  }
  return methods;
}

// Colatitudes sit at the midpoints of 2B equal steps, so no sample falls on a pole: B = 1 gives
// pi/4 and 3pi/4. This sampling must be the one the transform assumes, or the closed-form cases
// stop matching.
double Theta(int j, int B) { return (2 * j + 1) * M_PI / (4.0 * B); }
// Longitudes start at 0 in steps of pi / B, so 2B of them cover the circle once without repeating
// the first.
double Phi(int k, int B) { return M_PI * k / B; }

// Returns 1 for n below 2. A double overflows past 170!, and the caller passes 2m with m < B,
// which is another reason to keep the reference to small bandwidths.
double Factorial(int n) {
  double f = 1.0;
  for (int i = 2; i <= n; i++) f *= i;
  return f;
}

// The reference: the quadrature weights, the normalized Legendre functions and the
// harmonics evaluated term by term from their defining formulas, and the
// coefficients as the plain double sum over all samples. O(B^4): small B only.
struct Reference {
  // Fills all weights and Legendre values up front, so that the sums below only look them up.
  // Entries with m > l are never computed and stay 0.
  explicit Reference(int bandwidth) : B(bandwidth), legendre(B * B * 2 * B, 0.0), weight(2 * B) {
    for (int j = 0; j < 2 * B; j++) {
      double theta = Theta(j, B), sum = 0.0;
      for (int h = 0; h < B; h++) sum += sin((2 * h + 1) * theta) / (2 * h + 1);
      // These weights integrate over cos(theta), so they add up to 2. For B = 1 both angles have
      // sine sqrt(1/2), and each weight is 2 * sqrt(1/2) * sqrt(1/2) = 1.
      weight[j] = (2.0 / B) * sin(theta) * sum;
      double x = cos(theta);
      for (int m = 0; m < B; m++) {
        // The recurrence in l starts from the closed form at l = m, whose sign alternates with m.
        // For m = 0 it is sqrt(1/2) = 0.7071, and for m = 1 it is -0.866 * sin(theta).
        double start = ((m % 2) ? -1.0 : 1.0) * sqrt((2 * m + 1) / 2.0 * Factorial(2 * m)) /
                       (pow(2.0, m) * Factorial(m)) * pow(1.0 - x * x, m / 2.0);
        // No degree below m exists, so the first step has no earlier term: c carries a factor l -
        // m, which is 0 at l = m.
        double previous = 0.0, current = start;
        for (int l = m; l < B; l++) {
          P(l, m, j) = current;
          // The square roots rescale the ordinary three-term recurrence so that each degree comes
          // out normalized. From l = m = 0, a = sqrt(3), and the next value is 1.7321 * 0.7071 * x
          // = 1.2247 * x, which is sqrt(3/2) * x.
          double a = sqrt((2.0 * l + 3) / (2.0 * l + 1) * (l - m + 1.0) / (l + m + 1.0)) *
                     (2.0 * l + 1) / (l - m + 1.0);
          // At l = 0 the order is also 0, and the general expression would divide 0 by 0 and
          // spread NaN through the higher degrees.
          double c = (l == 0) ? 0.0
                              : -sqrt((2.0 * l + 3) / (2.0 * l - 1) * (l - m + 1.0) /
                                      (l + m + 1.0) * (l - m) / (double)(l + m)) *
                                    (l + m) / (l - m + 1.0);
          double next = a * x * current + c * previous;
          previous = current;
          current = next;
        }
      }
    }
  }
  // Addresses a B by B by 2B array in which the latitude varies fastest. The order must not be
  // negative; Y passes the absolute value.
  double& P(int l, int m, int j) { return legendre[(l * B + m) * 2 * B + j]; }
  // Only orders from 0 up are tabulated. A negative order is the conjugate of the positive one,
  // with its sign flipped when the order is odd. Dividing by sqrt(2 pi) normalizes the longitude
  // factor, so Y(0, 0) is 0.7071 / 2.5066 = 0.2821.
  Complex Y(int l, int m, int j, int k) {
    int am = std::abs(m);
    Complex y = P(l, am, j) * std::exp(Complex(0.0, am * Phi(k, B))) / sqrt(2.0 * M_PI);
    if (m < 0) y = ((am % 2) ? -1.0 : 1.0) * std::conj(y);
    return y;
  }
  std::vector<double> Forward(const std::vector<double>& samples) {
    std::vector<double> c(2 * B * B);
    for (int l = 0; l < B; l++) {
      for (int m = -l; m <= l; m++) {
        Complex sum = 0.0;
        for (int j = 0; j < 2 * B; j++) {
          for (int k = 0; k < 2 * B; k++) {
            // Each sample counts with its latitude weight times the longitude step pi / B. For B =
            // 1 the four samples weigh pi each, 4 pi in total, the area of the unit sphere.
            sum += (M_PI / B) * weight[j] * samples[j * 2 * B + k] * std::conj(Y(l, m, j, k));
          }
        }
        // The index addresses the real part, and the imaginary part follows directly after it.
        int i = R2SphericalHarmonics::CoefficientIndex(B, l, m);
        c[i] = sum.real();
        c[i + 1] = sum.imag();
      }
    }
    return c;
  }
  std::vector<double> Inverse(const std::vector<double>& c) {
    std::vector<double> samples(4 * B * B);
    for (int j = 0; j < 2 * B; j++) {
      for (int k = 0; k < 2 * B; k++) {
        Complex sum = 0.0;
        for (int l = 0; l < B; l++) {
          for (int m = -l; m <= l; m++) {
            int i = R2SphericalHarmonics::CoefficientIndex(B, l, m);
            sum += Complex(c[i], c[i + 1]) * Y(l, m, j, k);
          }
        }
        // Samples are real, so the imaginary part is dropped. For coefficients without the
        // symmetry of a real function this is a true projection, and the expected values are the
        // real part of the sum.
        samples[j * 2 * B + k] = sum.real();
      }
    }
    return samples;
  }
  int B;
  std::vector<double> legendre, weight;
};

double MaxAbs(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

double MaxDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0.0;
  // The loop runs over a, so b must be at least as long. Two empty vectors give 0.
  for (size_t i = 0; i < a.size(); i++) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}

std::vector<double> RandomSamples(int B, unsigned seed) {
  // The fixed seed makes each run draw the same values. These samples are not band-limited in
  // general, so a forward transform followed by an inverse need not return them.
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> samples(4 * B * B);
  for (double& s : samples) s = uniform(generator);
  return samples;
}

// Coefficients of a random real function of bandwidth B.
std::vector<double> RandomRealCoefficients(int B, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> c(2 * B * B);
  for (int l = 0; l < B; l++) {
    int i0 = R2SphericalHarmonics::CoefficientIndex(B, l, 0);
    c[i0] = uniform(generator);
    // A real function has real coefficients at order 0; an imaginary part here would be lost in
    // the inverse and break the round trip.
    c[i0 + 1] = 0.0;
    for (int m = 1; m <= l; m++) {
      int i = R2SphericalHarmonics::CoefficientIndex(B, l, m);
      int n = R2SphericalHarmonics::CoefficientIndex(B, l, -m);
      // Ties order -m to order m as a real function demands: c(-m) = (-1)^m * conj(c(m)). For m =
      // 1 and c = (0.3, 0.2) the partner is (-0.3, 0.2).
      double sign = (m % 2) ? -1.0 : 1.0;
      c[i] = uniform(generator);
      c[i + 1] = uniform(generator);
      c[n] = sign * c[i];
      c[n + 1] = -sign * c[i + 1];
    }
  }
  return c;
}

// Runs one method on one sphere and checks that it reports success, which is the grid size 2B, not
// the bandwidth B.
std::vector<double> Forward(const std::vector<double>& samples, int B,
                            R2SphericalTransformMethod method) {
  std::vector<double> c(2 * B * B, NAN);
  EXPECT_EQ(R2ForwardSphericalHarmonicTransform(samples.data(), c.data(), 2 * B, method), 2 * B);
  return c;
}

std::vector<double> Inverse(const std::vector<double>& c, int B,
                            R2SphericalTransformMethod method) {
  std::vector<double> samples(4 * B * B, NAN);
  EXPECT_EQ(R2InverseSphericalHarmonicTransform(c.data(), samples.data(), 2 * B, method), 2 * B);
  return samples;
}

TEST(SphericalTransform, ForwardMatchesDirectQuadrature) {
  for (int B : {1, 2, 4, 5, 8, 12, 16, 32}) {
    std::vector<double> samples = RandomSamples(B, 17 + B);
    const std::vector<double> original = samples;
    std::vector<double> expected = Reference(B).Forward(samples);
    // The tolerance is relative to the largest expected coefficient, so it does not depend on how
    // the coefficients scale with B.
    double scale = MaxAbs(expected);
    for (auto method : MethodsFor(B)) {
      std::vector<double> c = Forward(samples, B, method);
      EXPECT_LE(MaxDifference(c, expected), 1e-12 * scale)
          << "B " << B << " " << MethodName(method);
      EXPECT_EQ(samples, original) << "input changed, B " << B << " " << MethodName(method);
    }
  }
}

TEST(SphericalTransform, InverseMatchesDirectSynthesis) {
  // Coefficients of a complex function: the negative orders are independent.
  for (int B : {1, 4, 6, 16}) {
    std::vector<double> c = RandomSamples(B, 5 + B);
    // RandomSamples returns 4 * B * B values; the first 2 * B * B serve as unconstrained
    // coefficient pairs.
    c.resize(2 * B * B);
    std::vector<double> expected = Reference(B).Inverse(c);
    double scale = MaxAbs(expected);
    for (auto method : MethodsFor(B)) {
      std::vector<double> samples = Inverse(c, B, method);
      EXPECT_LE(MaxDifference(samples, expected), 1e-12 * scale)
          << "B " << B << " " << MethodName(method);
    }
  }
}

// The degree-0 and degree-1 functions have closed-form coefficients.
struct ExactCase {
  const char* name;
  double (*f)(double theta, double phi);
  std::vector<std::array<double, 4>> nonzero;  // l, m, real, imaginary
};

const double kS = 1.4472025091165353;  // sqrt(2 pi / 3)
// Each value is the function's projection onto a harmonic. The constant 1 gives sqrt(4 pi) =
// 3.5449 and cos(theta) gives sqrt(4 pi / 3) = 2.0467. The two sine cases depend on the sign
// convention of order 1: the cosine splits into opposite real parts, the sine into equal imaginary
// ones.
const ExactCase kExact[] = {
    {"constant", [](double, double) { return 1.0; }, {{0, 0, 3.5449077018110318, 0}}},
    {"cos theta", [](double t, double) { return cos(t); }, {{1, 0, 2.046653415892977, 0}}},
    {"sin theta cos phi",
     [](double t, double p) { return sin(t) * cos(p); },
     {{1, 1, -kS, 0}, {1, -1, kS, 0}}},
    {"sin theta sin phi",
     [](double t, double p) { return sin(t) * sin(p); },
     {{1, 1, 0, kS}, {1, -1, 0, kS}}},
};

TEST(SphericalTransform, ExactCoefficientsAtEverySupportedBandwidth) {
  // The supported bandwidths, and others on either side of the table's bound.
  for (int B : {4, 8, 16, 32, 64, 128, 256, 512, 1024, 3, 6, 136}) {
    for (const ExactCase& e : kExact) {
      if ((B == 1024) && (e.nonzero.size() > 1)) continue;  // keeps the suite fast
      std::vector<double> samples(4 * (size_t)B * B);
      for (int j = 0; j < 2 * B; j++) {
        for (int k = 0; k < 2 * B; k++)
          samples[(size_t)j * 2 * B + k] = e.f(Theta(j, B), Phi(k, B));
      }
      // Entries left at 0 are compared too, so leakage into any other degree or order counts as an
      // error.
      std::vector<double> expected(2 * (size_t)B * B, 0.0);
      for (const auto& nz : e.nonzero) {
        int i = R2SphericalHarmonics::CoefficientIndex(B, (int)nz[0], (int)nz[1]);
        expected[i] = nz[2];
        expected[i + 1] = nz[3];
      }
      for (auto method : MethodsFor(B)) {
        if ((B >= 512) && (method == R2_SPHERICAL_TRANSFORM_AUTOMATIC)) continue;
        std::vector<double> c = Forward(samples, B, method);
        EXPECT_LE(MaxDifference(c, expected), 1e-12)
            << e.name << " B " << B << " " << MethodName(method);
      }
    }
  }
}

TEST(SphericalTransform, RoundTripOfBandLimitedFunctions) {
  for (int B : {3, 4, 16, 32, 64, 128, 136, 256}) {
    std::vector<double> c = RandomRealCoefficients(B, 3 + B);
    for (auto method : MethodsFor(B)) {
      std::vector<double> samples = Inverse(c, B, method);
      std::vector<double> back = Forward(samples, B, method);
      // The allowance grows with sqrt(B) as rounding errors accumulate: at B = 256 it is 16 times
      // that of a single bandwidth.
      EXPECT_LE(MaxDifference(back, c), 1e-12 * MaxAbs(c) * sqrt((double)B))
          << "B " << B << " " << MethodName(method);
      // The samples are those of a real band-limited function: exact both ways.
      std::vector<double> again = Inverse(back, B, method);
      EXPECT_LE(MaxDifference(again, samples), 1e-12 * MaxAbs(samples) * sqrt((double)B))
          << "B " << B << " " << MethodName(method);
    }
  }
}

TEST(SphericalTransform, MethodsAgree) {
  for (int B : {48, 64, 128}) {
    std::vector<double> samples = RandomSamples(B, 11);
    // The table method is called without going through MethodsFor, so the bandwidths in this list
    // must stay within kMaxTableTransformBandwidth.
    std::vector<double> a = Forward(samples, B, R2_SPHERICAL_TRANSFORM_TABLE);
    std::vector<double> b = Forward(samples, B, R2_SPHERICAL_TRANSFORM_LIBRARY);
    EXPECT_LE(MaxDifference(a, b), 1e-12 * MaxAbs(a)) << "B " << B;
  }
}

TEST(SphericalTransform, UnsupportedSizesAreRefusedWithoutWriting) {
  // Zero, a negative even size, two odd sizes and the first even size above the maximum. A size is
  // twice a bandwidth, so an odd one has no bandwidth.
  const int sizes[] = {0, -2, 1, 7, 2 * kMaxTransformBandwidth + 2};
  std::vector<double> in(4096 * 16, 1.0), out(4096 * 16, 7.0);
  for (int size : sizes) {
    // Capturing has to start before the calls and ends when the text is fetched, so each iteration
    // needs its own pair.
    testing::internal::CaptureStderr();
    EXPECT_EQ(R2ForwardSphericalHarmonicTransform(in.data(), out.data(), size), 0) << size;
    EXPECT_EQ(R2InverseSphericalHarmonicTransform(in.data(), out.data(), size), 0) << size;
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("Unsupported spherical harmonic transform size"), std::string::npos)
        << size;
    EXPECT_EQ(out[0], 7.0) << size;
    EXPECT_EQ(R2SphericalHarmonicTransformSize(size), 0) << size;
  }
  // The table method has no table beyond its bound.
  const int B = 2 * kMaxTableTransformBandwidth;
  testing::internal::CaptureStderr();
  EXPECT_EQ(R2ForwardSphericalHarmonicTransform(in.data(), out.data(), 2 * B,
                                                R2_SPHERICAL_TRANSFORM_TABLE),
            0);
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  EXPECT_EQ(out[0], 7.0);
}

TEST(SphericalTransform, ResultDoesNotDependOnAlignmentOrBatching) {
  for (int B : {8, 16, 64}) {
    const int n = 4 * B * B, nspheres = 3;
    std::vector<double> samples = RandomSamples(B, 23);
    samples.resize(nspheres * n);
    // Each sphere is derived from the one before, so the three differ and a mix-up between them
    // would show: a sample of -1 becomes -0.25 and then 0.125.
    for (int i = n; i < nspheres * n; i++) samples[i] = samples[i - n] * 0.5 + 0.25;
    // A copy one double off the original's alignment.
    std::vector<double> shifted(nspheres * n + 1);
    std::copy(samples.begin(), samples.end(), shifted.begin() + 1);

    std::vector<std::vector<double>> single(nspheres, std::vector<double>(2 * B * B));
    std::vector<std::vector<double>> batch(nspheres, std::vector<double>(2 * B * B));
    std::vector<double*> outputs;
    for (int s = 0; s < nspheres; s++) {
      EXPECT_EQ(
          R2ForwardSphericalHarmonicTransform(samples.data() + s * n, single[s].data(), 2 * B),
          2 * B);
      // The batch call takes raw pointers into these vectors, so batch must not be resized after
      // this point.
      outputs.push_back(batch[s].data());
    }
    EXPECT_EQ(
        R2ForwardSphericalHarmonicTransforms(shifted.data() + 1, nspheres, outputs.data(), 2 * B),
        nspheres * 2 * B);
    // Compared exactly, not within a tolerance: a sphere must come out the same whether its input
    // is shifted by a double or transformed along with others.
    for (int s = 0; s < nspheres; s++)
      EXPECT_EQ(batch[s], single[s]) << "B " << B << " sphere " << s;

    std::vector<double> synthesized(n), shifted_out(n + 1);
    R2InverseSphericalHarmonicTransform(single[0].data(), synthesized.data(), 2 * B);
    R2InverseSphericalHarmonicTransform(single[0].data(), shifted_out.data() + 1, 2 * B);
    EXPECT_TRUE(std::equal(synthesized.begin(), synthesized.end(), shifted_out.begin() + 1))
        << "B " << B;
  }
}

TEST(SphericalTransform, ConcurrentFirstUseGivesTheSameResults) {
  // Bandwidths that no other test uses, so that the tables are built under
  // contention: two with the cached table, one with the library.
  for (int B : {20, 40, 96}) {
    std::vector<double> samples = RandomSamples(B, 31);
    const int nthreads = 4;
    std::vector<std::vector<double>> results(nthreads, std::vector<double>(2 * B * B));
    std::vector<std::vector<double>> inverses(nthreads, std::vector<double>(4 * B * B));
    std::vector<std::thread> threads;
    for (int t = 0; t < nthreads; t++) {
      // t is captured by value because the loop variable changes while threads start. Threads
      // share only the read-only samples; each writes to its own result vectors.
      threads.emplace_back([&, t]() {
        for (int repeat = 0; repeat < 5; repeat++) {
          R2ForwardSphericalHarmonicTransform(samples.data(), results[t].data(), 2 * B);
          R2InverseSphericalHarmonicTransform(results[t].data(), inverses[t].data(), 2 * B);
        }
      });
    }
    for (auto& thread : threads) thread.join();
    // The single-threaded run must come after the join. Running it first would build the tables
    // before the threads could compete for them.
    std::vector<double> expected(2 * B * B), synthesized(4 * B * B);
    R2ForwardSphericalHarmonicTransform(samples.data(), expected.data(), 2 * B);
    R2InverseSphericalHarmonicTransform(expected.data(), synthesized.data(), 2 * B);
    for (int t = 0; t < nthreads; t++) {
      EXPECT_EQ(results[t], expected) << "B " << B << " thread " << t;
      EXPECT_EQ(inverses[t], synthesized) << "B " << B << " thread " << t;
    }
  }
}

TEST(SphericalTransform, GridWrappersTransformEveryShell) {
  const int B = 8, S = 3, n = 4 * B * B;
  R3SphericalGrid grid(2 * B, 2 * B, S);
  std::vector<double> samples = RandomSamples(B, 41);
  for (int k = 0; k < S; k++) {
    // Shell k occupies n consecutive values from k * n. Scaling by k + 1 makes the shells differ,
    // so that reading or writing the wrong one is noticed.
    for (int i = 0; i < n; i++) grid.GridValues()[k * n + i] = samples[i] * (k + 1);
  }
  R3SphericalHarmonics harmonics(B, S);
  EXPECT_EQ(ForwardSphericalHarmonicTransform(grid, harmonics), S * 2 * B);
  std::vector<double> expected(2 * B * B);
  for (int k = 0; k < S; k++) {
    R2ForwardSphericalHarmonicTransform(grid.GridValues() + k * n, expected.data(), 2 * B);
    const double* c = harmonics.ShellHarmonics(k)->Coefficients();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), c)) << "shell " << k;
  }

  // Back to samples: forward then inverse projects onto bandwidth B, and a second
  // forward transform gives the same coefficients again.
  R3SphericalGrid back(2 * B, 2 * B, S);
  EXPECT_EQ(InverseSphericalHarmonicTransform(harmonics, back), S * 2 * B);
  R3SphericalHarmonics again(B, S);
  ForwardSphericalHarmonicTransform(back, again);
  // Distances are squared, so 1e-24 stands for a relative error of 1e-12. The outermost shell has
  // the largest factor, 3, and hence the largest norm.
  EXPECT_LE(again.L2DistanceSquared(harmonics),
            1e-24 * harmonics.ShellHarmonics(S - 1)->L2NormSquared());
}

TEST(SphericalTransform, GridWrappersRefuseMismatchedSizes) {
  struct Case {
    const char* name;
    int xres, yres, zres, bandwidth, nshells;
  };
  // Each row breaks a condition of the forward wrapper: a coefficient shell for each grid shell,
  // equal resolutions in x and y, and an even latitude count that is twice the bandwidth.
  const Case cases[] = {
      {"fewer coefficient shells", 16, 16, 3, 8, 2},
      {"other bandwidth", 16, 16, 2, 4, 2},
      {"longitudes differ from latitudes", 12, 16, 2, 8, 2},
      {"odd latitude count", 15, 15, 2, 7, 2},
  };
  for (const Case& c : cases) {
    R3SphericalGrid grid(c.xres, c.yres, c.zres);
    R3SphericalHarmonics harmonics(c.bandwidth, c.nshells);
    // The value 5 is a marker: finding it unchanged after the call shows that the first
    // coefficient was not overwritten.
    harmonics.Clear(5.0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ForwardSphericalHarmonicTransform(grid, harmonics), 0) << c.name;
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty()) << c.name;
    EXPECT_EQ(harmonics.ShellHarmonics(0)->Coefficients()[0], 5.0) << c.name;
  }
  // The inverse needs at least as many grid shells as coefficient shells.
  R3SphericalGrid grid(16, 16, 1);
  R3SphericalHarmonics harmonics(8, 2);
  // Nonzero coefficients make an unwanted synthesis visible in the grid, whose first value is
  // expected to be still 0 afterwards.
  harmonics.Clear(1.0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(InverseSphericalHarmonicTransform(harmonics, grid), 0);
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  EXPECT_EQ(grid.GridValues()[0], 0.0);

  // Nothing to transform is no failure to report.
  R3SphericalGrid empty(16, 16, 0);
  R3SphericalHarmonics none(8, 0);
  // A successful call returns shells times 2B, so zero shells give 0, the same number a refusal
  // returns.
  EXPECT_EQ(ForwardSphericalHarmonicTransform(empty, none), 0);
  EXPECT_EQ(InverseSphericalHarmonicTransform(none, empty), 0);
}

}  // namespace
