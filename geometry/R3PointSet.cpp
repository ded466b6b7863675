/*
 * Computes centroids, spreads and principal axes of point sets, and builds from them normalizing
 * and aligning matrices. The plain-array forms wrap their points in a pointer array and call the
 * array forms, which do the work. Alignment centres and scales both sets, derives candidate
 * rotations from their cross-covariance, and lets R3AlignError choose among them before composing
 * the final matrix. Weights are matched to points by index throughout.
 */
#include "geometry/R3PointSet.h"

#include <cmath>

// The array holds the addresses of the caller's points, not copies, so it must not outlive them.
// The const_cast only fits the element type; the functions given this array read the points
// without changing them.
static RNArray<R3Point*> WrapPoints(int npoints, const R3Point* points) {
  RNArray<R3Point*> array;
  for (int i = 0; i < npoints; i++) array.Insert(const_cast<R3Point*>(&points[i]));
  return array;
}

static double Weight(const double* weights, int i) { return weights ? weights[i] : 1.0; }

// With x = 0 and x = 4 weighted 1 and 3, the sum is 12, the total 4 and the centroid x = 3.
R3Point R3Centroid(const RNArray<R3Point*>& points, const double* weights) {
  R3Point sum(0.0, 0.0, 0.0);
  double total = 0.0;
  for (int i = 0; i < points.NEntries(); i++) {
    double w = Weight(weights, i);
    sum += *points[i] * w;
    total += w;
  }
  if (total > 0.0) sum /= total;
  return sum;
}

R3Point R3Centroid(int npoints, const R3Point* points, const double* weights) {
  return R3Centroid(WrapPoints(npoints, points), weights);
}

double R3AverageDistance(const R3Point& center, const RNArray<R3Point*>& points,
                         const double* weights) {
  if (points.NEntries() == 0) return 0.0;
  double sum = 0.0, total = 0.0;
  for (int i = 0; i < points.NEntries(); i++) {
    double w = Weight(weights, i);
    sum += w * R3Distance(*points[i], center);
    total += w;
  }
  return total > 0.0 ? sum / total : sum;
}

double R3AverageDistance(const R3Point& center, int npoints, const R3Point* points,
                         const double* weights) {
  return R3AverageDistance(center, WrapPoints(npoints, points), weights);
}

