/*
 * Stores, compares and serialises spherical harmonic coefficients, for one sphere and for a stack
 * of shells that each own a one-sphere set. Allocations do not throw: a set that cannot get its
 * storage ends up empty, so callers check its bandwidth or shell count. Arithmetic on two stacks
 * first checks that they match and then sums the one-sphere results. Reading builds the new data
 * aside and swaps it in only once it is complete, and a stack is read and written as a count
 * followed by the one-sphere records back to back.
 */
#include "spherical/R3SphericalHarmonics.h"

#include <sys/types.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/RNBasics.h"
#include "foundation/RNFile.h"

// Largest bandwidth whose 2 B^2 doubles still fit the int count.
static const int kMaxBandwidth = 32767;

// Bytes left between the position of fp and its end, or -1 when the stream cannot
// seek (a pipe): such streams are read in growing chunks instead.
static long long RemainingBytes(FILE* fp) {
  // The position is restored after the detour to the end, because callers go on reading from it. A
  // position already past the end counts as 0 bytes left.
  off_t here = ftello(fp);
  if (here < 0) return -1;
  if (fseeko(fp, 0, SEEK_END) != 0) return -1;
  off_t end = ftello(fp);
  if (fseeko(fp, here, SEEK_SET) != 0) return -1;
  if (end < here) return 0;
  return (long long)(end - here);
}

// Reads count doubles from a stream that cannot seek; storage grows only with the
// data that actually arrives, so a hostile count cannot drive the allocation.
// Returns the new array (null for count 0) or sets ok to 0.
static double* ReadDoublesInChunks(FILE* fp, int count, int* ok) {
  *ok = 1;
  // An empty set is a success with a null array, so callers have to test ok and not the pointer.
  if (count == 0) return nullptr;
  int capacity = (count < 65536) ? count : 65536;
  double* data = new (std::nothrow) double[capacity];
  if (!data) {
    *ok = 0;
    return nullptr;
  }
  int nread = 0;
  while (nread < count) {
    if (nread == capacity) {
      // Doubling happens only while it stays within count, so the product can neither pass count
      // nor overflow. For count 200000 the capacity goes 65536, 131072, 200000.
      int grown = (capacity > count / 2) ? count : 2 * capacity;
      double* bigger = new (std::nothrow) double[grown];
      if (!bigger) {
        delete[] data;
        *ok = 0;
        return nullptr;
      }
      memcpy(bigger, data, sizeof(double) * (size_t)nread);
      delete[] data;
      data = bigger;
      capacity = grown;
    }
    // A short read is not yet the end: the loop asks again until a call delivers no complete
    // double, which means end of data or an error.
    size_t got = fread(data + nread, sizeof(double), (size_t)(capacity - nread), fp);
    nread += (int)got;
    if (got == 0) break;
  }
  if (nread < count) {
    delete[] data;
    *ok = 0;
    return nullptr;
  }
  return data;
}

R2SphericalHarmonics::R2SphericalHarmonics(int band_limit)
    : coefficients(nullptr), ncoefficients(0), bandwidth(0) {
  // Returning here leaves the empty state from the initialiser list. The upper limit keeps the
  // next product in range: 2 * 32767 * 32767 is 2147352578, while 32768 would give 2^31, one more
  // than a 32-bit int holds.
  if ((band_limit <= 0) || (band_limit > kMaxBandwidth)) return;
  int n = 2 * band_limit * band_limit;
  coefficients = new (std::nothrow) double[n];
  if (!coefficients) return;
  // Set only after the allocation succeeded, so a nonzero bandwidth implies that the coefficients
  // exist.
  bandwidth = band_limit;
  ncoefficients = n;
}

// The members must be null and 0 before the assignment, which reads the old count and may delete
// the old array.
R2SphericalHarmonics::R2SphericalHarmonics(const R2SphericalHarmonics& harmonics)
    : coefficients(nullptr), ncoefficients(0), bandwidth(0) {
  *this = harmonics;
}

