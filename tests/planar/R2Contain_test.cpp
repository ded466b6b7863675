/*
 * Tables of shape pairs drive the checks of R2Contains, while R2Splits and R2Abuts get tables of
 * spans and boxes with their expected results. A containment row holds a label, a deferred call
 * built by C and the expected answer, and CheckAll runs the rows in order and prints the label of
 * a row that disagrees. Several rows sit 1e-7 off an exact fit and still expect a match, so the
 * tables also pin down the tolerance of the predicates. Pairs that have no implementation are
 * expected to end the process, which a separate death test covers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "planar/R2Shapes.h"

namespace {

// The call is stored rather than its result, so R2Contains runs inside the loop of CheckAll, next
// to the label that names it. The result stays an int and is compared with 0 there, so a nonzero
// value other than 1 also counts as containment.
struct ContainCase {
  std::string what;
  std::function<int()> run;
  bool expected;
};

// EXPECT_EQ does not stop the loop, so one run reports every row that disagrees.
void CheckAll(const std::vector<ContainCase>& cases) {
  for (const ContainCase& c : cases) EXPECT_EQ(c.run() != 0, c.expected) << c.what;
}

// The overload of R2Contains is picked at compile time from A and B, so the argument types in a
// row decide which one is tested. Capturing with [=] copies the shapes behind the references,
// which matters because most rows pass temporaries that are gone before CheckAll makes the call.
template <class A, class B>
std::function<int()> C(const A& a, const B& b) {
  return [=] { return R2Contains(a, b); };
}

R2Span S(double x1, double y1, double x2, double y2) { return R2Span(x1, y1, x2, y2); }

// The coefficients a, b, c stand for ax + by + c = 0, here y = 0. Their sign carries the
// direction: (0, -1, 0) has the same points but counts as a different line.
const R2Line kXAxis(0, 1, 0);
const R2Span kSpan02 = S(0, 0, 2, 0);
// A box of zero height, from (1, 0) to (2, 0). Being flat, it can lie within a line, a ray or a
// span along the x axis.
const R2Box kSegmentBox(1, 0, 2, 0);
// Points with 1x + 0y - 1 >= 0: x = 3 gives 2 and is inside, x = 0.9 gives -0.1 and is outside.
const R2Halfspace kXAtLeast1(1, 0, -1);

// A thin shape holds a wider kind only when that one has collapsed: a point holds a span of length
// 0, a box with equal corners or a circle of radius 0, and a line holds a flat box but no square.
// An offset of 1e-7 still matches, while 0.01 between two points does not.
TEST(R2Contains, VectorsPointsAndLines) {
  CheckAll({
      {"vector vector", C(R2Vector(1, 2), R2Vector(1 + 1e-7, 2)), true},
      {"vector vector apart", C(R2Vector(1, 2), R2Vector(1.1, 2)), false},
      {"point point", C(R2Point(1, 2), R2Point(1, 2 - 1e-7)), true},
      {"point point apart", C(R2Point(1, 2), R2Point(1, 2.01)), false},
      {"point line", C(R2null_point, R2posx_line), false},
      {"point ray", C(R2null_point, R2null_ray), false},
      {"point halfspace", C(R2null_point, R2null_halfspace), false},
      {"point span of length 0", C(R2Point(1, 1), S(1, 1, 1, 1)), true},
      {"point span", C(R2Point(1, 1), S(1, 1, 2, 1)), false},
      {"point point box", C(R2Point(1, 1), R2Box(1, 1, 1, 1)), true},
      {"point box", C(R2Point(1, 1), R2Box(1, 1, 2, 1)), false},
      {"point point circle", C(R2Point(0, 0), R2zero_circle), true},
      {"point circle", C(R2Point(0, 0), R2unit_circle), false},
      {"line point", C(kXAxis, R2Point(5, 1e-7)), true},
      {"line point off", C(kXAxis, R2Point(5, 0.1)), false},
      {"line same line", C(kXAxis, R2Line(0, 1, 1e-7)), true},
      // The direction must agree, not just the set of points.
      {"line opposite line", C(kXAxis, R2Line(0, -1, 0)), false},
      {"line parallel line", C(kXAxis, R2Line(0, 1, -1)), false},
      {"line ray along", C(kXAxis, R2posx_ray), true},
      {"line ray against", C(kXAxis, R2negx_ray), true},
      {"line ray crossing", C(kXAxis, R2posy_ray), false},
      {"line span", C(kXAxis, kSpan02), true},
      {"line span off", C(kXAxis, S(0, 0, 2, 1)), false},
      {"line halfspace", C(kXAxis, R2posy_halfspace), false},
      {"line flat box", C(kXAxis, kSegmentBox), true},
      {"line square", C(kXAxis, R2Box(0, 0, 1, 1)), false},
      {"line point circle", C(kXAxis, R2Circle(R2Point(3, 0), 0)), true},
      {"line circle", C(kXAxis, R2Circle(R2Point(3, 0), 1)), false},
  });
}

// Lying on the carrying line is not enough for a ray: the other shape must also stay ahead of the
// start. The box from (-1, 0) to (1, 0) fails because its left end is behind the origin, and a ray
// starting at (2, 0) but heading back fails because it runs past the origin. A null ray holds
// nothing, not even another null ray. For spans the direction is irrelevant, so (1.5, 0) to (0.5,
// 0) lies within (0, 0) to (2, 0).
TEST(R2Contains, RaysAndSpans) {
  CheckAll({
      {"ray point", C(R2posx_ray, R2Point(5, 0)), true},
      {"ray point behind", C(R2posx_ray, R2Point(-5, 0)), false},
      {"null ray point", C(R2null_ray, R2Point(0, 0)), false},
      {"ray line", C(R2posx_ray, R2posx_line), false},
      {"ray ray ahead", C(R2posx_ray, R2Ray(R2Point(2, 0), R2posx_vector)), true},
      {"ray ray behind", C(R2posx_ray, R2Ray(R2Point(-2, 0), R2posx_vector)), false},
      {"ray ray opposite", C(R2posx_ray, R2Ray(R2Point(2, 0), R2negx_vector)), false},
      {"null ray null ray", C(R2null_ray, R2null_ray), false},
      {"ray span", C(R2posx_ray, kSpan02), true},
      {"ray span reaching behind", C(R2posx_ray, S(-1, 0, 2, 0)), false},
      {"ray halfspace", C(R2posx_ray, R2posx_halfspace), false},
      {"ray flat box", C(R2posx_ray, kSegmentBox), true},
      {"ray flat box behind", C(R2posx_ray, R2Box(-2, 0, -1, 0)), false},
      {"ray box across the start", C(R2posx_ray, R2Box(-1, 0, 1, 0)), false},
      {"backward ray flat box", C(R2Ray(R2Point(3, 0), R2negx_vector), kSegmentBox), true},
      {"ray point circle", C(R2posx_ray, R2Circle(R2Point(3, 0), 0)), true},
      {"ray point circle behind", C(R2posx_ray, R2Circle(R2Point(-3, 0), 0)), false},
      {"span point", C(kSpan02, R2Point(1, 0)), true},
      {"span point past the end", C(kSpan02, R2Point(2.1, 0)), false},
      {"point span point", C(S(1, 1, 1, 1), R2Point(1, 1 + 1e-7)), true},
      {"span line", C(kSpan02, R2posx_line), false},
      {"span ray", C(kSpan02, R2posx_ray), false},
      {"span span inside", C(kSpan02, S(1.5, 0, 0.5, 0)), true},
      {"span span overhanging", C(kSpan02, S(1.5, 0, 2.5, 0)), false},
      {"span halfspace", C(kSpan02, R2posx_halfspace), false},
      {"span flat box", C(kSpan02, kSegmentBox), true},
      {"span flat box overhanging", C(kSpan02, R2Box(1, 0, 3, 0)), false},
      {"span point circle", C(kSpan02, R2Circle(R2Point(1, 0), 0)), true},
      {"span circle", C(kSpan02, R2Circle(R2Point(1, 0), 0.5)), false},
  });
}

// The boundary belongs to the halfspace. A circle at x = 3 with radius 2 reaches exactly x = 1 and
// is inside, while radius 2.1 reaches 0.9 and is not. Unbounded shapes depend on direction as well
// as position: a ray from (2, 0) passes when it heads in or runs parallel to the edge, and fails
// when it heads out, although its start is inside.
TEST(R2Contains, Halfspaces) {
  CheckAll({
      {"halfspace point", C(kXAtLeast1, R2Point(1 - 1e-7, 5)), true},
      {"halfspace point outside", C(kXAtLeast1, R2Point(0.9, 5)), false},
      {"halfspace parallel line", C(kXAtLeast1, R2Line(R2Point(3, 0), R2Point(3, 1))), true},
      {"halfspace parallel line outside", C(kXAtLeast1, R2Line(R2Point(0, 0), R2Point(0, 1))),
       false},
      {"halfspace crossing line", C(kXAtLeast1, R2posx_line), false},
      {"halfspace ray heading in", C(kXAtLeast1, R2Ray(R2Point(2, 0), R2Vector(1, 1))), true},
      {"halfspace ray along", C(kXAtLeast1, R2Ray(R2Point(2, 0), R2posy_vector)), true},
      {"halfspace ray heading out", C(kXAtLeast1, R2Ray(R2Point(2, 0), R2negx_vector)), false},
      {"halfspace span", C(kXAtLeast1, S(1, 0, 5, 5)), true},
      {"halfspace span across", C(kXAtLeast1, S(0, 0, 5, 5)), false},
      // x >= 2 lies within x >= 1, not the other way round.
      {"halfspace narrower halfspace", C(kXAtLeast1, R2Halfspace(1, 0, -2)), true},
      {"halfspace wider halfspace", C(R2Halfspace(1, 0, -2), kXAtLeast1), false},
      {"halfspace itself", C(kXAtLeast1, kXAtLeast1), true},
      {"halfspace opposite halfspace", C(kXAtLeast1, R2Halfspace(-1, 0, 5)), false},
      {"halfspace box", C(kXAtLeast1, R2Box(1, -3, 4, 4)), true},
      {"halfspace box across", C(kXAtLeast1, R2Box(0.5, -3, 4, 4)), false},
      {"slanted halfspace box", C(R2Halfspace(R2Point(0, 0), R2Vector(1, 1)), R2Box(0, 0, 1, 1)),
       true},
      {"slanted halfspace box across",
       C(R2Halfspace(R2Point(0, 0), R2Vector(1, 1)), R2Box(-0.5, 0, 1, 1)), false},
      {"halfspace circle", C(kXAtLeast1, R2Circle(R2Point(3, 0), 2)), true},
      {"halfspace circle across", C(kXAtLeast1, R2Circle(R2Point(3, 0), 2.1)), false},
  });
}

// Empty shapes are not treated alike: a box holds the empty box and the empty circle, but a circle
// does not hold the empty box, and the empty box does not hold the empty circle. Edges differ too.
// The point (0.6, 0.8), at distance 1, is in the unit circle, yet a circle within a circle must be
// strictly inside, so the unit circle does not hold itself or one touching it from within.
TEST(R2Contains, BoxesAndCircles) {
  const R2Box box(0, 0, 2, 2);
  CheckAll({
      {"box point", C(box, R2Point(2 + 1e-7, 1)), true},
      {"box point outside", C(box, R2Point(2.1, 1)), false},
      {"empty box point", C(R2null_box, R2Point(0, 0)), false},
      {"box span", C(box, S(0, 0, 2, 2)), true},
      {"box span out", C(box, S(0, 0, 3, 2)), false},
      {"box box", C(box, R2Box(0.5, 0, 2, 1)), true},
      {"box box out", C(box, R2Box(0.5, 0, 2.5, 1)), false},
      {"box empty box", C(box, R2null_box), true},
      {"empty box box", C(R2null_box, R2zero_box), false},
      {"box circle", C(box, R2Circle(R2Point(1, 1), 1)), true},
      {"box circle out", C(box, R2Circle(R2Point(1, 1), 1.1)), false},
      {"box empty circle", C(box, R2null_circle), true},
      {"empty box circle", C(R2null_box, R2null_circle), false},
      {"circle point", C(R2unit_circle, R2Point(0.6, 0.8)), true},
      {"circle point outside", C(R2unit_circle, R2Point(0.61, 0.8)), false},
      // The empty circle holds nothing, though r squared would say otherwise.
      {"empty circle point", C(R2null_circle, R2Point(0, 0)), false},
      {"infinite circle line", C(R2infinite_circle, R2posx_line), true},
      {"infinite circle ray", C(R2infinite_circle, R2posx_ray), true},
      {"infinite circle halfspace", C(R2infinite_circle, R2posx_halfspace), true},
      {"circle line", C(R2Circle(R2null_point, 5), R2posx_line), false},
      {"circle ray", C(R2Circle(R2null_point, 5), R2posx_ray), false},
      {"circle halfspace", C(R2Circle(R2null_point, 5), R2posx_halfspace), false},
      {"circle span", C(R2unit_circle, S(-0.6, -0.8, 0.6, 0.8)), true},
      {"circle span out", C(R2unit_circle, S(-0.6, -0.8, 0.7, 0.8)), false},
      {"circle box", C(R2unit_circle, R2Box(-0.6, -0.8, 0.6, 0.8)), true},
      {"circle box out", C(R2unit_circle, R2Box(-0.6, -0.8, 0.7, 0.8)), false},
      {"circle box off centre", C(R2Circle(R2Point(5, 5), 1), R2Box(5, 5, 5.6, 5.8)), true},
      {"circle empty box", C(R2unit_circle, R2null_box), false},
      {"circle smaller circle", C(R2unit_circle, R2zero_circle), true},
      {"circle itself", C(R2unit_circle, R2unit_circle), false},
      {"circle touching inside", C(R2unit_circle, R2Circle(R2Point(0.5, 0), 0.5)), false},
      {"circle larger circle", C(R2zero_circle, R2unit_circle), false},
  });
}

// The suite name ends in DeathTest because GoogleTest runs suites named that way before the
// others, which keeps the child processes clear of threads that other tests may start.
TEST(R2ContainsDeathTest, UnprovidedMembersStop) {
  const R2Polygon polygon;
  const R2Arc arc(R2null_point, 1, 0, 1);
  // The lambdas capturing by reference use polygon and arc, so these locals must outlive the loop
  // that makes the calls.
  const std::function<void()> calls[] = {
      [] { R2Contains(R2unit_box, R2posx_line); },      [] { R2Contains(R2unit_box, R2posx_ray); },
      [] { R2Contains(R2unit_box, R2posx_halfspace); }, [&] { R2Contains(polygon, R2null_point); },
      [&] { R2Contains(R2null_point, polygon); },       [&] { R2Contains(polygon, polygon); },
      [&] { R2Contains(R2unit_box, polygon); },         [&] { R2Contains(polygon, R2unit_circle); },
      [&] { R2Contains(arc, R2null_point); },           [&] { R2Contains(arc, arc); },
      [&] { R2Contains(R2unit_circle, arc); },          [&] { R2Contains(arc, R2unit_box); },
  };
  for (const auto& call : calls) EXPECT_DEATH(call(), "Not implemented");
}

// Code 1 means the span is below the line, 2 above, 3 on both sides and 0 along the line within
// tolerance. Touching the line does not count as crossing: (0, -1) to (3, 0) gives 1. With code 0
// both outputs receive the whole span, which is why has_below and has_above are separate fields
// and cannot be read from the bits of the code.
TEST(R2Splits, CodesAndPieces) {
  const R2Line y0(0, 1, 0);
  struct Case {
    R2Span span;
    int code;
    bool has_below, has_above;
    R2Span below, above;
  };
  // Outputs are preset to this span, which matches no expected piece, so an output that still
  // equals it was left unwritten.
  const R2Span none = S(99, 99, 99, 99);
  // In the third row y falls from 3 to -1, reaching 0 after 3/4 of the way, so the crossing is at
  // x = 1 + 0.75 = 1.75.
  const Case cases[] = {
      {S(0, -1, 0, 1), 3, true, true, S(0, -1, 0, 0), S(0, 0, 0, 1)},
      // Whichever way the span runs, both pieces run from below to above: below from the
      // end to the crossing, above from the crossing to the start.
      {S(0, 1, 0, -1), 3, true, true, S(0, -1, 0, 0), S(0, 0, 0, 1)},
      {S(1, 3, 2, -1), 3, true, true, S(2, -1, 1.75, 0), S(1.75, 0, 1, 3)},
      {S(2, -1, 1, 3), 3, true, true, S(2, -1, 1.75, 0), S(1.75, 0, 1, 3)},
      {S(-4, 2, 4, -2), 3, true, true, S(4, -2, 0, 0), S(0, 0, -4, 2)},
      {S(4, -2, -4, 2), 3, true, true, S(4, -2, 0, 0), S(0, 0, -4, 2)},
      {S(0, -1, 3, -2), 1, true, false, S(0, -1, 3, -2), none},
      {S(0, -1, 3, 0), 1, true, false, S(0, -1, 3, 0), none},
      {S(0, 1, 3, 0), 2, false, true, none, S(0, 1, 3, 0)},
      {S(0, 1, 3, 2), 2, false, true, none, S(0, 1, 3, 2)},
      {S(0, 0, 3, 1e-7), 0, true, true, S(0, 0, 3, 1e-7), S(0, 0, 3, 1e-7)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(R2Splits(y0, c.span), c.code);
    R2Span below = none, above = none;
    EXPECT_EQ(R2Splits(y0, c.span, &below, &above), c.code);
    EXPECT_NEAR(R2Distance(below.Start(), c.below.Start()), 0, 1e-15);
    EXPECT_NEAR(R2Distance(below.End(), c.below.End()), 0, 1e-15);
    EXPECT_NEAR(R2Distance(above.Start(), c.above.Start()), 0, 1e-15);
    EXPECT_NEAR(R2Distance(above.End(), c.above.End()), 0, 1e-15);
    // One output alone is filled the same way.
    R2Span only = none;
    R2Splits(y0, c.span, &only, nullptr);
    EXPECT_EQ(only == none, !c.has_below);
    // Without this reset the below piece from the previous call would pass for a written above
    // piece.
    only = none;
    R2Splits(y0, c.span, nullptr, &only);
    EXPECT_EQ(only == none, !c.has_above);
  }
}

TEST(R2Splits, CrossingPiecesRunFromBelowToAbove) {
  // Lines of every direction, crossed by spans in both directions: the below piece ends
  // and the above piece starts on the line, and each runs towards the above side.
  for (int k = 0; k < 8; k++) {
    // The extra 0.1 radians turns each line away from the axes and the diagonals.
    const double angle = RN_TWO_PI * k / 8 + 0.1;
    const R2Line line(R2Point(0.5, -0.25), R2Vector(cos(angle), sin(angle)));
    const R2Vector across = line.Normal();
    // The steps along the normal put low at signed distance -2 and high at 3, so the crossing lies
    // 2/5 of the way from low to high. The shifts along the line make the span cross at a slant.
    const R2Point low = R2Point(0.5, -0.25) - 2 * across + 0.3 * line.Vector();
    const R2Point high = R2Point(0.5, -0.25) + 3 * across - 0.7 * line.Vector();
    for (const R2Span& span : {R2Span(low, high), R2Span(high, low)}) {
      // Both outputs start as the whole span, so a piece left unwritten fails the checks below, as
      // neither end of the span is on the line.
      R2Span below = span, above = span;
      ASSERT_EQ(R2Splits(line, span, &below, &above), 3) << "line " << k;
      EXPECT_NEAR(R2Distance(below.Start(), low), 0, 1e-12) << "line " << k;
      EXPECT_NEAR(R2Distance(above.End(), high), 0, 1e-12) << "line " << k;
      EXPECT_NEAR(R2SignedDistance(line, below.End()), 0, 1e-12) << "line " << k;
      // The pieces must meet in practically the same point, hence a tighter bound than for the
      // computed positions above.
      EXPECT_NEAR(R2Distance(below.End(), above.Start()), 0, 1e-15) << "line " << k;
      EXPECT_LT(R2SignedDistance(line, below.Start()), R2SignedDistance(line, below.End()));
      EXPECT_LT(R2SignedDistance(line, above.Start()), R2SignedDistance(line, above.End()));
    }
  }
}

// Boxes abut when their sides meet over a stretch without the interiors overlapping. The stretch
// may be part of a side, as for x from 0.2 to 0.4 on the top edge. A gap of 1e-7 is tolerated and
// 0.1 is not, and overlapping or nested boxes do not abut.
TEST(R2Abuts, SidesOnSides) {
  const R2Box box(0, 0, 1, 1);
  struct Case {
    R2Box other;
    bool abuts;
  };
  const Case cases[] = {{R2Box(1, 0, 2, 1), true},           {R2Box(-1, 0.5, 0, 3), true},
                        {R2Box(0.2, 1, 0.4, 2), true},       {R2Box(1 + 1e-7, 0, 2, 1), true},
                        {R2Box(1.1, 0, 2, 1), false},        {R2Box(0.5, 0.5, 2, 2), false},
                        {R2Box(0.25, 0.25, 0.5, 0.5), false}};
  // Each pair is tried in both orders, since the relation has to be symmetric.
  for (const Case& c : cases) {
    EXPECT_EQ(R2Abuts(box, c.other) != 0, c.abuts);
    EXPECT_EQ(R2Abuts(c.other, box) != 0, c.abuts);
  }
}

}  // namespace