// Builds the 3 x 3 covariance of the offsets from center and takes its axes from a singular value
// decomposition. The matrix is symmetric, so for nonnegative weights the rows of vt are its
// eigenvectors and w holds the variances.
R3Triad R3PrincipleAxes(const R3Point& center, const RNArray<R3Point*>& points,
                        const double* weights, double* variances) {
  double c[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  double total = 0.0;
  for (int i = 0; i < points.NEntries(); i++) {
    double w = Weight(weights, i);
    R3Vector v = *points[i] - center;
    for (int r = 0; r < 3; r++)
      for (int k = 0; k < 3; k++) c[3 * r + k] += w * v[r] * v[k];
    total += w;
  }
  // Also covers an empty set, and avoids the division by zero below.
  if (total == 0.0) return R3xyz_triad;
  for (double& x : c) x /= total;

  double u[9], w[3], vt[9];
  // A failed decomposition gives the default frame too, again without writing variances.
  if (!RNSvdDecompose(3, 3, c, u, w, vt)) return R3xyz_triad;
  R3Vector axes[3];
  // The axes keep the order in which the decomposition lists them; nothing here sorts them.
  for (int k = 0; k < 3; k++) {
    axes[k] = R3Vector(vt[3 * k], vt[3 * k + 1], vt[3 * k + 2]);
    double length = axes[k].Length();
    // An axis of almost no length is left as it is rather than divided by nearly zero.
    if (length > RN_EPSILON) axes[k] /= length;
  }

  // Turn each of the first two axes toward the side that holds more points, so
  // the frame does not depend on the sign the decomposition happened to pick.
  for (int k = 0; k < 2; k++) {
    // Points are counted without their weights, and an offset of exactly 0 counts as other.
    // Projections 3, -1 and -2 give 1 against 2, so the axis flips; a tie keeps it.
    int positive = 0, other = 0;
    for (int i = 0; i < points.NEntries(); i++) {
      if ((*points[i] - center).Dot(axes[k]) > 0.0)
        positive++;
      else
        other++;
    }
    if (positive < other) axes[k].Flip();
  }
  // Must follow the flips: recomputing the third axis from the final two keeps the frame
  // right-handed.
  axes[2] = axes[0] % axes[1];

  if (variances) {
    for (int k = 0; k < 3; k++) variances[k] = w[k];
  }
  return R3Triad(axes[0], axes[1], axes[2]);
}

R3Triad R3PrincipleAxes(const R3Point& center, int npoints, const R3Point* points,
                        const double* weights, double* variances) {
  return R3PrincipleAxes(center, WrapPoints(npoints, points), weights, variances);
}

R3Affine R3NormalizationTransformation(const RNArray<R3Point*>& points, int translate, int rotate,
                                       int scale) {
  // Composed on the right: the last step added is the first to act on a point.
  R4Matrix m = R4identity_matrix;
  R3Point c = R3Centroid(points);
  // Undoes the shift to the origin made at the end, so the points stay around their centroid.
  if (!translate) m.Translate(c.Vector());

  // A uniform scale commutes with the rotation, so its place before the rotation step does not
  // matter. Coinciding points have a mean of 0 and are left unscaled.
  if (scale && scale != 2) {
    double mean = R3AverageDistance(c, points);
    if (mean > RN_EPSILON) m.Scale(1.0 / mean);
  }

  if (rotate || scale == 2) {
    double variances[3] = {0.0, 0.0, 0.0};
    R3Triad triad = R3PrincipleAxes(c, points, nullptr, variances);
    if (scale == 2) {
      // A direction without variance keeps factor 1: variances 4, 1 and 0 give factors 0.25, 1 and
      // 1.
      R3Vector factors(1.0, 1.0, 1.0);
      for (int k = 0; k < 3; k++)
        if (variances[k] > 0.0) factors[k] = 1.0 / variances[k];
      // Without a rotation the scaling acts in the principal frame and the points
      // are turned back, so only the rotation flag turns them.
      if (!rotate) m *= triad.Matrix();
      m.Scale(factors);
    }
    // Acts before the scaling, bringing the centred points into the principal frame where the
    // three factors apply.
    m *= triad.InverseMatrix();
  }

  m.Translate(-c.Vector());
  return R3Affine(m, 0);
}

R3Affine R3NormalizationTransformation(int npoints, const R3Point* points, int translate,
                                       int rotate, int scale) {
  return R3NormalizationTransformation(WrapPoints(npoints, points), translate, rotate, scale);
}

double R3AlignError(const RNArray<R3Point*>& points1, const RNArray<R3Point*>& points2,
                    const R4Matrix& matrix, const double* weights) {
  int n = points1.NEntries() < points2.NEntries() ? points1.NEntries() : points2.NEntries();
  // A negative result cannot be mistaken for an error distance, where 0 means a perfect match.
  if (n == 0) return -1.0;
  double sum = 0.0, total = 0.0;
  for (int i = 0; i < n; i++) {
    double w = Weight(weights, i);
    R3Point q = matrix * *points2[i];
    R3Vector d = *points1[i] - q;
    sum += w * d.Dot(d);
    total += w;
  }
  if (total == 0.0) return -1.0;
  // Two pairs of weight 1 that miss by 3 and 4 give sqrt(25 / 2), about 3.54.
  return std::sqrt(sum / total);
}

double R3AlignError(int npoints, const R3Point* points1, const R3Point* points2,
                    const R4Matrix& matrix, const double* weights) {
  return R3AlignError(WrapPoints(npoints, points1), WrapPoints(npoints, points2), matrix, weights);
}

double R3AlignError(const RNArray<R3Point*>& points1, const RNArray<R3Point*>& points2,
                    const R3Point& center1, const R3Point& center2, double scale1, double scale2,
                    const R4Matrix& rotation, const double* weights) {
  int n = points1.NEntries() < points2.NEntries() ? points1.NEntries() : points2.NEntries();
  if (n == 0) return -1.0;
  double sum = 0.0, total = 0.0;
  for (int i = 0; i < n; i++) {
    double w = Weight(weights, i);
    // Both scales must be nonzero. Centring first lets the rotation be judged apart from
    // translation and size.
    R3Vector a = (*points1[i] - center1) / scale1;
    R3Vector b = rotation * ((*points2[i] - center2) / scale2);
    R3Vector d = a - b;
    sum += w * d.Dot(d);
    total += w;
  }
  if (total == 0.0) return -1.0;
  return std::sqrt(sum / total);
}

double R3AlignError(int npoints, const R3Point* points1, const R3Point* points2,
                    const R3Point& center1, const R3Point& center2, double scale1, double scale2,
                    const R4Matrix& rotation, const double* weights) {
  return R3AlignError(WrapPoints(npoints, points1), WrapPoints(npoints, points2), center1, center2,
                      scale1, scale2, rotation, weights);
}

// The rotation of the unit quaternion (w, x, y, z).
static R4Matrix QuaternionMatrix(double w, double x, double y, double z) {
  // The quaternion must have unit length, or the matrix would not be a pure rotation. With w = z =
  // sqrt(0.5) and x = y = 0 it turns the x axis onto the y axis.
  return R4Matrix(1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), 0,
                  2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x), 0,
                  2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y), 0, 0, 0, 0, 1);
}