R2SphericalHarmonics& R2SphericalHarmonics::operator=(const R2SphericalHarmonics& harmonics) {
  if (this == &harmonics) return *this;
  // The count is 2 B^2, so equal counts mean equal bandwidths and the existing array is reused.
  // Otherwise the set is made empty before allocating, and a failed allocation leaves it empty
  // instead of pointing at freed memory.
  if (ncoefficients != harmonics.ncoefficients) {
    delete[] coefficients;
    coefficients = nullptr;
    ncoefficients = 0;
    bandwidth = 0;
    if (harmonics.ncoefficients > 0) {
      coefficients = new (std::nothrow) double[harmonics.ncoefficients];
      if (!coefficients) return *this;
    }
  }
  // Two empty sets get here with null arrays, which must not be passed to memcpy.
  if (harmonics.ncoefficients > 0) {
    memcpy(coefficients, harmonics.coefficients, sizeof(double) * (size_t)harmonics.ncoefficients);
  }
  ncoefficients = harmonics.ncoefficients;
  bandwidth = harmonics.bandwidth;
  return *this;
}

R2SphericalHarmonics::~R2SphericalHarmonics() { delete[] coefficients; }

void R2SphericalHarmonics::Clear(double value) {
  for (int i = 0; i < ncoefficients; i++) coefficients[i] = value;
}

double R2SphericalHarmonics::L1Norm() const {
  double sum = 0.0;
  // Real and imaginary parts count separately, so this is not the sum of the complex moduli: 3 +
  // 4i contributes 7, not 5.
  for (int i = 0; i < ncoefficients; i++) sum += fabs(coefficients[i]);
  return sum;
}

double R2SphericalHarmonics::L1Norm(int l) const {
  double sum = 0.0;
  // The coefficients of one degree are not adjacent, since storage runs by order, so each is
  // looked up by index. With bandwidth 3, degree 1 has its real parts at positions 14, 2 and 6 for
  // m = -1, 0, 1. The degree must be below the bandwidth.
  for (int m = -l; m <= l; m++) sum += L1Norm(l, m);
  return sum;
}

double R2SphericalHarmonics::L1Norm(int l, int m) const {
  int i = Index(l, m);
  return fabs(coefficients[i]) + fabs(coefficients[i + 1]);
}

double R2SphericalHarmonics::L2NormSquared() const {
  double sum = 0.0;
  for (int i = 0; i < ncoefficients; i++) sum += coefficients[i] * coefficients[i];
  return sum;
}

double R2SphericalHarmonics::L2NormSquared(int l) const {
  double sum = 0.0;
  for (int m = -l; m <= l; m++) sum += L2NormSquared(l, m);
  return sum;
}

static int SameBandwidth(const R2SphericalHarmonics& a, const R2SphericalHarmonics& b) {
  // Equal bandwidths give the same count and the same layout, which lets the callers pair doubles
  // by plain position.
  if (a.Bandwidth() == b.Bandwidth()) return 1;
  RNFail("Spherical harmonics of different bandwidths (%d and %d)", a.Bandwidth(), b.Bandwidth());
  return 0;
}

double R2SphericalHarmonics::Dot(const R2SphericalHarmonics& other) const {
  if (!SameBandwidth(*this, other)) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < ncoefficients; i++) sum += coefficients[i] * other.coefficients[i];
  return sum;
}

double R2SphericalHarmonics::L1Distance(const R2SphericalHarmonics& other) const {
  // An infinite distance keeps a mismatched pair from passing for a close match; 0 would mean
  // identical sets.
  if (!SameBandwidth(*this, other)) return HUGE_VAL;
  double sum = 0.0;
  for (int i = 0; i < ncoefficients; i++) sum += fabs(coefficients[i] - other.coefficients[i]);
  return sum;
}

double R2SphericalHarmonics::L2DistanceSquared(const R2SphericalHarmonics& other) const {
  if (!SameBandwidth(*this, other)) return HUGE_VAL;
  double sum = 0.0;
  for (int i = 0; i < ncoefficients; i++) {
    double d = coefficients[i] - other.coefficients[i];
    sum += d * d;
  }
  return sum;
}

int R2SphericalHarmonics::Print(FILE* fp) const {
  if (!fp) fp = stdout;
  for (int l = 0; l < bandwidth; l++) {
    for (int m = -l; m <= l; m++) {
      fprintf(fp, "( %g %g )", RealCoefficient(l, m), ImaginaryCoefficient(l, m));
    }
    fprintf(fp, "\n");
  }
  return ncoefficients;
}

int R2SphericalHarmonics::WriteCoefficients(FILE* fp) const {
  if (!fp) fp = stdout;
  // The header is the raw int and the doubles follow in the machine's own byte order, so a file
  // suits machines with the same representation.
  int b = bandwidth;
  if (fwrite(&b, sizeof(int), 1, fp) != 1) {
    RNFail("Unable to write bandwidth to spherical harmonics file");
    return -1;
  }
  if (ncoefficients > 0) {
    if (fwrite(coefficients, sizeof(double), (size_t)ncoefficients, fp) != (size_t)ncoefficients) {
      RNFail("Unable to write coefficients to spherical harmonics file");
      return -1;
    }
  }
  return ncoefficients;
}

