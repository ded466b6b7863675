#include "foundation/RNSvd.h"

#include <cmath>
#include <new>

namespace {

// Square root of a*a + b*b without destructive overflow or underflow.
double Pythag(double a, double b) {
  double aa = fabs(a), ab = fabs(b);
  if (aa > ab) return aa * sqrt(1.0 + (ab / aa) * (ab / aa));
  if (ab == 0.0) return 0.0;
  return ab * sqrt(1.0 + (aa / ab) * (aa / ab));
}

// Sign opposite to f for the Householder diagonal: cancellation is avoided in f - g.
double OppositeNorm(double f, double s) { return (f > 0) ? -sqrt(s) : sqrt(s); }

// Golub-Kahan-Reinsch on an m x n matrix with m >= n, stored by rows in a. On return a
// holds U (m x n), w the n singular values (unsorted, >= 0) and v the n x n matrix V.
void Decompose(int m, int n, double* a, double* w, double* v, double* rv1, int max_passes) {
#define A(i, j) a[(i)*n + (j)]
#define V(i, j) v[(i)*n + (j)]
  double g = 0, scale = 0, anorm = 0;
  int l = 0;

  // Householder reduction to upper bidiagonal form: diagonal in w, superdiagonal in rv1.
  for (int i = 0; i < n; i++) {
    l = i + 1;
    rv1[i] = scale * g;
    g = scale = 0;
    double s = 0;
    if (i < m) {
      for (int k = i; k < m; k++) scale += fabs(A(k, i));
      if (scale != 0) {
        for (int k = i; k < m; k++) {
          A(k, i) /= scale;
          s += A(k, i) * A(k, i);
        }
        double f = A(i, i);
        g = OppositeNorm(f, s);
        double h = f * g - s;
        A(i, i) = f - g;
        for (int j = l; j < n; j++) {
          double sum = 0;
          for (int k = i; k < m; k++) sum += A(k, i) * A(k, j);
          double fj = sum / h;
          for (int k = i; k < m; k++) A(k, j) += fj * A(k, i);
        }
        for (int k = i; k < m; k++) A(k, i) *= scale;
      }
    }
    w[i] = scale * g;
    g = scale = 0;
    s = 0;
    if (i < m && i != n - 1) {
      for (int k = l; k < n; k++) scale += fabs(A(i, k));
      if (scale != 0) {
        for (int k = l; k < n; k++) {
          A(i, k) /= scale;
          s += A(i, k) * A(i, k);
        }
        double f = A(i, l);
        g = OppositeNorm(f, s);
        double h = f * g - s;
        A(i, l) = f - g;
        for (int k = l; k < n; k++) rv1[k] = A(i, k) / h;
        for (int j = l; j < m; j++) {
          double sum = 0;
          for (int k = l; k < n; k++) sum += A(j, k) * A(i, k);
          for (int k = l; k < n; k++) A(j, k) += sum * rv1[k];
        }
        for (int k = l; k < n; k++) A(i, k) *= scale;
      }
    }
    double t = fabs(w[i]) + fabs(rv1[i]);
    if (t > anorm) anorm = t;
  }

  // Accumulate the right-hand transformations into V.
  for (int i = n - 1; i >= 0; i--) {
    if (i < n - 1) {
      if (g != 0) {
        // Double division avoids a possible underflow.
        for (int j = l; j < n; j++) V(j, i) = (A(i, j) / A(i, l)) / g;
        for (int j = l; j < n; j++) {
          double s = 0;
          for (int k = l; k < n; k++) s += A(i, k) * V(k, j);
          for (int k = l; k < n; k++) V(k, j) += s * V(k, i);
        }
      }
      for (int j = l; j < n; j++) V(i, j) = V(j, i) = 0;
    }
    V(i, i) = 1;
    g = rv1[i];
    l = i;
  }

  // Accumulate the left-hand transformations into U, in place of a.
  for (int i = n - 1; i >= 0; i--) {
    l = i + 1;
    g = w[i];
    for (int j = l; j < n; j++) A(i, j) = 0;
    if (g != 0) {
      g = 1 / g;
      for (int j = l; j < n; j++) {
        double s = 0;
        for (int k = l; k < m; k++) s += A(k, i) * A(k, j);
        double f = (s / A(i, i)) * g;
        for (int k = i; k < m; k++) A(k, j) += f * A(k, i);
      }
      for (int j = i; j < m; j++) A(j, i) *= g;
    } else {
      for (int j = i; j < m; j++) A(j, i) = 0;
    }
    A(i, i) += 1;
  }

  // Diagonalize the bidiagonal form with implicitly shifted QR sweeps.
  for (int k = n - 1; k >= 0; k--) {
    for (int its = 1; its <= max_passes; its++) {
      bool cancel = true;
      int nm = 0;
      for (l = k; l >= 0; l--) {
        nm = l - 1;
        // rv1[0] is always zero, so the scan stops at l = 0 at the latest.
        if (l == 0 || fabs(rv1[l]) + anorm == anorm) {
          cancel = false;
          break;
        }
        if (fabs(w[nm]) + anorm == anorm) break;
      }
      if (cancel) {
        // w[nm] is negligible: chase rv1[l] out of the block.
        double c = 0, s = 1;
        for (int i = l; i <= k; i++) {
          double f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (fabs(f) + anorm == anorm) break;
          g = w[i];
          double h = Pythag(f, g);
          w[i] = h;
          h = 1 / h;
          c = g * h;
          s = -f * h;
          for (int j = 0; j < m; j++) {
            double y = A(j, nm), z = A(j, i);
            A(j, nm) = y * c + z * s;
            A(j, i) = z * c - y * s;
          }
        }
      }
      double z = w[k];
      if (l == k) break;

      // Wilkinson shift from the trailing 2 x 2 block.
      double x = w[l];
      nm = k - 1;
      double y = w[nm];
      g = rv1[nm];
      double h = rv1[k];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
      g = Pythag(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + (f >= 0 ? fabs(g) : -fabs(g)))) - h)) / x;

