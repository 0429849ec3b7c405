#include "fit/stabilize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "fit/growth.h"
#include "fit/spline.h"
#include "fit/supsmu.h"

namespace sylvanex {
namespace {

std::size_t at(int i) {
  return static_cast<std::size_t>(i);
}

struct MeanSd {
  double mean = 0.0, sd = 0.0;
};

// Mean and sample deviation of x over [from, to), optionally only where
// keep(i) holds; double precision.
template <typename Keep>
MeanSd stats(const std::vector<float>& x, int from, int to, Keep keep) {
  double s = 0.0;
  int n = 0;
  for (int i = from; i < to; ++i)
    if (keep(i)) {
      s += x[at(i)];
      ++n;
    }
  const double mean = s / n;
  double ss = 0.0;
  for (int i = from; i < to; ++i)
    if (keep(i)) ss += (x[at(i)] - mean) * (x[at(i)] - mean);
  return {mean, std::sqrt(ss / (n - 1))};
}
MeanSd stats(const std::vector<float>& x, int from, int to) {
  return stats(x, from, to, [](int) { return true; });
}

// A chronology around 1 with four times the spread over its first 100
// years, where only 2 series make it up.
struct LowDepthChronology {
  std::vector<float> crn;
  std::vector<int> depth;
  explicit LowDepthChronology(int n, int lowYears = 100) : crn(at(n)), depth(at(n)) {
    std::mt19937 gen(11);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (int i = 0; i < n; ++i) {
      const bool low = i < lowYears;
      depth[at(i)] = low ? 2 : 20;
      crn[at(i)] = 1.0f + (low ? 0.4f : 0.1f) * noise(gen);
    }
  }
};

TEST(Stabilize, StabitEvensOutTheSpreadAndKeepsTheLevel) {
  const LowDepthChronology c(400);
  std::vector<float> x = c.crn, fit(400), stab(400);
  stabit(x, fit, stab, c.depth);
  // x now holds the absolute deviations from the target mean.
  const MeanSd replicatedIn = stats(c.crn, 0, 400, [&](int i) { return c.depth[at(i)] >= 5; });
  for (int i = 0; i < 400; ++i)
    EXPECT_NEAR(x[at(i)], std::fabs(c.crn[at(i)] - replicatedIn.mean), 1e-5);
  // Spread before: 4 to 1; after: nearly equal.
  const double before = stats(c.crn, 0, 100).sd / stats(c.crn, 150, 400).sd;
  const double after = stats(stab, 0, 100).sd / stats(stab, 150, 400).sd;
  EXPECT_GT(before, 3.0);
  EXPECT_NEAR(after, 1.0, 0.25);
  // More than n/3 well-replicated years: their mean and deviation are the
  // target, and the stabilized well-replicated years have exactly them.
  const MeanSd replicatedOut = stats(stab, 0, 400, [&](int i) { return c.depth[at(i)] >= 5; });
  EXPECT_NEAR(replicatedOut.mean, replicatedIn.mean, 1e-4);
  EXPECT_NEAR(replicatedOut.sd, replicatedIn.sd, 1e-4);
  for (float v : stab) EXPECT_GE(v, 0.0f);
}

TEST(Stabilize, StabitTargetsAllYearsWhenFewAreWellReplicated) {
  // 300 low-depth years of 400: only 100 <= 400/3 years have depth >= 5.
  // Raised to a level of 2, so that no result is cut at 0.
  LowDepthChronology c(400, 300);
  for (float& v : c.crn) v += 1.0f;
  std::vector<float> x = c.crn, fit(400), stab(400);
  stabit(x, fit, stab, c.depth);
  for (float v : stab) ASSERT_GT(v, 0.0f);
  const MeanSd before = stats(c.crn, 0, 400), after = stats(stab, 0, 400);
  EXPECT_NEAR(after.mean, before.mean, 1e-4);
  EXPECT_NEAR(after.sd, before.sd, 1e-4);
}

TEST(Stabilize, StabitSpanFollowsTheWellReplicatedYears) {
  // 200 years. With 39 of depth >= 5 (too few for n/3 as well) the super
  // smoother runs with span 0.3 although n is 200; with 100 (more than n/3,
  // so their mean is the target) it chooses its span itself, with bass 3.
  // Then the age-dependent spline from stiffness 20, the flattened end and
  // the second spline fit.
  struct Case {
    int lowYears;
    float span;
    bool replicatedTarget;
  };
  for (const Case& k : {Case{161, 0.3f, false}, Case{100, 0.0f, true}}) {
    SCOPED_TRACE(::testing::Message() << 200 - k.lowYears << " well-replicated years");
    LowDepthChronology c(200, k.lowYears);
    std::vector<float> x = c.crn, fit(200), stab(200);
    stabit(x, fit, stab, c.depth);
    std::vector<float> absdev(200), abscissa(200), w(200, 1.0f), smo(200), first(200), second(200);
    const MeanSd target = k.replicatedTarget ? stats(c.crn, k.lowYears, 200) : stats(c.crn, 0, 200);
    for (int i = 0; i < 200; ++i) {
      absdev[at(i)] = std::fabs(c.crn[at(i)] - static_cast<float>(target.mean));
      abscissa[at(i)] = static_cast<float>(i + 1);
    }
    std::vector<int> stiff(200);
    lsmake(200, 20, stiff);
    auto scaleCurve = [&](float span, float bass) {
      supsmu(abscissa, absdev, w, 1, span, bass, smo);
      spline2(smo, first, stiff);
      flattenRisingEnd(first);
      spline2(first, second, stiff);
      return second;
    };
    const std::vector<float> expected = scaleCurve(k.span, 3.0f);
    for (int i = 0; i < 200; ++i) EXPECT_NEAR(fit[at(i)], expected[at(i)], 1e-4f * expected[at(i)]);
    EXPECT_NE(scaleCurve(k.span > 0.0f ? 0.0f : 0.3f, 3.0f), expected);
    if (k.span == 0.0f) {
      EXPECT_NE(scaleCurve(0.0f, 7.0f), expected);  // the bass shows in the curve
    }
  }
}

TEST(Stabilize, StabitTargetIsTheDepthFiveYearsWhenMoreThanAThird) {
  // 90 years, n/3 = 30. Depth exactly 5 counts as well replicated; 30 such
  // years are not more than a third, 31 are.
  struct Case {
    int replicated;
    int depth;
    bool replicatedTarget;
  };
  for (const Case& k : {Case{31, 5, true}, Case{30, 7, false}}) {
    SCOPED_TRACE(::testing::Message() << k.replicated << " years of depth " << k.depth);
    const int lowYears = 90 - k.replicated;
    LowDepthChronology c(90, lowYears);
    for (float& v : c.crn) v += 1.0f;  // no result is cut at 0
    for (int i = lowYears; i < 90; ++i) c.depth[at(i)] = k.depth;
    std::vector<float> x = c.crn, fit(90), stab(90);
    stabit(x, fit, stab, c.depth);
    const int from = k.replicatedTarget ? lowYears : 0;
    const MeanSd before = stats(c.crn, from, 90), after = stats(stab, from, 90);
    EXPECT_NEAR(after.mean, before.mean, 1e-4);
    EXPECT_NEAR(after.sd, before.sd, 1e-4);
    // The two candidate targets differ, so the wrong one would show.
    EXPECT_GT(std::fabs(stats(c.crn, 0, 90).sd - stats(c.crn, lowYears, 90).sd), 0.05);
  }
}

TEST(Stabilize, NegativeResultsAreReportedAsZero) {
  // A chronology close to 0 with a wide spread: rescaled values below 0.
  std::vector<float> crn(120);
  std::vector<int> depth(120, 10);
  for (int i = 0; i < 120; ++i) crn[at(i)] = 0.3f + 0.5f * std::sin(0.9f * i) * std::cos(0.05f * i);
  std::vector<float> x = crn, fit(120), stab(120), x1 = crn, fit1(120), stab1(120);
  stabit(x, fit, stab, depth);
  int wavelength = 30;
  stabit1(x1, fit1, stab1, depth, wavelength);
  for (const auto* s : {&stab, &stab1}) {
    int zeros = 0;
    for (float v : *s) {
      EXPECT_GE(v, 0.0f);
      zeros += v == 0.0f;
    }
    EXPECT_GT(zeros, 5);
  }
}

TEST(Stabilize, ConstantChronologyIsLeftUnchanged) {
  std::vector<float> crn(60, 1.25f);
  std::vector<int> depth(60, 8);
  std::vector<float> x = crn, fit(60, -1.0f), stab(60, -1.0f);
  stabit(x, fit, stab, depth);
  EXPECT_EQ(stab, crn);
  EXPECT_EQ(fit, std::vector<float>(60, 0.0f));
  int wavelength = 20;
  x = crn;
  std::vector<float> stab1(60, -1.0f);
  stabit1(x, fit, stab1, depth, wavelength);
  EXPECT_EQ(stab1, crn);
}

// Three years are too few for a spline: the scale curve is the mean absolute
// deviation, and the chronology comes back as it was (its level and spread
// restored from a constant divisor), whatever the caller's storage held.
TEST(Stabilize, AChronologyTooShortForTheSplineComesBackAsItWas) {
  const std::vector<float> crn = {0.8f, 1.3f, 0.9f};
  const std::vector<int> depth(3, 6);
  const float meanAbs = (0.2f + 0.3f + 0.1f) / 3.0f;  // deviations from the mean 1.0
  for (bool ageDependent : {true, false}) {
    SCOPED_TRACE(ageDependent ? "stabit" : "stabit1");
    std::vector<float> x = crn, fit(3, -3.0f), stab(3, -3.0f);
    int wavelength = 20;
    const FitReport report =
        ageDependent ? stabit(x, fit, stab, depth) : stabit1(x, fit, stab, depth, wavelength);
    EXPECT_TRUE(report.empty());
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(fit[at(i)], meanAbs, 1e-6);
      EXPECT_NEAR(stab[at(i)], crn[at(i)], 1e-5);
    }
  }
}

TEST(Stabilize, Stabit1EvensOutTheSpreadAndKeepsTheLevel) {
  const LowDepthChronology c(400);
  for (int wavelength : {50, -20}) {
    std::vector<float> x = c.crn, fit(400), stab(400);
    int w = wavelength;
    stabit1(x, fit, stab, c.depth, w);
    EXPECT_EQ(w, wavelength > 0 ? 50 : 80);
    const double after = stats(stab, 0, 100).sd / stats(stab, 150, 400).sd;
    EXPECT_NEAR(after, 1.0, 0.25) << wavelength;
    const MeanSd before = stats(c.crn, 0, 400), stabilized = stats(stab, 0, 400);
    EXPECT_NEAR(stabilized.mean, before.mean, 1e-4);
    EXPECT_NEAR(stabilized.sd, before.sd, 1e-4);
  }
}

TEST(Stabilize, Stabit1PercentageWavelengthIsWrittenBack) {
  // -50 on 300 years: a 150-year spline of the absolute deviations; -10, the
  // smallest percentage, a 30-year one.
  const LowDepthChronology c(300);
  for (auto [percent, years] : {std::pair{-50, 150}, std::pair{-10, 30}}) {
    std::vector<float> x = c.crn, fit(300), stab(300);
    int wavelength = percent;
    stabit1(x, fit, stab, c.depth, wavelength);
    EXPECT_EQ(wavelength, years);
    std::vector<float> expected(300);
    spline(x, expected, years);
    EXPECT_EQ(fit, expected) << percent;
  }
}

TEST(Stabilize, Stabit1LeavesYearsWithoutDataOut) {
  LowDepthChronology c(200);
  for (int i = 0; i < 10; ++i) {
    c.depth[at(i)] = 0;
    c.crn[at(i)] = 50.0f;  // would dominate every statistic if counted
  }
  std::vector<float> x = c.crn, fit(200), stab(200, -7.0f);
  int wavelength = 40;
  stabit1(x, fit, stab, c.depth, wavelength);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(stab[at(i)], -7.0f);
    EXPECT_EQ(x[at(i)], 50.0f);
  }
  const MeanSd before = stats(c.crn, 10, 200), stabilized = stats(stab, 10, 200);
  EXPECT_NEAR(stabilized.mean, before.mean, 1e-4);
  EXPECT_NEAR(stabilized.sd, before.sd, 1e-4);
}

}  // namespace
}  // namespace sylvanex