// Weighted mean distance of the first n points from their weighted centroid.
static double Spread(const RNArray<R3Point*>& points, int n, const R3Point& center,
                     const double* weights) {
  double sum = 0.0, total = 0.0;
  for (int i = 0; i < n; i++) {
    double w = Weight(weights, i);
    sum += w * R3Distance(*points[i], center);
    total += w;
  }
  return total > 0.0 ? sum / total : sum;
}

// Like R3Centroid, but over the first n points, so unpaired points of the larger set do not shift
// the centre.
static R3Point WeightedCentroid(const RNArray<R3Point*>& points, int n, const double* weights) {
  R3Point sum(0.0, 0.0, 0.0);
  double total = 0.0;
  for (int i = 0; i < n; i++) {
    double w = Weight(weights, i);
    sum += *points[i] * w;
    total += w;
  }
  if (total > 0.0) sum /= total;
  return sum;
}

R4Matrix R3AlignPoints(const RNArray<R3Point*>& points1, const RNArray<R3Point*>& points2,
                       const double* weights, int translate, int rotate, int scale) {
  int n = points1.NEntries() < points2.NEntries() ? points1.NEntries() : points2.NEntries();
  if (n == 0) return R4identity_matrix;
  // One pair fixes no size or direction, and two leave the turn about their connecting line open.
  if (n == 1) rotate = scale = 0;
  if (n == 2) rotate = 0;

  // Without translation the centres stay at the origin, and spreads and rotation are then measured
  // about it.
  R3Point c1(0.0, 0.0, 0.0), c2(0.0, 0.0, 0.0);
  if (translate) {
    c1 = WeightedCentroid(points1, n, weights);
    c2 = WeightedCentroid(points2, n, weights);
  }

  // Points that all coincide have no extent to scale by or to turn: dividing by
  // their zero spread would make every entry NaN.
  double spread1 = Spread(points1, n, c1, weights);
  double spread2 = Spread(points2, n, c2, weights);
  // The negated comparison also treats a NaN spread as degenerate.
  bool degenerate = !(spread1 > RN_EPSILON) || !(spread2 > RN_EPSILON);
  double s1 = 1.0, s2 = 1.0;
  if (scale && !degenerate) {
    s1 = spread1;
    s2 = spread2;
  }

  R4Matrix rotation = R4identity_matrix;
  if (rotate && !degenerate) {
    // Cross-covariance S[j][k] = sum w b_j a_k of the normalized offsets.
    double s[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    double total = 0.0;
    for (int i = 0; i < n; i++) {
      double w = Weight(weights, i);
      R3Vector a = (*points1[i] - c1) / s1;
      R3Vector b = (*points2[i] - c2) / s2;
      for (int j = 0; j < 3; j++)
        for (int k = 0; k < 3; k++) s[j][k] += w * b[j] * a[k];
      total += w;
    }
    // Weights of mixed sign can cancel to 0 even when the spreads passed the test; the result is
    // then the identity, without translation.
    if (total == 0.0) return R4identity_matrix;
    for (auto& row : s)
      for (double& x : row) x /= total;

    // The symmetric matrix whose eigenvectors are the quaternions of the
    // rotations stationary for sum a . R b, the best among them the optimum.
    double sxx = s[0][0], sxy = s[0][1], sxz = s[0][2];
    double syx = s[1][0], syy = s[1][1], syz = s[1][2];
    double szx = s[2][0], szy = s[2][1], szz = s[2][2];
    double nmat[16] = {sxx + syy + szz, syz - szy,       szx - sxz,        sxy - syx,
                       syz - szy,       sxx - syy - szz, sxy + syx,        szx + sxz,
                       szx - sxz,       sxy + syx,       -sxx + syy - szz, syz + szy,
                       sxy - syx,       szx + sxz,       syz + szy,        -sxx - syy + szz};
    double u[16], sv[4], vt[16];
    // Singular values drop the sign of the eigenvalues, so the largest may belong to the worst
    // rotation. If points2 is points1 negated with equal spread on each axis, the matrix is a
    // multiple of diag(-3, 1, 1, 1), and the first value belongs to the identity, the worst
    // choice. Each row is therefore tried and measured. If the decomposition fails, the rotation
    // stays the identity.
    if (RNSvdDecompose(4, 4, nmat, u, sv, vt)) {
      double best = 0.0;
      bool have_best = false;
      for (int k = 0; k < 4; k++) {
        double q[4] = {vt[4 * k], vt[4 * k + 1], vt[4 * k + 2], vt[4 * k + 3]};
        // q and -q describe the same rotation, so the sign change does not affect the candidate.
        if (q[0] < 0.0)
          for (double& x : q) x = -x;
        double qq = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
        R4Matrix candidate = R4identity_matrix;
        // A quaternion of almost no length cannot be normalized; the identity stands in as its
        // candidate.
        if (qq >= 1e-6) {
          double length = std::sqrt(qq);
          candidate = QuaternionMatrix(q[0] / length, q[1] / length, q[2] / length, q[3] / length);
        }
        double error = R3AlignError(points1, points2, c1, c2, s1, s2, candidate, weights);
        // The first candidate is accepted whatever its error, and equal errors keep the earlier
        // one.
        if (!have_best || error < best) {
          have_best = true;
          best = error;
          rotation = candidate;
        }
      }
    }
  }

  // Composed on the right, so a point of points2 is centred, rotated, scaled and then moved to c1.
  // With spreads 2 and 1 the scale is 2; without scaling both are 1 and so is the ratio.
  R4Matrix m = R4identity_matrix;
  m.Translate(c1.Vector());
  m.Scale(s1 / s2);
  m *= rotation;
  m.Translate(-c2.Vector());
  return m;
}

R4Matrix R3AlignPoints(int npoints, const R3Point* points1, const R3Point* points2,
                       const double* weights, int translate, int rotate, int scale) {
  return R3AlignPoints(WrapPoints(npoints, points1), WrapPoints(npoints, points2), weights,
                       translate, rotate, scale);
}
