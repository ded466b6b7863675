// Complex spherical harmonic coefficients of one sphere (R2SphericalHarmonics) and
// of every shell of a spherical grid (R3SphericalHarmonics).
//
// Coefficient (l, m), 0 <= l < B and -l <= m <= l, is stored as its real part at
// Index(l, m) and its imaginary part right after it. The coefficients run in blocks
// of one order each, degree increasing inside a block: orders 0, 1, ..., B - 1 first,
// then -(B - 1), ..., -1. The harmonics are the orthonormal complex ones with the
// Condon-Shortley phase, so a real function has c(l, -m) = (-1)^m conj(c(l, m)).
#ifndef SIGMESH_SPHERICAL_R3SPHERICALHARMONICS_H
#define SIGMESH_SPHERICAL_R3SPHERICALHARMONICS_H

#include <cstdio>

class R2SphericalGrid;

class R2SphericalHarmonics {
 public:
  // Bandwidth B with 2 B^2 undefined coefficients. A negative bandwidth, one whose
  // 2 B^2 does not fit in an int, or an allocation failure gives an empty set of
  // bandwidth 0 (Coefficients() null).
  explicit R2SphericalHarmonics(int bandwidth);
  R2SphericalHarmonics(const R2SphericalHarmonics& harmonics);
  R2SphericalHarmonics& operator=(const R2SphericalHarmonics& harmonics);
  ~R2SphericalHarmonics();

  int Bandwidth() const { return bandwidth; }
  int NCoefficients() const { return ncoefficients; }
  double* Coefficients() { return coefficients; }
  const double* Coefficients() const { return coefficients; }

  // Position of the real part of coefficient (l, m) in Coefficients(); degree and
  // order are not range checked.
  int Index(int l, int m) const { return CoefficientIndex(bandwidth, l, m); }
  // The same position for any bandwidth, without a set.
  static int CoefficientIndex(int bandwidth, int l, int m) {
    const int B = bandwidth;
    int p = (m >= 0) ? m * B - m * (m - 1) / 2 + (l - m)
                     : (B - 1) * (B + 2) / 2 + 1 + (B - 1 + m) * (B + m) / 2 + (l + m);
    return 2 * p;
  }
  double RealCoefficient(int l, int m) const { return coefficients[Index(l, m)]; }
  double ImaginaryCoefficient(int l, int m) const { return coefficients[Index(l, m) + 1]; }
  void SetRealCoefficient(int l, int m, double value) { coefficients[Index(l, m)] = value; }
  void SetImaginaryCoefficient(int l, int m, double value) {
    coefficients[Index(l, m) + 1] = value;
  }

  // Every double, real and imaginary parts alike, becomes value.
  void Clear(double value);

  // Norms over all doubles, over the 2l + 1 coefficients of degree l, or of one
  // coefficient (negative orders too).
  double L1Norm() const;
  double L1Norm(int l) const;
  double L1Norm(int l, int m) const;
  double L2NormSquared() const;
  double L2NormSquared(int l) const;
  double L2NormSquared(int l, int m) const {
    int i = Index(l, m);
    return coefficients[i] * coefficients[i] + coefficients[i + 1] * coefficients[i + 1];
  }

  // Sums over corresponding doubles. Sets of different bandwidths are reported;
  // Dot then gives 0 and the distances give HUGE_VAL.
  double Dot(const R2SphericalHarmonics& other) const;
  double L1Distance(const R2SphericalHarmonics& other) const;
  double L2DistanceSquared(const R2SphericalHarmonics& other) const;

  // One line per degree with "( re im )" for m = -l ... l. Null fp is standard
  // output. Returns NCoefficients().
  int Print(FILE* fp = nullptr) const;

  // The inverse transform of these coefficients into the samples of grid, which must be
  // 2B x 2B for this bandwidth B. Returns 2B; 0 when the sizes do not fit (reported, nothing
  // written).
  int InverseSphericalHarmonicTransform(R2SphericalGrid& grid) const;

  // Binary file: int32 bandwidth, then the 2 B^2 doubles. Write returns
  // NCoefficients(), 0 on failure. Read returns the number of doubles read, 0 on
  // failure; a bandwidth that is negative or more than the file holds is refused,
  // and a failed read leaves the set as it was. Null fp is standard output/input.
  int Write(FILE* fp = nullptr) const;
  int WriteFile(const char* filename) const;
  int Read(FILE* fp = nullptr);
  int ReadFile(const char* filename);

 private:
  friend class R3SphericalHarmonics;
  // As Read and Write, but -1 on failure so that an empty set (result 0) that was
  // read or written correctly is told apart from a failure.
  int ReadCoefficients(FILE* fp);
  int WriteCoefficients(FILE* fp) const;

  double* coefficients;
  int ncoefficients;
  int bandwidth;
};

class R3SphericalHarmonics {
 public:
  // nshells sets of the given bandwidth. With nshells <= 0, a negative bandwidth or
  // an allocation failure the set has no shells (NShells() is 0).
  R3SphericalHarmonics(int bandwidth, int nshells);
  R3SphericalHarmonics(const R3SphericalHarmonics& harmonics);
  R3SphericalHarmonics& operator=(const R3SphericalHarmonics& harmonics);
  ~R3SphericalHarmonics();

  int NShells() const { return nshells; }
  R2SphericalHarmonics* ShellHarmonics(int k) { return shells[k]; }
  const R2SphericalHarmonics* ShellHarmonics(int k) const { return shells[k]; }
  // Bandwidth of shell 0, 0 without shells.
  int Bandwidth() const { return (nshells > 0) ? shells[0]->Bandwidth() : 0; }
  // nshells times the count of shell 0, 0 without shells.
  int NCoefficients() const { return (nshells > 0) ? nshells * shells[0]->NCoefficients() : 0; }

  void Clear(double value);

  double L2NormSquared(int shell) const { return shells[shell]->L2NormSquared(); }
  double L2NormSquared(int shell, int l) const { return shells[shell]->L2NormSquared(l); }
  double L2NormSquared(int shell, int l, int m) const { return shells[shell]->L2NormSquared(l, m); }

  // Volume of the ball of radius nshells - 1 times the root of the mean shell
  // energy weighted by the squared volume shares of the shells; 0 with fewer than
  // two shells, where the ball has no volume.
  double L2Norm() const;
  double L2NormSquared() const;

  // Sums over the shells of the per-shell results. Sets whose shell counts or
  // bandwidths differ are reported; Dot then gives 0 and the distances HUGE_VAL.
  double Dot(const R3SphericalHarmonics& other) const;
  double L1Distance(const R3SphericalHarmonics& other) const;
  double L2DistanceSquared(const R3SphericalHarmonics& other) const;

  // Every shell's lines (with its own bandwidth), each shell followed by an empty
  // line. Returns NShells().
  int Print(FILE* fp = nullptr) const;

  // Binary file: int32 shell count, then every shell as a coefficient-set file.
  // Write returns NShells(), 0 on failure. Read returns the number of shells read,
  // 0 on failure; a count that is negative or more than the file holds is refused,
  // and a failed read leaves the set as it was.
  int Write(FILE* fp = nullptr) const;
  int WriteFile(const char* filename) const;
  int Read(FILE* fp = nullptr);
  int ReadFile(const char* filename);

 private:
  int CheckCompatible(const R3SphericalHarmonics& other) const;
  void Release();

  R2SphericalHarmonics** shells;
  int nshells;
};

#endif