      // Chase the bulge down with Givens rotations.
      double c = 1, s = 1;
      for (int j = l; j <= nm; j++) {
        int i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = Pythag(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        for (int jj = 0; jj < n; jj++) {
          double vx = V(jj, j), vz = V(jj, i);
          V(jj, j) = vx * c + vz * s;
          V(jj, i) = vz * c - vx * s;
        }
        z = Pythag(f, h);
        w[j] = z;
        if (z != 0) {
          z = 1 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (int jj = 0; jj < m; jj++) {
          double uy = A(jj, j), uz = A(jj, i);
          A(jj, j) = uy * c + uz * s;
          A(jj, i) = uz * c - uy * s;
        }
      }
      rv1[l] = 0;
      rv1[k] = f;
      w[k] = x;
    }
    // Later passes never touch w[k] again, so its sign is settled here, also for a value
    // the pass limit left unfinished: the ordering and the cut-off assume W >= 0.
    if (w[k] < 0) {
      w[k] = -w[k];
      for (int j = 0; j < n; j++) V(j, k) = -V(j, k);
    }
  }
#undef A
#undef V
}

}  // namespace

int RNSvdDecompose(int m, int n, const double* A, double* U, double* W, double* Vt,
                   int max_passes) {
  if (m <= 0 || n <= 0) return 0;
  if (max_passes < 0) max_passes = 0;
  // Work on the matrix with at least as many rows as columns; A = U W Vt is the
  // transpose of At = V W Ut.
  bool transposed = (m < n);
  int rows = transposed ? n : m;
  int cols = transposed ? m : n;
  int k = cols;
  double* a = new (std::nothrow) double[(size_t)rows * cols];
  double* v = new (std::nothrow) double[(size_t)cols * cols];
  double* w = new (std::nothrow) double[cols];
  double* rv1 = new (std::nothrow) double[cols];
  if (!a || !v || !w || !rv1) {
    delete[] a;
    delete[] v;
    delete[] w;
    delete[] rv1;
    return 0;
  }
  for (int i = 0; i < m; i++)
    for (int j = 0; j < n; j++) {
      if (transposed)
        a[j * cols + i] = A[i * n + j];
      else
        a[i * cols + j] = A[i * n + j];
    }

  Decompose(rows, cols, a, w, v, rv1, max_passes);

  // Sort into descending order by insertion, carrying the singular vectors along.
  // a holds the left vectors in columns (rows x k), v the right ones (cols x k).
  for (int i = 1; i < k; i++) {
    for (int j = i; j > 0 && w[j - 1] < w[j]; j--) {
      double t = w[j];
      w[j] = w[j - 1];
      w[j - 1] = t;
      for (int r = 0; r < rows; r++) {
        t = a[r * cols + j];
        a[r * cols + j] = a[r * cols + j - 1];
        a[r * cols + j - 1] = t;
      }
      for (int r = 0; r < cols; r++) {
        t = v[r * cols + j];
        v[r * cols + j] = v[r * cols + j - 1];
        v[r * cols + j - 1] = t;
      }
    }
  }

  for (int i = 0; i < k; i++) W[i] = w[i];
  if (!transposed) {
    for (int i = 0; i < m; i++)
      for (int j = 0; j < k; j++) U[i * k + j] = a[i * cols + j];
    for (int i = 0; i < k; i++)
      for (int j = 0; j < n; j++) Vt[i * n + j] = v[j * cols + i];
  } else {
    // A = (a W v^T)^T = v W a^T: U is v (m x k), Vt is a^T (k x n).
    for (int i = 0; i < m; i++)
      for (int j = 0; j < k; j++) U[i * k + j] = v[i * cols + j];
    for (int i = 0; i < k; i++)
      for (int j = 0; j < n; j++) Vt[i * n + j] = a[j * cols + i];
  }

  delete[] a;
  delete[] v;
  delete[] w;
  delete[] rv1;
  return 1;
}

void RNSvdBacksubstitute(int m, int n, const double* U, const double* W, const double* Vt,
                         const double* b, double tolerance, double* x) {
  int k = (m < n) ? m : n;
  for (int j = 0; j < n; j++) x[j] = 0;
  if (k <= 0) return;
  double cutoff = tolerance * W[0];
  for (int i = 0; i < k; i++) {
    // A zero singular value is dropped even when the cut-off is zero too.
    if (W[i] < cutoff || W[i] <= 0) continue;
    double s = 0;
    for (int r = 0; r < m; r++) s += U[r * k + i] * b[r];
    double coefficient = s / W[i];
    for (int j = 0; j < n; j++) x[j] += coefficient * Vt[i * n + j];
  }
}

int RNSvdSolve(int m, int n, const double* A, const double* b, double* x, double tolerance) {
  if (m <= 0 || n <= 0) return 0;
  int k = (m < n) ? m : n;
  double* U = new (std::nothrow) double[(size_t)m * k];
  double* W = new (std::nothrow) double[k];
  double* Vt = new (std::nothrow) double[(size_t)k * n];
  int ok = 0;
  if (U && W && Vt && RNSvdDecompose(m, n, A, U, W, Vt)) {
    RNSvdBacksubstitute(m, n, U, W, Vt, b, tolerance, x);
    ok = 1;
  }
  delete[] U;
  delete[] W;
  delete[] Vt;
  return ok;
}