int R2SphericalHarmonics::Write(FILE* fp) const {
  int status = WriteCoefficients(fp);
  // Folding -1 into 0 makes a failure and a correctly written empty set look alike to callers of
  // this method; code that must tell them apart uses WriteCoefficients.
  return (status < 0) ? 0 : status;
}

int R2SphericalHarmonics::WriteFile(const char* filename) const {
  FILE* fp = fopen(filename, "wb");
  if (!fp) {
    RNFail("Unable to open file %s", filename);
    return 0;
  }
  int status = Write(fp);
  // Buffered data may reach the disk only at fclose, so its result decides success too. It is
  // called whatever the status, and the status test avoids a second report after a failed write.
  if (fclose(fp) != 0 && status) {
    RNFail("Unable to write coefficients to spherical harmonics file");
    status = 0;
  }
  return status;
}

int R2SphericalHarmonics::Read(FILE* fp) {
  int status = ReadCoefficients(fp);
  return (status < 0) ? 0 : status;
}

int R2SphericalHarmonics::ReadCoefficients(FILE* fp) {
  if (!fp) fp = stdin;
  int b = 0;
  if (fread(&b, sizeof(int), 1, fp) != 1) {
    RNFail("Unable to read bandwidth from spherical harmonics file");
    return -1;
  }
  // This must come before the count is computed, because a larger bandwidth would overflow the int
  // product below.
  if ((b < 0) || (b > kMaxBandwidth)) {
    RNFail("Invalid bandwidth %d in spherical harmonics file", b);
    return -1;
  }
  int n = 2 * b * b;

  // The count is checked against the file before anything is allocated for it.
  double* data = nullptr;
  long long remaining = RemainingBytes(fp);
  if (remaining >= 0) {
    // The product is formed in long long, as the byte count can exceed an int. Bandwidth 4 needs
    // 32 doubles, or 256 bytes. Extra bytes are accepted, because in a shell file the next record
    // follows directly.
    if (remaining < (long long)sizeof(double) * n) {
      RNFail("Unable to read %d coefficients from spherical harmonics file", n);
      return -1;
    }
    if (n > 0) {
      data = new (std::nothrow) double[n];
      if (!data) {
        RNFail("Unable to allocate %d coefficients for spherical harmonics", n);
        return -1;
      }
      if (fread(data, sizeof(double), (size_t)n, fp) != (size_t)n) {
        delete[] data;
        RNFail("Unable to read %d coefficients from spherical harmonics file", n);
        return -1;
      }
    }
  } else {
    int ok = 0;
    data = ReadDoublesInChunks(fp, n, &ok);
    if (!ok) {
      RNFail("Unable to read %d coefficients from spherical harmonics file", n);
      return -1;
    }
  }

  // Nothing can fail from here on, so the old array is given up only now and the set takes
  // ownership of data, which is null for bandwidth 0.
  delete[] coefficients;
  coefficients = data;
  bandwidth = b;
  ncoefficients = n;
  return ncoefficients;
}

int R2SphericalHarmonics::ReadFile(const char* filename) {
  if (!RNIsRegularFile(filename)) return 0;
  FILE* fp = fopen(filename, "rb");
  if (!fp) {
    RNFail("Unable to open file %s", filename);
    return 0;
  }
  int status = Read(fp);
  fclose(fp);
  return status;
}

R3SphericalHarmonics::R3SphericalHarmonics(int bandwidth, int shell_count)
    : shells(nullptr), nshells(0) {
  if ((shell_count <= 0) || (bandwidth < 0)) return;
  shells = new (std::nothrow) R2SphericalHarmonics*[shell_count];
  if (!shells) return;
  // Null entries let Release run on a partly filled array, since deleting a null pointer does
  // nothing.
  for (int k = 0; k < shell_count; k++) shells[k] = nullptr;
  nshells = shell_count;
  for (int k = 0; k < nshells; k++) {
    shells[k] = new (std::nothrow) R2SphericalHarmonics(bandwidth);
    // The one-sphere constructor signals failure only by staying at bandwidth 0, hence the
    // comparison. A requested bandwidth of 0 passes and gives valid empty shells.
    if (!shells[k] || (shells[k]->Bandwidth() != bandwidth)) {
      // Any shell short of its storage leaves a set without shells, which callers
      // detect through NShells().
      Release();
      return;
    }
  }
}

