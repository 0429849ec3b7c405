#include "fit/curvefits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "fit/fit_testing.h"
#include "fit/growth.h"
#include "fit/spline.h"
#include "fit/supsmu.h"

namespace sylvanex {
namespace {

class CurvefitsTest : public ::testing::Test {
 protected:
  // Runs curvefits on a copy of y with fit preset to a marker; returns fit.
  // What the fit reports is kept in report_.
  std::vector<float> run(const std::vector<float>& y, int nfit, int& option, float alpha = 7.0f,
                         int start = 50, bool noincrease = false) {
    std::vector<float> fit(y.size(), kMarker);
    report_ = curvefits(y, fit, nfit, option, alpha, start, noincrease);
    return fit;
  }
  static constexpr float kMarker = -123.0f;
  FitReport report_;
};

std::vector<float> series(int n, double (*f)(int)) {
  std::vector<float> y(static_cast<std::size_t>(n));
  for (int t = 1; t <= n; ++t) y[t - 1] = static_cast<float>(f(t));
  return y;
}

using sylvanex::testing::noise;

std::vector<float> lineThrough(const std::vector<float>& y, int n) {
  std::vector<float> fit(static_cast<std::size_t>(n));
  float slope = 0.0f, intercept = 0.0f;
  trend(n, static_cast<int>(y.size()), y, fit, slope, intercept);
  return fit;
}

TEST_F(CurvefitsTest, GrowthCodesFallBackAsTheTableSays) {
  const std::vector<float> falling =
      series(100, [](int t) { return 2.0 * std::exp(-0.03 * t) + 0.5; });
  const std::vector<float> rising = series(100, [](int t) { return 1.0 + 0.01 * t; });
  const std::vector<float> flat = series(100, [](int) { return 1.0; });
  const float mean = [&] {
    float s = 0.0f;
    for (float v : rising) s += v;
    return s / 100.0f;
  }();
  enum Curve { kExponential, kLine, kMean };
  struct Case {
    const char* name;
    const std::vector<float>& y;
    int option, expectedOption;
    Curve curve;
  };
  const Case cases[] = {
      {"falling", falling, 1, 1, kExponential},
      {"falling", falling, 2, 2, kExponential},
      {"falling", falling, 3, 3, kLine},
      {"falling", falling, 4, 4, kLine},
      {"rising", rising, 1, 3, kLine},
      {"rising", rising, 2, 6, kMean},
      {"rising", rising, 3, 3, kLine},
      {"rising", rising, 4, 6, kMean},
      {"flat", flat, 1, 3, kLine},
      {"flat", flat, 2, 4, kLine},
      {"flat", flat, 3, 3, kLine},
      {"flat", flat, 4, 4, kLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " code " << c.option);
    int option = c.option;
    const std::vector<float> fit = run(c.y, 100, option);
    EXPECT_EQ(option, c.expectedOption);
    const std::vector<float> line = lineThrough(c.y, 100);
    for (int t = 1; t <= 100; ++t) {
      switch (c.curve) {
        case kExponential:
          EXPECT_NEAR(fit[t - 1], 2.0 * std::exp(-0.03 * t) + 0.5, 1e-4);
          break;
        case kLine:
          EXPECT_FLOAT_EQ(fit[t - 1], line[t - 1]);
          break;
        case kMean:
          EXPECT_FLOAT_EQ(fit[t - 1], mean);
          break;
      }
    }
  }
}

TEST_F(CurvefitsTest, LinesFitFirstValuesAndWriteAll) {
  // Code 3 with m < n: the line of the first m values extends over n.
  std::vector<float> y = series(60, [](int t) { return 3.0 - 0.02 * t; });
  for (int t = 41; t <= 60; ++t) y[t - 1] = 50.0f;
  int option = 3;
  const std::vector<float> fit = run(y, 40, option);
  for (int t = 1; t <= 60; ++t) EXPECT_NEAR(fit[t - 1], 3.0 - 0.02 * t, 1e-5);
}

TEST_F(CurvefitsTest, NineteenValuesFallBackToTheLine) {
  const std::vector<float> y = series(19, [](int t) { return 2.0 * std::exp(-0.1 * t) + 1.0; });
  int option = 1;
  const std::vector<float> fit = run(y, 19, option);
  // The user is told why the exponential was not fitted.
  ASSERT_EQ(report_.notes.size(), 1u);
  EXPECT_EQ(report_.notes[0].event, FitEvent::kCurveTooFewValues);
  EXPECT_EQ(report_.notes[0].value, 19);
  EXPECT_EQ(option, 3);
  EXPECT_EQ(fit, lineThrough(y, 19));
}

TEST_F(CurvefitsTest, SlopeTolerances) {
  // Code 2 falling back with a slope of 5e-7 keeps the line.
  const std::vector<float> y = series(100, [](int t) { return 0.01 + 5.0e-7 * t; });
  int option = 2;
  std::vector<float> fit = run(y, 100, option);
  EXPECT_EQ(option, 4);
  EXPECT_EQ(fit, lineThrough(y, 100));
  // Code 4 has no tolerance: the same line is replaced by the mean.
  option = 4;
  fit = run(y, 100, option);
  EXPECT_EQ(option, 6);
}

TEST_F(CurvefitsTest, MeanCode) {
  const std::vector<float> y = {2.0f, 4.0f, 9.0f, 100.0f};
  int option = 6;
  EXPECT_EQ(run(y, 3, option), std::vector<float>(4, 5.0f));
  EXPECT_EQ(option, 6);
}

TEST_F(CurvefitsTest, SplineCodesUseTheirWavelengthOnFittedValues) {
  struct Case {
    int option, n, m, wavelength;
  };
  const Case cases[] = {
      {30, 120, 100, 30},   // fixed wavelength, only m values written
      {-20, 300, 300, 60},  // 20 percent of 300
      {-10, 85, 85, 20},    // 8.5 truncates to 8, which the spline reads as 20
      {-33, 90, 90, 29},    // 29.7 truncates to 29
      {-10, 9, 5, 2},       // 0.5 truncates to 0: the shortest wavelength, 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.option << " m=" << c.m);
    std::vector<float> y = noise(c.n, 4);
    for (int t = 0; t < c.n; ++t) y[t] += 2.0f - 0.004f * t;
    int option = c.option;
    const std::vector<float> fit = run(y, c.m, option);
    EXPECT_EQ(option, c.option);
    std::vector<float> expected(static_cast<std::size_t>(c.m));
    spline1(std::span<const float>(y).first(c.m), expected, c.wavelength);
    EXPECT_EQ(std::vector<float>(fit.begin(), fit.begin() + c.m), expected);
    for (int t = c.m; t < c.n; ++t) EXPECT_EQ(fit[t], kMarker);
  }
  EXPECT_EQ(percentWavelength(-20, 175), 35);
}

// A series too short for its model gets the horizontal line through its
// mean (code 6), never the spline's failure marker or a line through one
// point (a division by zero).
TEST_F(CurvefitsTest, SeriesTooShortForTheirModelGetTheirMean) {
  struct Case {
    int option, n;
    bool mean;  // the mean line (else the model itself)
  };
  const Case cases[] = {
      {8, 3, true},   {8, 1, true},  {20, 3, true}, {-50, 2, true}, {-66, 3, true},
      {1, 1, true},   {2, 1, true},  {3, 1, true},  {4, 1, true},   {8, 4, false},
      {20, 4, false}, {3, 2, false},  // the fewest values of each model are enough
  };
  const std::vector<float> values{0.5f, 0.9f, 0.4f, 0.8f};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.option << " n=" << c.n);
    const std::vector<float> y(values.begin(), values.begin() + c.n);
    int option = c.option;
    const std::vector<float> fit = run(y, c.n, option);
    EXPECT_EQ(fit.size(), static_cast<std::size_t>(c.n));
    for (float v : fit) EXPECT_TRUE(std::isfinite(v) && v > 0.0f) << v;
    if (!c.mean) {
      EXPECT_NE(option, 6);
      continue;
    }
    EXPECT_EQ(option, 6);
    float mean = 0.0f;
    for (float v : y) mean += v;
    mean /= static_cast<float>(c.n);
    for (float v : fit) EXPECT_FLOAT_EQ(v, mean);
  }
  EXPECT_EQ(fewestValues(8), 4);
  EXPECT_EQ(fewestValues(-10), 4);
  EXPECT_EQ(fewestValues(10), 4);
  EXPECT_EQ(fewestValues(1), 2);
  EXPECT_EQ(fewestValues(4), 2);
  EXPECT_EQ(fewestValues(6), 1);
  EXPECT_EQ(fewestValues(-5), 1);
}

