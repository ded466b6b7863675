#include "planar/R2PointSet.h"

#include <cmath>

static RNArray<R2Point*> WrapPoints(int npoints, const R2Point* points) {
  RNArray<R2Point*> array;
  for (int i = 0; i < npoints; i++) array.Insert(const_cast<R2Point*>(&points[i]));
  return array;
}

static double Weight(const double* weights, int i) { return weights ? weights[i] : 1.0; }

// Weighted centroid of the first n points.
static R2Point CentroidOf(const RNArray<R2Point*>& points, int n, const double* weights) {
  R2Point sum(0.0, 0.0);
  double total = 0.0;
  for (int i = 0; i < n; i++) {
    double w = Weight(weights, i);
    sum += *points[i] * w;
    total += w;
  }
  if (total > 0.0) sum /= total;
  return sum;
}

// Weighted mean distance of the first n points from center.
static double SpreadOf(const R2Point& center, const RNArray<R2Point*>& points, int n,
                       const double* weights) {
  double sum = 0.0, total = 0.0;
  for (int i = 0; i < n; i++) {
    double w = Weight(weights, i);
    sum += w * R2Distance(*points[i], center);
    total += w;
  }
  return total > 0.0 ? sum / total : sum;
}

R2Point R2Centroid(const RNArray<R2Point*>& points, const double* weights) {
  return CentroidOf(points, points.NEntries(), weights);
}

R2Point R2Centroid(int npoints, const R2Point* points, const double* weights) {
  return R2Centroid(WrapPoints(npoints, points), weights);
}

double R2AverageDistance(const R2Point& center, const RNArray<R2Point*>& points,
                         const double* weights) {
  return SpreadOf(center, points, points.NEntries(), weights);
}

double R2AverageDistance(const R2Point& center, int npoints, const R2Point* points,
                         const double* weights) {
  return R2AverageDistance(center, WrapPoints(npoints, points), weights);
}

R2Diad R2PrincipleAxes(const R2Point& center, const RNArray<R2Point*>& points,
                       const double* weights, double* variances) {
  double c[4] = {0, 0, 0, 0};
  double total = 0.0;
  for (int i = 0; i < points.NEntries(); i++) {
    double w = Weight(weights, i);
    R2Vector v = *points[i] - center;
    c[0] += w * v.X() * v.X();
    c[1] += w * v.X() * v.Y();
    c[3] += w * v.Y() * v.Y();
    total += w;
  }
  if (total == 0.0) return R2xy_diad;
  c[2] = c[1];
  for (double& x : c) x /= total;

  double u[4], w[2], vt[4];
  if (!RNSvdDecompose(2, 2, c, u, w, vt)) return R2xy_diad;
  R2Vector axes[2];
  for (int k = 0; k < 2; k++) {
    axes[k] = R2Vector(vt[2 * k], vt[2 * k + 1]);
    double length = axes[k].Length();
    if (length > RN_EPSILON) axes[k] /= length;
    // Turn the axis toward the side that holds more points, so the frame does not
    // depend on the sign the decomposition happened to pick.
    int positive = 0, other = 0;
    for (int i = 0; i < points.NEntries(); i++) {
      if ((*points[i] - center).Dot(axes[k]) > 0.0)
        positive++;
      else
        other++;
    }
    if (positive < other) axes[k].Flip();
  }
  if (variances) {
    variances[0] = w[0];
    variances[1] = w[1];
  }
  return R2Diad(axes[0], axes[1]);
}

R2Diad R2PrincipleAxes(const R2Point& center, int npoints, const R2Point* points,
                       const double* weights, double* variances) {
  return R2PrincipleAxes(center, WrapPoints(npoints, points), weights, variances);
}

R2Affine R2NormalizationTransformation(const RNArray<R2Point*>& points, int translate, int rotate,
                                       int scale) {
  // Composed on the right: the last step added is the first to act on a point.
  R3Matrix m = R3identity_matrix;
  R2Point c = R2Centroid(points);
  if (!translate) m.Translate(c.Vector());

  if (scale && scale != 2) {
    double mean = R2AverageDistance(c, points);
    if (mean > RN_EPSILON) m.Scale(1.0 / mean);
  }

  if (rotate || scale == 2) {
    double variances[2] = {0.0, 0.0};
    R2Diad diad = R2PrincipleAxes(c, points, nullptr, variances);
    if (scale == 2) {
      // Without a rotation the scaling acts in the principal frame and the points
      // are turned back, so only the rotation flag turns them.
      if (!rotate) m *= diad.Matrix();
      if (variances[0] > 0.0) m.XScale(1.0 / variances[0]);
      if (variances[1] > 0.0) m.YScale(1.0 / variances[1]);
    }
    m *= diad.InverseMatrix();
  }

  m.Translate(-c.Vector());
  // Axes turned toward the majority of the points may form a left-handed frame.
  bool mirrored = m[0][0] * m[1][1] - m[0][1] * m[1][0] < 0.0;
  return R2Affine(m, mirrored ? 1 : 0);
}

