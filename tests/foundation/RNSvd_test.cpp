/*
 * Checks the singular value decomposition A = U W Vt and the linear solvers built on it. Decompose
 * runs the routine, and ExpectValidDecomposition tests the properties any correct result has
 * instead of fixed factors, since the vectors of a pair may both flip sign. Other tests cover the
 * pass limit, exact values for simple matrices, rejected sizes and the dropping of small singular
 * values when solving.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/RNBasics.h"

namespace {

// Matrices are stored row by row, with k the smaller of m and n. U is m by k with entry (i, l) at
// i * k + l, W holds k values, and Vt is k by n with entry (l, j) at l * n + j.
struct Svd {
  int m, n, k;
  std::vector<double> U, W, Vt;
};

Svd Decompose(int m, int n, const std::vector<double>& A) {
  Svd s{m, n, std::min(m, n), {}, {}, {}};
  // The outputs start as NAN so that an entry the routine fails to write spoils the later
  // comparisons instead of passing as a plausible zero.
  s.U.assign(m * s.k, NAN);
  s.W.assign(s.k, NAN);
  s.Vt.assign(s.k * n, NAN);
  EXPECT_EQ(RNSvdDecompose(m, n, A.data(), s.U.data(), s.W.data(), s.Vt.data()), 1);
  return s;
}

// U W Vt rebuilds A; U's columns and Vt's rows are orthonormal; W descends and is >= 0.
void ExpectValidDecomposition(const Svd& s, const std::vector<double>& A, const char* name) {
  for (int i = 0; i < s.m; i++)
    for (int j = 0; j < s.n; j++) {
      double sum = 0;
      for (int l = 0; l < s.k; l++) sum += s.U[i * s.k + l] * s.W[l] * s.Vt[l * s.n + j];
      EXPECT_NEAR(sum, A[i * s.n + j], 1e-12) << name << " entry " << i << "," << j;
    }
  // These checks matter most for zero singular values: such a term adds nothing to the rebuilt
  // matrix, so wrong vectors for it would show up only here.
  for (int a = 0; a < s.k; a++) {
    EXPECT_GE(s.W[a], 0.0) << name;
    if (a > 0) {
      EXPECT_GE(s.W[a - 1], s.W[a]) << name;
    }
    for (int b = 0; b < s.k; b++) {
      double uu = 0, vv = 0;
      for (int i = 0; i < s.m; i++) uu += s.U[i * s.k + a] * s.U[i * s.k + b];
      for (int j = 0; j < s.n; j++) vv += s.Vt[a * s.n + j] * s.Vt[b * s.n + j];
      EXPECT_NEAR(uu, a == b ? 1.0 : 0.0, 1e-12) << name << " U columns " << a << "," << b;
      EXPECT_NEAR(vv, a == b ? 1.0 : 0.0, 1e-12) << name << " Vt rows " << a << "," << b;
    }
  }
}

TEST(RNSvd, ReconstructsMatricesOfEveryShape) {
  // The set covers square, tall, wide, single-row and single-column shapes, rank-deficient
  // matrices, and equal singular values, where the vectors are not unique even up to sign.
  struct Case {
    const char* name;
    int m, n;
    std::vector<double> A;
  } cases[] = {
      {"identity", 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"general", 3, 3, {2, -1, 0.5, 4, 3, -2, -1, 0.25, 7}},
      {"rank two", 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"rank one", 3, 3, {1, 2, 3, 2, 4, 6, -1, -2, -3}},
      {"symmetric", 3, 3, {4, 1, 2, 1, 3, 0, 2, 0, 5}},
      {"tall", 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"wide", 2, 3, {1, 0, 2, -1, 3, 1}},
      {"wide rank one", 2, 4, {1, 2, 3, 4, 2, 4, 6, 8}},
      {"column", 3, 1, {3, 0, 4}},
      {"row", 1, 3, {0, -3, 4}},
      {"scalar", 1, 1, {-2}},
      {"repeated values", 3, 3, {0, 2, 0, 2, 0, 0, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    Svd s = Decompose(c.m, c.n, c.A);
    ExpectValidDecomposition(s, c.A, c.name);
  }
}

// With too few QR passes the values stay unfinished, yet each must come out
// non-negative with its vectors signed to match: the pairs still satisfy
// (column i of U) . A (row i of Vt) = W[i], and the vectors stay orthonormal.
TEST(RNSvd, ValuesLeftUnfinishedByThePassLimitAreNonNegative) {
  struct Case {
    const char* name;
    int m, n;
    std::vector<double> A;
  } cases[] = {
      {"positive square", 3, 3, {2, 1, 1, 1, 3, 1, 1, 1, 4}},
      {"positive tall", 4, 3, {5, 1, 2, 1, 4, 1, 2, 1, 3, 1, 1, 1}},
      {"positive wide", 2, 3, {3, 1, 2, 1, 2, 1}},
  };
  for (const Case& c : cases) {
    // The value goes in as the last argument, the limit on passes; 0 allows none at all.
    for (int passes : {0, 1}) {
      int k = std::min(c.m, c.n);
      std::vector<double> U(c.m * k), W(k), Vt(k * c.n);
      ASSERT_EQ(RNSvdDecompose(c.m, c.n, c.A.data(), U.data(), W.data(), Vt.data(), passes), 1);
      for (int i = 0; i < k; i++) {
        EXPECT_GE(W[i], 0.0) << c.name << " passes " << passes << " value " << i;
        if (i > 0) {
          EXPECT_GE(W[i - 1], W[i]) << c.name << " passes " << passes;
        }
        // Only matching pairs are multiplied out. Rebuilding A as in the other tests would also
        // need the products of unlike pairs to vanish, which is not given while the values are
        // unfinished.
        double uav = 0;
        for (int r = 0; r < c.m; r++)
          for (int j = 0; j < c.n; j++) uav += U[r * k + i] * c.A[r * c.n + j] * Vt[i * c.n + j];
        EXPECT_NEAR(uav, W[i], 1e-12) << c.name << " passes " << passes << " value " << i;
        for (int b = 0; b < k; b++) {
          double uu = 0, vv = 0;
          for (int r = 0; r < c.m; r++) uu += U[r * k + i] * U[r * k + b];
          for (int j = 0; j < c.n; j++) vv += Vt[i * c.n + j] * Vt[b * c.n + j];
          EXPECT_NEAR(uu, i == b ? 1.0 : 0.0, 1e-12) << c.name;
          EXPECT_NEAR(vv, i == b ? 1.0 : 0.0, 1e-12) << c.name;
        }
      }
    }
  }
}

TEST(RNSvd, RankDeficientMatricesHaveZeroSingularValues) {
  Svd two = Decompose(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_GT(two.W[1], 1e-6);
  EXPECT_NEAR(two.W[2], 0.0, 1e-12);
  Svd one = Decompose(2, 4, {1, 2, 3, 4, 2, 4, 6, 8});
  // The matrix is the column (1, 2) times the row (1, 2, 3, 4). Their squared lengths are 5 and
  // 30, so its single nonzero value is sqrt(150), about 12.25.
  EXPECT_NEAR(one.W[0], sqrt(5.0 * 30.0), 1e-12);
  EXPECT_NEAR(one.W[1], 0.0, 1e-12);
}

TEST(RNSvd, DiagonalMatrixGivesSortedValuesAndPermutations) {
  Svd s = Decompose(3, 3, {1, 0, 0, 0, 3, 0, 0, 0, 2});
  EXPECT_EQ(s.W, (std::vector<double>{3, 2, 1}));
  // The diagonal is 1, 3, 2, so the value 3 belongs to position 1, 2 to position 2, and 1 to
  // position 0.
  const int row_of[3] = {1, 2, 0};  // singular value i sits at diagonal position row_of[i]
  for (int i = 0; i < 3; i++) {
    for (int r = 0; r < 3; r++) {
      // Absolute values are compared because a column of U and its row of Vt may both be negated
      // without changing the product.
      EXPECT_NEAR(fabs(s.U[r * 3 + i]), r == row_of[i] ? 1.0 : 0.0, 1e-15);
      EXPECT_NEAR(fabs(s.Vt[i * 3 + r]), r == row_of[i] ? 1.0 : 0.0, 1e-15);
    }
    // Signs of matching column and row pairs agree, so the products are positive.
    EXPECT_GT(s.U[row_of[i] * 3 + i] * s.Vt[i * 3 + row_of[i]], 0.0);
  }
}

TEST(RNSvd, ZeroMatrixGivesZeroValues) {
  std::vector<double> A(6, 0.0);
  Svd s = Decompose(3, 2, A);
  EXPECT_EQ(s.W, (std::vector<double>{0, 0}));
  // Any vectors would rebuild a zero matrix, so what this really demands is that U and Vt are
  // still orthonormal.
  ExpectValidDecomposition(s, A, "zero");
}

TEST(RNSvd, WideMatrixShapes) {
  Svd s = Decompose(2, 3, {1, 2, 3, 4, 5, 6});
  // With k = 2, U takes 2 * 2 entries and Vt 2 * 3. The NAN checks below then show that each of
  // them was written.
  EXPECT_EQ(s.U.size(), 4u);
  EXPECT_EQ(s.W.size(), 2u);
  EXPECT_EQ(s.Vt.size(), 6u);
  for (double x : s.U) EXPECT_FALSE(std::isnan(x));
  for (double x : s.Vt) EXPECT_FALSE(std::isnan(x));
}

TEST(RNSvd, InvalidSizesFail) {
  double A[1] = {1}, U[1], W[1], Vt[1];
  EXPECT_EQ(RNSvdDecompose(0, 1, A, U, W, Vt), 0);
  EXPECT_EQ(RNSvdDecompose(1, -1, A, U, W, Vt), 0);
}

// In the singular case the equations x + y = 2 and x + y = 4 conflict. The least-squares
// compromise is x + y = 3, and the shortest solution of that is 1.5 for both.
TEST(RNSvd, SolveGivesLeastSquaresAndMinimumNormSolutions) {
  struct Case {
    const char* name;
    int m, n;
    std::vector<double> A, b, x;
  } cases[] = {
      // Regular: the exact solution.
      {"regular", 2, 2, {2, 1, 1, 3}, {3, 5}, {0.8, 1.4}},
      // Singular: rows (1,1) twice; the least-squares, minimum-norm answer splits evenly.
      {"singular", 2, 2, {1, 1, 1, 1}, {2, 4}, {1.5, 1.5}},
      // Overdetermined line fit through (0,1), (1,3), (2,4): y = 1.5 x + 7/6.
      {"overdetermined", 3, 2, {0, 1, 1, 1, 2, 1}, {1, 3, 4}, {1.5, 7.0 / 6.0}},
      // Underdetermined: x + y + z = 3 with the smallest norm.
      {"underdetermined", 1, 3, {1, 1, 1}, {3}, {1, 1, 1}},
      // A zero matrix drops every term.
      {"zero", 2, 2, {0, 0, 0, 0}, {1, 2}, {0, 0}},
  };
  for (const Case& c : cases) {
    // Filled with NAN so that an unknown the solver leaves unset fails the comparison, even where
    // the expected answer is 0.
    std::vector<double> x(c.n, NAN);
    ASSERT_EQ(RNSvdSolve(c.m, c.n, c.A.data(), c.b.data(), x.data(), 1e-10), 1) << c.name;
    for (int j = 0; j < c.n; j++) EXPECT_NEAR(x[j], c.x[j], 1e-12) << c.name << " x" << j;
  }
}

TEST(RNSvd, BacksubstituteDropsValuesBelowTheCutoff) {
  // diag(4, 1e-3): with tolerance 1e-2 the second value is dropped.
  std::vector<double> A = {4, 0, 0, 1e-3}, b = {8, 1};
  Svd s = Decompose(2, 2, A);
  double x[2];
  // The kept value gives x[0] = 8 / 4 = 2. The dropped one contributes exactly nothing, hence the
  // exact comparison with 0.
  RNSvdBacksubstitute(2, 2, s.U.data(), s.W.data(), s.Vt.data(), b.data(), 1e-2, x);
  EXPECT_NEAR(x[0], 2.0, 1e-12);
  EXPECT_EQ(x[1], 0.0);
  // The smaller tolerance keeps the second value, so x[1] = 1 / 1e-3 = 1000. The allowed error is
  // wider to suit the larger result.
  RNSvdBacksubstitute(2, 2, s.U.data(), s.W.data(), s.Vt.data(), b.data(), 1e-4, x);
  EXPECT_NEAR(x[1], 1000.0, 1e-9);
}

}  // namespace