// A percentage spline whose wavelength truncates below 2 years (0 on 5 to 9
// rings, 1 on 10 to 19 rings at 10 percent) is the most flexible spline, of
// wavelength 2: a line with an alternation of period 2 on it comes out with
// the line and half the alternation, away from the ends.
TEST_F(CurvefitsTest, PercentageSplinesBelowTwoYearsAreTheShortestWavelength) {
  for (int n : {9, 15, 19}) {
    SCOPED_TRACE(n);
    std::vector<float> y(static_cast<std::size_t>(n));
    for (int t = 0; t < n; ++t) y[t] = 1.0f + 0.02f * t + (t % 2 == 0 ? 0.2f : -0.2f);
    int option = -10;
    const std::vector<float> fit = run(y, n, option);
    EXPECT_EQ(option, -10);
    const int mid = n / 2;
    for (int t = mid - 1; t <= mid + 1; ++t)
      EXPECT_NEAR(fit[t], 1.0f + 0.02f * t + (t % 2 == 0 ? 0.1f : -0.1f), 2e-3) << t;
  }
}

TEST_F(CurvefitsTest, FriedmanSpanDependsOnFittedLength) {
  for (int m : {39, 40, 120}) {
    SCOPED_TRACE(m);
    std::vector<float> y = noise(m, 8);
    for (int t = 0; t < m; ++t) y[t] += static_cast<float>(1.0 + std::exp(-0.05 * t));
    std::vector<float> x(m), w(m, 1.0f), expected(m);
    for (int t = 0; t < m; ++t) x[t] = t + 1.0f;
    supsmu(x, y, w, 1, m < 40 ? 0.3f : 0.0f, 6.0f, expected);
    int option = -5;
    EXPECT_EQ(run(y, m, option, 6.0f), expected);
    EXPECT_EQ(option, -5);
  }
}