R2Affine R2NormalizationTransformation(int npoints, const R2Point* points, int translate,
                                       int rotate, int scale) {
  return R2NormalizationTransformation(WrapPoints(npoints, points), translate, rotate, scale);
}

double R2AlignError(const RNArray<R2Point*>& points1, const RNArray<R2Point*>& points2,
                    const R3Matrix& matrix, const double* weights) {
  int n = points1.NEntries() < points2.NEntries() ? points1.NEntries() : points2.NEntries();
  if (n == 0) return -1.0;
  double sum = 0.0, total = 0.0;
  for (int i = 0; i < n; i++) {
    double w = Weight(weights, i);
    sum += w * R2SquaredDistance(*points1[i], matrix * *points2[i]);
    total += w;
  }
  if (total == 0.0) return -1.0;
  return std::sqrt(sum / total);
}

double R2AlignError(int npoints, const R2Point* points1, const R2Point* points2,
                    const R3Matrix& matrix, const double* weights) {
  return R2AlignError(WrapPoints(npoints, points1), WrapPoints(npoints, points2), matrix, weights);
}

R3Matrix R2AlignPoints(const RNArray<R2Point*>& points1, const RNArray<R2Point*>& points2,
                       const double* weights, int translate, int rotate, int scale) {
  int n = points1.NEntries() < points2.NEntries() ? points1.NEntries() : points2.NEntries();
  if (n == 0) return R3identity_matrix;
  if (n == 1) rotate = scale = 0;
  if (n == 2) rotate = 0;

  R2Point c1(0.0, 0.0), c2(0.0, 0.0);
  if (translate) {
    c1 = CentroidOf(points1, n, weights);
    c2 = CentroidOf(points2, n, weights);
  }

  // Points that all coincide have no extent to scale by or to turn: dividing by
  // their zero spread would make every entry NaN.
  double spread1 = SpreadOf(c1, points1, n, weights);
  double spread2 = SpreadOf(c2, points2, n, weights);
  bool degenerate = !(spread1 > RN_EPSILON) || !(spread2 > RN_EPSILON);
  double s1 = 1.0, s2 = 1.0;
  if (scale && !degenerate) {
    s1 = spread1;
    s2 = spread2;
  }

  R3Matrix rotation = R3identity_matrix;
  if (rotate && !degenerate) {
    // Cross-covariance H[j][k] = sum w b_j a_k of the normalized offsets; with
    // H = U S Vt the rotation V Ut maximizes sum w a . R b.
    double h[4] = {0, 0, 0, 0};
    double total = 0.0;
    for (int i = 0; i < n; i++) {
      double w = Weight(weights, i);
      R2Vector a = (*points1[i] - c1) / s1;
      R2Vector b = (*points2[i] - c2) / s2;
      h[0] += w * b.X() * a.X();
      h[1] += w * b.X() * a.Y();
      h[2] += w * b.Y() * a.X();
      h[3] += w * b.Y() * a.Y();
      total += w;
    }
    if (total == 0.0) return R3identity_matrix;
    for (double& x : h) x /= total;
    double u[4], sv[2], vt[4];
    if (RNSvdDecompose(2, 2, h, u, sv, vt)) {
      // V Ut, or with the second singular direction reversed when that product is a
      // reflection.
      double r[2][2];
      for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) r[i][j] = vt[i] * u[2 * j] + vt[2 + i] * u[2 * j + 1];
      if (r[0][0] * r[1][1] - r[0][1] * r[1][0] < 0.0) {
        for (int i = 0; i < 2; i++)
          for (int j = 0; j < 2; j++) r[i][j] = vt[i] * u[2 * j] - vt[2 + i] * u[2 * j + 1];
      }
      rotation = R3Matrix(r[0][0], r[0][1], 0, r[1][0], r[1][1], 0, 0, 0, 1);
    }
  }

  R3Matrix m = R3identity_matrix;
  m.Translate(c1.Vector());
  m.Scale(s1 / s2);
  m *= rotation;
  m.Translate(-c2.Vector());
  return m;
}

R3Matrix R2AlignPoints(int npoints, const R2Point* points1, const R2Point* points2,
                       const double* weights, int translate, int rotate, int scale) {
  return R2AlignPoints(WrapPoints(npoints, points1), WrapPoints(npoints, points2), weights,
                       translate, rotate, scale);
}
