/*
 * Checks the point-set routines for weighted centroids, average distances, principal axes,
 * normalization and pairwise alignment against results small enough to work out by hand. Points
 * live in vectors, and Wrap builds the pointer arrays that one set of overloads takes, while the
 * overloads taking a count read the vector's storage directly. The alignment tests move a known
 * cloud, ask for the matrix that maps source to target, and compare it with the motion applied.
 * Several cases pin down what comes back for no points, cancelling weights, too few pairs or zero
 * spread.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/R3Shapes.h"
#include "support/expect_near.h"

namespace {

// The array holds the addresses of the vector's own elements, so the vector must outlive it and
// must not reallocate while it is in use. Changing a point in the vector changes what the array
// sees.
RNArray<R3Point*> Wrap(std::vector<R3Point>& points) {
  RNArray<R3Point*> array;
  for (R3Point& p : points) array.Insert(&p);
  return array;
}

// An irregular cloud with distinct spreads along three skew directions.
std::vector<R3Point> Cloud() {
  // If two of the spreads were equal, the principal axes would not be unique and the axis checks
  // below would have no single right answer.
  return {R3Point(0, 0, 0),  R3Point(4, 1, 0),  R3Point(1, 2, 0.5),  R3Point(-1, 3, 1),
          R3Point(2, -1, 2), R3Point(3, 3, -1), R3Point(-2, 0, 0.3), R3Point(5, 2, 1.5)};
}

TEST(R3Centroid, Weighted) {
  std::vector<R3Point> points = {R3Point(0, 0, 0), R3Point(2, 0, 0)};
  RNArray<R3Point*> array = Wrap(points);
  const double weights[] = {1, 3};
  // (1 * 0 + 3 * 2) / (1 + 3) = 1.5 along x; without weights the mean is 1.
  ExpectNear(R3Centroid(array, weights), R3Point(1.5, 0, 0), 1e-15);
  ExpectNear(R3Centroid(2, points.data(), weights), R3Point(1.5, 0, 0), 1e-15);
  ExpectNear(R3Centroid(array), R3Point(1, 0, 0), 1e-15);
  // Weights that cancel leave the undivided sum.
  const double cancelling[] = {1, -1};
  // The sum is 1 * 0 - 1 * 2 = -2 and the weights add up to 0, so a division here would give an
  // infinite result.
  ExpectNear(R3Centroid(array, cancelling), R3Point(-2, 0, 0), 1e-15);
  EXPECT_EQ(R3Centroid(RNArray<R3Point*>()), R3null_point);

  std::vector<R3Point> far = {R3Point(3, 4, 0), R3Point(0, 0, 1)};
  RNArray<R3Point*> far_array = Wrap(far);
  // The distances from the origin are 5 and 1: their plain mean is 3, and with weights 1 and 3 it
  // is (5 + 3) / 4 = 2.
  EXPECT_DOUBLE_EQ(R3AverageDistance(R3null_point, far_array), 3.0);
  EXPECT_DOUBLE_EQ(R3AverageDistance(R3null_point, far_array, weights), 2.0);
  EXPECT_DOUBLE_EQ(R3AverageDistance(R3null_point, RNArray<R3Point*>()), 0.0);
}

TEST(R3PrincipleAxes, LineInPlaneTurnsTowardMorePoints) {
  std::vector<R3Point> points;
  // Three of these points lie on the positive side of the diagonal and one on the negative, which
  // settles the sign of the first axis. The extra point (0.5, -0.5, 0) is perpendicular to the
  // diagonal, so it adds spread to the second axis without affecting that sign.
  for (double t : {-1.0, 1.0, 2.0, 3.0}) points.push_back(R3Point(t, t, 0));
  points.push_back(R3Point(0.5, -0.5, 0));
  RNArray<R3Point*> array = Wrap(points);
  double variances[3] = {-1, -1, -1};
  // Spread is measured about the centre passed in, here the origin, and not about the centroid of
  // the points.
  R3Triad axes = R3PrincipleAxes(R3null_point, array, nullptr, variances);
  ExpectNear(axes.Axis(0), R3Vector(1, 1, 0) / std::sqrt(2.0), 1e-12);
  EXPECT_GT(variances[0], variances[1]);
  EXPECT_NEAR(variances[2], 0.0, 1e-12);
  // Right-handed and orthonormal.
  ExpectNear(axes.Axis(2), axes.Axis(0) % axes.Axis(1), 1e-12);
  EXPECT_NEAR(axes.Axis(0).Dot(axes.Axis(1)), 0.0, 1e-12);
  EXPECT_NEAR(std::fabs(axes.Axis(2).Z()), 1.0, 1e-12);

  // With a total weight of zero there is no spread to analyse: the world axes come back and the
  // caller's variances keep their old values.
  const double zero[] = {0, 0, 0, 0, 0};
  double untouched[3] = {7, 8, 9};
  EXPECT_EQ(R3PrincipleAxes(R3null_point, array, zero, untouched), R3xyz_triad);
  EXPECT_EQ(untouched[0], 7);
  EXPECT_EQ(R3PrincipleAxes(R3null_point, RNArray<R3Point*>()), R3xyz_triad);
}

TEST(R3NormalizationTransformation, CanonicalPose) {
  std::vector<R3Point> points = Cloud();
  RNArray<R3Point*> array = Wrap(points);
  // The three numbers control centring, rotation and scaling, in that order; the calls below
  // switch off the first two in turn.
  R3Affine affine = R3NormalizationTransformation(array, 1, 1, 1);
  std::vector<R3Point> moved = points;
  for (R3Point& p : moved) p.Transform(affine);
  RNArray<R3Point*> moved_array = Wrap(moved);
  ExpectNear(R3Centroid(moved_array), R3null_point, 1e-12);
  EXPECT_NEAR(R3AverageDistance(R3null_point, moved_array), 1.0, 1e-12);
  // The principal axes now lie along x, y and z.
  R3Triad axes = R3PrincipleAxes(R3null_point, moved_array);
  // Only the size of the component is compared, because an axis pointing the opposite way
  // describes the same pose.
  for (int k = 0; k < 3; k++) EXPECT_NEAR(std::fabs(axes.Axis(k)[k]), 1.0, 1e-9);

  // Without translation the points stay around their centroid.
  R3Affine kept = R3NormalizationTransformation(array, 0, 1, 1);
  moved = points;
  for (R3Point& p : moved) p.Transform(kept);
  moved_array = Wrap(moved);
  ExpectNear(R3Centroid(moved_array), R3Centroid(array), 1e-12);

  // Scaling by the variances without rotation stretches along the principal
  // axes and leaves each of them pointing where it did.
  double variances[3];
  R3Triad principal = R3PrincipleAxes(R3Centroid(array), array, nullptr, variances);
  R3Affine stretch = R3NormalizationTransformation(array, 1, 0, 2);
  for (int k = 0; k < 3; k++) {
    // An axis is transformed as a vector, so the centring part of the transformation does not move
    // it. A scaling value of 2 divides by the variance along each axis: a variance of 4 would
    // leave an axis of length 1/4.
    R3Vector v = principal.Axis(k);
    v.Transform(stretch);
    ExpectNear(v, principal.Axis(k) / variances[k], 1e-9);
  }
}

TEST(R3AlignPoints, RecoversSimilarity) {
  std::vector<R3Point> original = Cloud();
  R4Matrix similarity = R4identity_matrix;
  similarity.Translate(R3Vector(1, -2, 0.5));
  similarity.Scale(2.5);
  // (1, 2, 2) has length 3, so the division yields a unit axis.
  similarity.Rotate(R3Vector(1, 2, 2) / 3.0, 1.1);
  std::vector<R3Point> moved;
  for (const R3Point& p : original) moved.push_back(similarity * p);
  RNArray<R3Point*> target = Wrap(moved), source = Wrap(original);

  // The first list is the target and the second the source; the matrix carries source points onto
  // target points. Swapping them would give the inverse.
  R4Matrix m = R3AlignPoints(target, source, nullptr, 1, 1, 1);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(m[i][j], similarity[i][j], 1e-9) << i << "," << j;
  EXPECT_NEAR(R3AlignError(target, source, m), 0.0, 1e-9);
  EXPECT_NEAR(R3AlignPoints(static_cast<int>(moved.size()), moved.data(), original.data(), nullptr,
                            1, 1, 1)[0][3],
              similarity[0][3], 1e-9);

  // A quarter turn about z and a shift: the alignment maps the copy back.
  R4Matrix quarter = R4identity_matrix;
  quarter.Translate(R3Vector(1, 2, 3));
  quarter.ZRotate(RN_PI_OVER_TWO);
  std::vector<R3Point> turned;
  for (const R3Point& p : original) turned.push_back(quarter * p);
  RNArray<R3Point*> turned_array = Wrap(turned);
  // The copy was only turned and shifted, so scaling is switched off by the last flag.
  R4Matrix back = R3AlignPoints(source, turned_array, nullptr, 1, 1, 0);
  for (size_t i = 0; i < original.size(); i++) ExpectNear(back * turned[i], original[i], 1e-9);
  EXPECT_NEAR(R3AlignError(source, turned_array, back), 0.0, 1e-9);
}

TEST(R3AlignPoints, FewPairsLimitTheFit) {
  // Two pairs: translation and scale, no rotation.
  std::vector<R3Point> a = {R3Point(0, 0, 0), R3Point(1, 0, 0)};
  // The pairs are 1 apart in the target and 2 apart in the source, which gives the scale 0.5. The
  // segments point along x and y, yet no turn is fitted: the source midpoint (5, 6, 5) lands on
  // the target midpoint (0.5, 0, 0).
  std::vector<R3Point> b = {R3Point(5, 5, 5), R3Point(5, 7, 5)};
  RNArray<R3Point*> aa = Wrap(a), bb = Wrap(b);
  R4Matrix m = R3AlignPoints(aa, bb, nullptr, 1, 1, 1);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) EXPECT_NEAR(m[i][j], i == j ? 0.5 : 0.0, 1e-12);
  ExpectNear(m * R3Point(5, 6, 5), R3Point(0.5, 0, 0), 1e-12);

  // One pair: translation only.
  RNArray<R3Point*> one_a, one_b;
  one_a.Insert(&a[1]);
  one_b.Insert(&b[1]);
  R4Matrix t = R3AlignPoints(one_a, one_b, nullptr, 1, 1, 1);
  ExpectNear(t * b[1], a[1], 1e-12);
  // A vector ignores translation, so getting it back unchanged shows that the linear part is the
  // identity.
  ExpectNear(t * R3Vector(1, 0, 0), R3Vector(1, 0, 0), 1e-15);

  // The target list is empty while the source has two points, so no pair exists to fit.
  EXPECT_EQ(R3AlignPoints(RNArray<R3Point*>(), bb, nullptr, 1, 1, 1), R4identity_matrix);
}

TEST(R3AlignPoints, CoincidentPointsGiveFiniteMatrix) {
  std::vector<R3Point> same(4, R3Point(1, 1, 1));
  std::vector<R3Point> spread = Cloud();
  // Both lists need four points so that the centroids compared at the end average exactly the
  // paired points.
  spread.resize(4);
  std::vector<R3Point> same2(4, R3Point(-2, 0, 3));
  struct Case {
    std::vector<R3Point>* target;
    std::vector<R3Point>* source;
  };
  // Zero spread on both sides, in the target only, and in the source only: each could put a zero
  // into the ratio of spreads or the fit of the rotation.
  const Case cases[] = {{&same, &same2}, {&same, &spread}, {&spread, &same}};
  for (const Case& c : cases) {
    RNArray<R3Point*> target = Wrap(*c.target), source = Wrap(*c.source);
    R4Matrix m = R3AlignPoints(target, source, nullptr, 1, 1, 1);
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) EXPECT_TRUE(std::isfinite(m[i][j]));
    // The source centroid lands on the target centroid.
    ExpectNear(m * R3Centroid(source), R3Centroid(target), 1e-12);
  }
}

TEST(R3AlignError, Degenerate) {
  std::vector<R3Point> a = {R3Point(0, 0, 0), R3Point(3, 4, 0)};
  std::vector<R3Point> b = {R3Point(0, 0, 0), R3Point(0, 0, 0), R3Point(9, 9, 9)};
  RNArray<R3Point*> aa = Wrap(a), bb = Wrap(b);
  // A negative error marks the absence of any weighted pair, since a real root mean square cannot
  // be below zero.
  EXPECT_EQ(R3AlignError(RNArray<R3Point*>(), RNArray<R3Point*>(), R4identity_matrix), -1.0);
  const double zero[] = {0, 0};
  EXPECT_EQ(R3AlignError(aa, bb, R4identity_matrix, zero), -1.0);
  // Over the two pairs only: distances 0 and 5.
  EXPECT_DOUBLE_EQ(R3AlignError(aa, bb, R4identity_matrix), std::sqrt(12.5));
  const double weights[] = {3, 1};
  // The weighted mean of the squares is (3 * 0 + 1 * 25) / 4 = 6.25, whose root is 2.5.
  EXPECT_DOUBLE_EQ(R3AlignError(aa, bb, R4identity_matrix, weights), 2.5);
  // The centred, scaled form: rotation part only.
  EXPECT_DOUBLE_EQ(
      R3AlignError(aa, bb, R3Point(0, 0, 0), R3Point(0, 0, 0), 5, 1, R4identity_matrix),
      std::sqrt(0.5));
  // The scales 5 and 1 divide the centred points: (3, 4, 0) / 5 has length 1 and its partner stays
  // at the origin, so the mean square is (0 + 1) / 2.
  EXPECT_DOUBLE_EQ(R3AlignError(2, a.data(), b.data(), R3Point(0, 0, 0), R3Point(0, 0, 0), 5, 1,
                                R4identity_matrix),
                   std::sqrt(0.5));
  EXPECT_DOUBLE_EQ(R3AlignError(2, a.data(), b.data(), R4identity_matrix, weights), 2.5);
}

}  // namespace