TEST_F(CurvefitsTest, FriedmanContinuesFlatBeyondFittedValues) {
  const int n = 80, m = 60;
  std::vector<float> y = noise(n, 12);
  for (int t = 0; t < n; ++t) y[t] += static_cast<float>(1.0 + std::exp(-0.05 * t));
  int option = -5;
  const std::vector<float> fit = run(y, m, option, 7.0f);

  std::vector<float> x(n), w(n, 1.0f), first(m), padded(y.begin(), y.end()), expected(n);
  for (int t = 0; t < n; ++t) x[t] = t + 1.0f;
  supsmu(std::span<const float>(x).first(m), std::span<const float>(y).first(m),
         std::span<const float>(w).first(m), 1, 0.0f, 7.0f, first);
  for (int t = m; t < n; ++t) padded[t] = first[m - 1];
  supsmu(x, padded, w, 1, 0.0f, 7.0f, expected);
  EXPECT_EQ(fit, expected);
  // The values beyond m (here 50 and more) never reach the curve.
  for (int t = m; t < n; ++t) EXPECT_LT(std::fabs(fit[t] - first[m - 1]), 0.5f);
}

TEST_F(CurvefitsTest, AgeDependentSplineAndRisingEnd) {
  // Falling growth with a strong rise over the last 15 values.
  const int n = 150;
  std::vector<float> y = noise(n, 31);
  for (int t = 1; t <= n; ++t) {
    y[t - 1] +=
        static_cast<float>(1.0 + 2.0 * std::exp(-0.03 * t) + (t > 135 ? 0.15 * (t - 135) : 0));
  }
  std::vector<int> stiff(n);
  lsmake(n, 20, stiff);
  std::vector<float> first(n);
  spline2(y, first, stiff);

  int option = 8;
  EXPECT_EQ(run(y, n, option, 7.0f, 20, false), first);
  EXPECT_EQ(option, 8);

  // noincrease = 1: the first curve with its rising end flattened, fitted again.
  int k = n - 1;
  while (k > 0 && first[k] > first[k - 1]) --k;
  ASSERT_GT(k, 0);
  ASSERT_LT(k, n - 1) << "the first curve should rise at its end";
  std::vector<float> flattened = first, expected(n);
  for (int j = k + 1; j < n; ++j) flattened[j] = first[k];
  spline2(flattened, expected, stiff);
  const std::vector<float> fit = run(y, n, option, 7.0f, 20, true);
  EXPECT_EQ(fit, expected);
  EXPECT_LT(fit[n - 1], first[n - 1]);
}

