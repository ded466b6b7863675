// Dense singular value decomposition of small matrices stored by rows.
#ifndef SIGMESH_FOUNDATION_RNSVD_H
#define SIGMESH_FOUNDATION_RNSVD_H

// Factors the m x n matrix A as U diag(W) Vt with k = min(m, n): U is m x k (vectors in
// columns), W holds k values >= 0 in descending order, Vt is k x n (vectors in rows).
// A is left unchanged. Returns 0 when m or n is not positive or work space cannot be
// obtained (the outputs are then untouched), otherwise 1. Each singular value gets at
// most max_passes QR passes; one left unfinished is still made non-negative, with its
// row of Vt negated, so W and the vectors stay consistent.
int RNSvdDecompose(int m, int n, const double* A, double* U, double* W, double* Vt,
                   int max_passes = 100);

// x (n values) = V diag(1/W) U^T b for b of m values; singular values below
// tolerance * W[0] are treated as zero.
void RNSvdBacksubstitute(int m, int n, const double* U, const double* W, const double* Vt,
                         const double* b, double tolerance, double* x);

// Least-squares solution x of A x = b with the relative cut-off tolerance. Returns 0
// (x untouched) when the decomposition fails, otherwise 1.
int RNSvdSolve(int m, int n, const double* A, const double* b, double* x, double tolerance);

#endif