R3SphericalHarmonics::R3SphericalHarmonics(const R3SphericalHarmonics& harmonics)
    : shells(nullptr), nshells(0) {
  *this = harmonics;
}

R3SphericalHarmonics& R3SphericalHarmonics::operator=(const R3SphericalHarmonics& harmonics) {
  if (this == &harmonics) return *this;
  // The old shells go first, so a failed copy leaves no shells rather than the previous contents.
  Release();
  if (harmonics.nshells <= 0) return *this;
  shells = new (std::nothrow) R2SphericalHarmonics*[harmonics.nshells];
  if (!shells) return *this;
  for (int k = 0; k < harmonics.nshells; k++) shells[k] = nullptr;
  nshells = harmonics.nshells;
  for (int k = 0; k < nshells; k++) {
    const R2SphericalHarmonics* source = harmonics.shells[k];
    shells[k] = new (std::nothrow) R2SphericalHarmonics(*source);
    // A copy that ran out of memory is empty, which shows as a count different from its source.
    if (!shells[k] || (shells[k]->NCoefficients() != source->NCoefficients())) {
      Release();
      return *this;
    }
  }
  return *this;
}

R3SphericalHarmonics::~R3SphericalHarmonics() { Release(); }

void R3SphericalHarmonics::Release() {
  if (shells) {
    for (int k = 0; k < nshells; k++) delete shells[k];
    delete[] shells;
  }
  // Resetting both members makes a repeated call harmless and leaves a valid empty set for the
  // caller to refill.
  shells = nullptr;
  nshells = 0;
}

void R3SphericalHarmonics::Clear(double value) {
  for (int k = 0; k < nshells; k++) shells[k]->Clear(value);
}

double R3SphericalHarmonics::L2Norm() const {
  const int n = nshells;
  if (n < 2) return 0.0;
  // The factors are converted before multiplying, so the cubes cannot overflow an int.
  double V = (double)(n - 1) * (double)(n - 1) * (double)(n - 1);
  double weighted = 0.0;
  double weights = 0.0;
  // Shell 0 has radius 0 and no volume, so its energy does not enter. With three shells V is 8,
  // the volume shares are 1/8 and 7/8, and the weights are 1/64 and 49/64. The outer share is
  // positive, so the sum of weights is not 0.
  for (int k = 1; k < n; k++) {
    double outer = (double)k * (double)k * (double)k;
    double inner = (double)(k - 1) * (double)(k - 1) * (double)(k - 1);
    double d = (outer - inner) / V;
    double w = d * d;
    weighted += w * shells[k]->L2NormSquared();
    weights += w;
  }
  return (4.0 / 3.0) * RN_PI * V * sqrt(weighted / weights);
}

double R3SphericalHarmonics::L2NormSquared() const {
  double norm = L2Norm();
  return norm * norm;
}

int R3SphericalHarmonics::CheckCompatible(const R3SphericalHarmonics& other) const {
  if (other.nshells != nshells) {
    RNFail("Spherical harmonics of different shell counts (%d and %d)", nshells, other.nshells);
    return 0;
  }
  // Shells are compared pair by pair because one set may mix bandwidths; looking at shell 0 alone
  // would not be enough. Two sets without shells are compatible.
  for (int k = 0; k < nshells; k++) {
    if (!SameBandwidth(*shells[k], *other.shells[k])) return 0;
  }
  return 1;
}

double R3SphericalHarmonics::Dot(const R3SphericalHarmonics& other) const {
  if (!CheckCompatible(other)) return 0.0;
  double sum = 0.0;
  for (int k = 0; k < nshells; k++) sum += shells[k]->Dot(*other.shells[k]);
  return sum;
}

double R3SphericalHarmonics::L1Distance(const R3SphericalHarmonics& other) const {
  // Checking the whole stack first means that no sum is started for sets that differ in a later
  // shell.
  if (!CheckCompatible(other)) return HUGE_VAL;
  double sum = 0.0;
  for (int k = 0; k < nshells; k++) sum += shells[k]->L1Distance(*other.shells[k]);
  return sum;
}