TEST_F(CurvefitsTest, AgeDependentSplineRisingThroughoutStays) {
  // A straight rising series: the spline is the line, which rises over its
  // whole length and is kept as it is.
  const std::vector<float> y = series(60, [](int t) { return 0.5 + 0.02 * t; });
  int option = 8;
  const std::vector<float> fit = run(y, 60, option, 7.0f, 10, true);
  for (int t = 0; t < 60; ++t) EXPECT_NEAR(fit[t], y[t], 1e-5);
}

// The spline's band matrix is positive definite for every wavelength (its
// smoothing parameter is never negative), so the failure is made through the
// work storage: a kept row of the factor is given a zero pivot, which fails
// the pivot test of the next spline with the same parameters. The series
// then gets its mean line, as one too short for a spline does, and the
// report tells of the matrix.
TEST_F(CurvefitsTest, ASplineThatCannotBeSolvedGivesTheMean) {
  const int n = 30;
  std::vector<float> y = noise(n, 17);
  for (float& v : y) v += 1.0f;
  float mean = 0.0f;
  for (float v : y) mean += v;
  mean /= static_cast<float>(n);
  struct Case {
    int option, noincrease;
  };
  for (const Case c : {Case{20, 0}, Case{-50, 0}, Case{8, 0}, Case{8, 1}}) {
    SCOPED_TRACE(::testing::Message() << "code " << c.option << " noincrease " << c.noincrease);
    CurveFitWork work;
    std::vector<float> fit(n);
    int option = c.option;
    EXPECT_TRUE(curvefits(y, fit, n, option, 7.0f, 20, c.noincrease != 0, work).empty());
    ASSERT_EQ(option, c.option);
    work.spline.pivot[n / 2] = 0.0;
    const FitReport report = curvefits(y, fit, n, option, 7.0f, 20, c.noincrease != 0, work);
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_EQ(report.notes[0].event, FitEvent::kSplineNotPositiveDefinite);
    EXPECT_EQ(option, 6);
    for (float v : fit) EXPECT_FLOAT_EQ(v, mean);
  }
}

TEST_F(CurvefitsTest, OtherCodesLeaveTheCurveUntouched) {
  const std::vector<float> y = series(50, [](int t) { return 1.0 + 0.1 * t; });
  for (int code : {0, 5, 7, 9, -1, -2, -3, -4, -6, -9}) {
    int option = code;
    EXPECT_EQ(run(y, 50, option), std::vector<float>(50, kMarker)) << code;
    EXPECT_EQ(option, code);
  }
}

}  // namespace
}  // namespace sylvanex
