/*
 * Checks the functions that reduce a set of planar points to a centroid, an average distance,
 * principal axes, a normalizing transformation or an aligning matrix. The tests use small sets
 * whose answers can be worked out by hand, or move a set by a known transformation and check that
 * the result undoes it. R2AlignPoints returns a matrix that carries its second set onto its first,
 * and R2AlignError measures what remains after that. Empty sets, weights that sum to 0 and
 * coincident points have fixed results, which are pinned down here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "planar/R2Shapes.h"

namespace {

// Column 2, the translation, does not enter, so a negative result means that the linear part
// mirrors.
double Determinant(const R3Matrix& m) { return m[0][0] * m[1][1] - m[0][1] * m[1][0]; }

TEST(R2PointSet, CentroidAndAverageDistance) {
  const R2Point points[] = {R2Point(0, 0), R2Point(2, 0)};
  const double weights[] = {1, 3};
  // The sum is divided by the total weight, not by the count: (0 * 1 + 2 * 3) / (1 + 3) = 1.5.
  R2Point c = R2Centroid(2, points, weights);
  EXPECT_EQ(c, R2Point(1.5, 0));
  EXPECT_EQ(R2Centroid(2, points), R2Point(1, 0));
  EXPECT_EQ(R2Centroid(0, points), R2null_point);
  // Weights summing to 0 give the undivided sum.
  const double none[] = {0, 0};
  EXPECT_EQ(R2Centroid(2, points, none), R2null_point);
  EXPECT_DOUBLE_EQ(R2AverageDistance(R2Point(0, 0), 2, points, weights), 1.5);
  EXPECT_DOUBLE_EQ(R2AverageDistance(R2Point(1, 0), 2, points), 1.0);
  EXPECT_EQ(R2AverageDistance(R2Point(1, 0), 0, points), 0.0);
}

TEST(R2PointSet, PrincipalAxesAlongTheSpread) {
  // Points along y = x, more of them on the positive side.
  std::vector<R2Point> points;
  for (int i = -2; i <= 4; i++) points.emplace_back(i + 0.0, i + 0.0);
  // This point has x + y = 2, the mean of the set, and x - y = 0.2, so it gives the second axis
  // some variance without tilting the first.
  points.emplace_back(1.1, 0.9);
  R2Point c = R2Centroid(points.size(), points.data());
  // Starting from -1 shows that the call writes the variances: left as they are, both variance
  // checks below would fail.
  double variances[2] = {-1, -1};
  R2Diad axes = R2PrincipleAxes(c, points.size(), points.data(), nullptr, variances);
  const double h = std::sqrt(0.5);
  EXPECT_NEAR(std::fabs(axes.XAxis().X()), h, 1e-3);
  EXPECT_NEAR(std::fabs(axes.XAxis().Y()), h, 1e-3);
  EXPECT_GT(variances[0], variances[1]);
  EXPECT_GE(variances[1], 0.0);
  // Each axis leans to the side with more points.
  for (int k = 0; k < 2; k++) {
    int positive = 0;
    for (const R2Point& p : points) positive += (p - c).Dot(axes[k]) > 0.0;
    EXPECT_GE(2 * positive, static_cast<int>(points.size())) << k;
  }
  // One weight for each of the 8 points; another point above needs another weight here. Without
  // any total weight the function returns the xy axes and leaves the variances alone.
  const double zero[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  double untouched[2] = {7, 7};
  EXPECT_EQ(R2PrincipleAxes(c, points.size(), points.data(), zero, untouched), R2xy_diad);
  EXPECT_EQ(untouched[0], 7.0);
}

TEST(R2PointSet, NormalizationTransformation) {
  // A 4 x 2 rectangle of points turned by 30 degrees about (5, 5).
  std::vector<R2Point> points;
  const double a = RN_PI / 6;
  for (int i = 0; i < 5; i++) {
    for (int j = 0; j < 3; j++) {
      double x = i - 2.0, y = j - 1.0;
      points.emplace_back(5 + x * std::cos(a) - y * std::sin(a),
                          5 + x * std::sin(a) + y * std::cos(a));
    }
  }
  const int n = static_cast<int>(points.size());
  // The last three arguments select translation, rotation and scale. With translation alone the
  // centroid (5, 5) must land on the origin.
  R2Affine moved = R2NormalizationTransformation(n, points.data(), 1, 0, 0);
  R2Point c = R2Centroid(n, points.data());
  moved.Apply(c);
  EXPECT_NEAR(R2Distance(c, R2null_point), 0.0, 1e-13);

  R2Affine turned = R2NormalizationTransformation(n, points.data(), 1, 1, 0);
  // The null box has its minimum above its maximum, so the first Union shrinks it onto that point.
  R2Box box(R2null_box);
  for (R2Point p : points) {
    turned.Apply(p);
    box.Union(p);
  }
  // The long side now lies along x.
  EXPECT_NEAR(box.XLength(), 4.0, 1e-12);
  EXPECT_NEAR(box.YLength(), 2.0, 1e-12);
  // Whether the turn mirrors is left open; the flag just has to agree with the matrix.
  EXPECT_EQ(turned.IsMirrored(), Determinant(turned.Matrix()) < 0);

  R2Affine scaled = R2NormalizationTransformation(n, points.data(), 1, 0, 1);
  std::vector<R2Point> out;
  for (R2Point p : points) {
    scaled.Apply(p);
    out.push_back(p);
  }
  EXPECT_NEAR(R2AverageDistance(R2null_point, n, out.data()), 1.0, 1e-12);

  // Scale mode 2 without rotation scales along the principal axes and keeps the
  // orientation: the long axis keeps its direction.
  R2Affine per_axis = R2NormalizationTransformation(n, points.data(), 1, 0, 2);
  R2Vector along(std::cos(a), std::sin(a));
  R2Vector image = along;
  per_axis.Apply(image);
  // A cross product of 0 makes the two vectors parallel, and the positive dot product below
  // excludes the opposite direction.
  EXPECT_NEAR(image.Cross(along), 0.0, 1e-12);
  EXPECT_GT(image.Dot(along), 0.0);
  EXPECT_FALSE(per_axis.IsMirrored());
}

// Point sets mapped by a known similarity; the alignment recovers its inverse.
TEST(R2PointSet, AlignmentRecoversASimilarity) {
  const R2Point points[] = {R2Point(0, 0), R2Point(3, 0), R2Point(3, 1), R2Point(1, 2),
                            R2Point(-1, 1)};
  const int n = 5;
  // No turn, a half turn and an angle close to -pi are included, since an angle recovered near the
  // ends of its range could jump by a full turn.
  const double angles[] = {0.0, 0.4, 2.0, -2.9, RN_PI};
  const double scales[] = {1.0, 0.5, 3.0};
  for (double angle : angles) {
    for (double s : scales) {
      R3Matrix forward = R3identity_matrix;
      forward.Translate(R2Vector(4, -7));
      forward.Rotate(angle);
      forward.Scale(s);
      R2Point moved[n];
      for (int i = 0; i < n; i++) moved[i] = forward * points[i];
      // The result maps moved back onto points: for s = 3 it scales by 1/3, so its determinant is
      // 1/9.
      R3Matrix m = R2AlignPoints(n, points, moved, nullptr, 1, 1, 1);
      EXPECT_NEAR(R2AlignError(n, points, moved, m), 0.0, 1e-12) << angle << " " << s;
      R3Matrix product = m * forward;
      for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
          EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, 1e-12) << angle << " " << s;
      EXPECT_GT(Determinant(m), 0.0);
    }
  }
}

TEST(R2PointSet, AlignmentIsNeverAReflection) {
  const R2Point points[] = {R2Point(1, 0), R2Point(2, 1), R2Point(1, 3)};
  R2Point mirrored[3];
  // Negating x turns the counter-clockwise triangle into a clockwise one, which no rotation,
  // positive scale or shift can undo.
  for (int i = 0; i < 3; i++) mirrored[i] = R2Point(-points[i].X(), points[i].Y());
  R3Matrix m = R2AlignPoints(3, points, mirrored, nullptr, 1, 1, 1);
  EXPECT_GT(Determinant(m), 0.0);
  // The 2 x 2 part is a rotation times a scale: orthogonal columns of equal length.
  EXPECT_NEAR(m[0][0] * m[0][1] + m[1][0] * m[1][1], 0.0, 1e-12);
  EXPECT_NEAR(m[0][0] * m[0][0] + m[1][0] * m[1][0], m[0][1] * m[0][1] + m[1][1] * m[1][1], 1e-12);
  // Its error beats the identity's, yet cannot reach 0.
  double error = R2AlignError(3, points, mirrored, m);
  EXPECT_GT(error, 0.1);
  // The flags 1, 0, 0 fit a translation alone. Allowing a rotation and a scale as well must not
  // make the error larger.
  R3Matrix centred = R2AlignPoints(3, points, mirrored, nullptr, 1, 0, 0);
  EXPECT_LE(error, R2AlignError(3, points, mirrored, centred) + 1e-12);
}

TEST(R2PointSet, AlignmentWithFewOrCoincidentPoints) {
  const R2Point one[] = {R2Point(1, 1)};
  const R2Point other[] = {R2Point(4, 5)};
  R3Matrix m = R2AlignPoints(1, one, other, nullptr, 1, 1, 1);
  EXPECT_EQ(m * R2Point(4, 5), R2Point(1, 1));
  EXPECT_EQ(m * R2Point(0, 0), R2Point(-3, -4));  // only a translation

  // Two pairs: translation and scale, no rotation.
  const R2Point two[] = {R2Point(0, 0), R2Point(2, 0)};
  // Half the length is 1 in the first set and 0.5 here, so the scale is 2. The quarter turn
  // between the two sets is not recovered.
  const R2Point turned[] = {R2Point(0, 0), R2Point(0, 1)};
  R3Matrix s = R2AlignPoints(2, two, turned, nullptr, 1, 1, 1);
  EXPECT_NEAR(s[0][1], 0.0, 1e-15);
  EXPECT_NEAR(s[1][0], 0.0, 1e-15);
  EXPECT_NEAR(s[0][0], 2.0, 1e-15);

  // Sets whose points coincide have no extent: a finite translation results.
  const R2Point same[] = {R2Point(2, 2), R2Point(2, 2), R2Point(2, 2)};
  const R2Point spread[] = {R2Point(0, 0), R2Point(1, 0), R2Point(0, 1)};
  R3Matrix d1 = R2AlignPoints(3, same, spread, nullptr, 1, 1, 1);
  R3Matrix d2 = R2AlignPoints(3, spread, same, nullptr, 1, 1, 1);
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      EXPECT_TRUE(std::isfinite(d1[i][j]));
      EXPECT_TRUE(std::isfinite(d2[i][j]));
    }
  }
  // The coincident points go to the centroid of the spread set: (0 + 1 + 0) / 3 in x, and the same
  // in y.
  R2Point c = d2 * R2Point(2, 2);
  EXPECT_NEAR(c.X(), 1.0 / 3, 1e-15);
  EXPECT_NEAR(c.Y(), 1.0 / 3, 1e-15);

  EXPECT_EQ(R2AlignPoints(0, one, other, nullptr, 1, 1, 1), R3identity_matrix);
  // An error cannot be negative, so -1 marks a set without pairs or without weight.
  EXPECT_EQ(R2AlignError(0, one, other, R3identity_matrix), -1.0);
  const double zero[] = {0.0};
  EXPECT_EQ(R2AlignError(1, one, other, R3identity_matrix, zero), -1.0);
  EXPECT_DOUBLE_EQ(R2AlignError(1, one, other, R3identity_matrix), 5.0);
}

TEST(R2PointSet, ArrayFormsMatchPlainArrays) {
  R2Point a(1, 2), b(3, 5), c(-1, 0);
  RNArray<R2Point*> array;
  array.Insert(&a);
  array.Insert(&b);
  array.Insert(&c);
  // The points and their order match the array's, so both forms can be compared exactly, without a
  // tolerance.
  const R2Point plain[] = {a, b, c};
  EXPECT_EQ(R2Centroid(array), R2Centroid(3, plain));
  EXPECT_EQ(R2AverageDistance(a, array), R2AverageDistance(a, 3, plain));
  EXPECT_EQ(R2PrincipleAxes(a, array), R2PrincipleAxes(a, 3, plain));
  EXPECT_EQ(R2AlignPoints(array, array, nullptr, 1, 1, 1),
            R2AlignPoints(3, plain, plain, nullptr, 1, 1, 1));
}

}  // namespace