double R3SphericalHarmonics::L2DistanceSquared(const R3SphericalHarmonics& other) const {
  if (!CheckCompatible(other)) return HUGE_VAL;
  double sum = 0.0;
  for (int k = 0; k < nshells; k++) sum += shells[k]->L2DistanceSquared(*other.shells[k]);
  return sum;
}

int R3SphericalHarmonics::Print(FILE* fp) const {
  if (!fp) fp = stdout;
  // Each shell prints with its own bandwidth: a set read from a file may mix them.
  for (int k = 0; k < nshells; k++) {
    shells[k]->Print(fp);
    fprintf(fp, "\n");
  }
  return nshells;
}

int R3SphericalHarmonics::Write(FILE* fp) const {
  if (!fp) fp = stdout;
  int n = nshells;
  if (fwrite(&n, sizeof(int), 1, fp) != 1) {
    RNFail("Unable to write nshells to spherical harmonics file");
    return 0;
  }
  // Every shell is attempted; any failure (already reported) fails the whole write.
  int status = nshells;
  for (int k = 0; k < nshells; k++) {
    // WriteCoefficients is used instead of Write because an empty shell legitimately returns 0,
    // and only a negative result is a failure.
    if (shells[k]->WriteCoefficients(fp) < 0) status = 0;
  }
  return status;
}

int R3SphericalHarmonics::WriteFile(const char* filename) const {
  FILE* fp = fopen(filename, "wb");
  if (!fp) {
    RNFail("Unable to open voxel file %s", filename);
    return 0;
  }
  int status = Write(fp);
  if (fclose(fp) != 0 && status) {
    RNFail("Unable to write coefficients to spherical harmonics file");
    status = 0;
  }
  return status;
}

int R3SphericalHarmonics::Read(FILE* fp) {
  if (!fp) fp = stdin;
  int n = 0;
  if (fread(&n, sizeof(int), 1, fp) != 1) {
    RNFail("Unable to read nshells from spherical harmonics file");
    return 0;
  }
  if (n < 0) {
    RNFail("Invalid number of shells %d in spherical harmonics file", n);
    return 0;
  }
  // Every shell takes at least its 4-byte bandwidth.
  long long remaining = RemainingBytes(fp);
  // A seekable file is checked before any shell is allocated: 3 shells need at least 12 bytes. The
  // widening keeps n * 4 from overflowing.
  if ((remaining >= 0) && ((long long)n * 4 > remaining)) {
    RNFail("Unable to read %d shells from spherical harmonics file", n);
    return 0;
  }

  // Shells are read into a new array that replaces the old one only when every
  // shell has been read; its storage grows with the shells actually read.
  R2SphericalHarmonics** result = nullptr;
  int capacity = 0;
  for (int k = 0; k < n; k++) {
    if (k == capacity) {
      // Starts with at most 1024 slots and doubles without passing n: for 3000 shells the capacity
      // goes 1024, 2048, 3000.
      int grown =
          (capacity == 0) ? ((n < 1024) ? n : 1024) : ((capacity > n / 2) ? n : 2 * capacity);
      R2SphericalHarmonics** bigger = new (std::nothrow) R2SphericalHarmonics*[grown];
      if (bigger) {
        // Only the pointers move; the shells stay where they are, so deleting the old array below
        // does not touch them.
        for (int i = 0; i < k; i++) bigger[i] = result[i];
      }
      delete[] result;
      result = bigger;
      capacity = grown;
      if (!result) {
        RNFail("Unable to allocate %d shells for spherical harmonics", n);
        return 0;
      }
    }
    R2SphericalHarmonics* shell = new (std::nothrow) R2SphericalHarmonics(0);
    // Reading consumes exactly one record and leaves the stream at the next shell. An empty shell
    // returns 0 and is kept; -1 discards the shells read so far and leaves this set untouched.
    if (!shell || (shell->ReadCoefficients(fp) < 0)) {
      delete shell;
      for (int i = 0; i < k; i++) delete result[i];
      delete[] result;
      return 0;
    }
    result[k] = shell;
  }

  // A count of 0 also arrives here, with a null array: the old shells are released and the result
  // 0 equals that of a failure.
  Release();
  shells = result;
  nshells = n;
  return nshells;
}

int R3SphericalHarmonics::ReadFile(const char* filename) {
  if (!RNIsRegularFile(filename)) return 0;
  FILE* fp = fopen(filename, "rb");
  if (!fp) {
    RNFail("Unable to open voxel file %s", filename);
    return 0;
  }
  int status = Read(fp);
  fclose(fp);
  return status;
}
