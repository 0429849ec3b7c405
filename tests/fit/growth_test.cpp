#include "fit/growth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/computeerror.h"

namespace sylvanex {
namespace {

std::vector<float> negativeExponential(double a, double b, double k, int n) {
  std::vector<float> y(static_cast<std::size_t>(n));
  for (int t = 1; t <= n; ++t) y[t - 1] = static_cast<float>(a * std::exp(-b * t) + k);
  return y;
}

TEST(GrowthCurve, CurveFitsModelDataBack) {
  struct Case {
    double a, b, k;
    int n;
  };
  // The last case has a negative last-ten mean: no logarithm, so the search
  // starts at the smallest rate and still has to find the decline.
  const Case cases[] = {{2.0, 0.03, 0.5, 200},
                        {5.0, 0.2, 1.0, 60},
                        {1.0, 0.2, 1.0, 20},
                        {1.5, 0.008, 0.3, 400},
                        {3.0, 0.05, -0.5, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "a=" << c.a << " b=" << c.b << " k=" << c.k);
    const std::vector<float> y = negativeExponential(c.a, c.b, c.k, c.n);
    std::vector<float> fit(y.size() + 5, -1.0f);
    GrowthCoefficients coef{};
    EXPECT_EQ(curve(c.n + 5, c.n, y, fit, coef), CurveOutcome::kFitted);
    // The search stops once its step falls to 5e-7.
    EXPECT_NEAR(coef[kCoefB], c.b, 1.0e-6);
    EXPECT_NEAR(coef[kCoefA], c.a, 1e-4 * c.a);
    EXPECT_NEAR(coef[kCoefK], c.k, 1e-4);
    EXPECT_GE(coef[kCoefIterations], 1.0f);
    EXPECT_LE(coef[kCoefIterations], 34.0f);
    double sum = 0.0;
    for (float v : y) sum += v;
    EXPECT_NEAR(coef[kCoefSumY], sum, 1e-4 * std::fabs(sum));
    // The curve is written at nout positions, beyond the fitted values too.
    for (int t = 1; t <= c.n + 5; ++t) {
      EXPECT_NEAR(fit[t - 1], c.a * std::exp(-c.b * t) + c.k, 1e-4) << "t=" << t;
    }
  }
}

TEST(GrowthCurve, CurveNeedsTwentyValues) {
  const std::vector<float> y = negativeExponential(1.0, 0.2, 1.0, 20);
  std::vector<float> fit(20, 7.0f);
  GrowthCoefficients coef{};
  coef.fill(3.0f);
  EXPECT_EQ(curve(19, 19, y, fit, coef), CurveOutcome::kTooFewValues);
  // The curve is left as it was; the rate says the fit failed.
  for (float v : fit) EXPECT_EQ(v, 7.0f);
  EXPECT_EQ(coef[kCoefB], kCurveFailed);
  for (int i : {kCoefA, kCoefSlope, 3, kCoefK, kCoefIterations, kCoefSumY})
    EXPECT_EQ(coef[i], 3.0f);
  FitReport report;
  noteCurve(CurveOutcome::kTooFewValues, 19, report);
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_EQ(report.notes[0].event, FitEvent::kCurveTooFewValues);
  EXPECT_EQ(report.notes[0].value, 19);

  coef = {};
  EXPECT_EQ(curve(20, 20, y, fit, coef), CurveOutcome::kFitted);
  EXPECT_NEAR(coef[kCoefB], 0.2, 1e-6);
}

TEST(GrowthCurve, CurveRejectsRisingCurveWithZeroRate) {
  // y = 2 - exp(-0.05 t) rises: the best exponential has a < 0, which is
  // reported as b = 0 with the constant curve a + k.
  const std::vector<float> y = negativeExponential(-1.0, 0.05, 2.0, 100);
  std::vector<float> fit(100);
  GrowthCoefficients coef{};
  EXPECT_EQ(curve(100, 100, y, fit, coef), CurveOutcome::kFitted);
  EXPECT_EQ(coef[kCoefB], 0.0f);
  EXPECT_LT(coef[kCoefA], 0.0f);
  for (float v : fit) EXPECT_NEAR(v, coef[kCoefA] + coef[kCoefK], 1e-5);
}

TEST(GrowthCurve, CurveFailsSilentlyOnSteepDecline) {
  // The minimum lies where t*b exceeds 112.8 within the series.
  const std::vector<float> y = negativeExponential(100.0, 3.0, 1.0, 50);
  std::vector<float> fit(50, 7.0f);
  GrowthCoefficients coef{};
  coef[kCoefA] = 4.0f;
  const CurveOutcome outcome = curve(50, 50, y, fit, coef);
  EXPECT_EQ(outcome, CurveOutcome::kOutOfRange);
  EXPECT_EQ(fit[0], 7.0f);
  EXPECT_EQ(coef[kCoefB], kCurveFailed);
  EXPECT_EQ(coef[kCoefA], 4.0f);
  // Nothing for the user to read.
  FitReport report;
  noteCurve(outcome, 50, report);
  EXPECT_TRUE(report.empty());
}

TEST(GrowthTrend, ReproducesLineAndExtendsIt) {
  std::vector<float> y(10);
  for (int t = 1; t <= 10; ++t) y[t - 1] = 2.0f * t + 1.0f;
  std::vector<float> fit(15);
  float slope = 0.0f, intercept = 0.0f;
  trend(15, 10, y, fit, slope, intercept);
  EXPECT_FLOAT_EQ(slope, 2.0f);
  EXPECT_FLOAT_EQ(intercept, 1.0f);
  for (int t = 1; t <= 15; ++t) EXPECT_FLOAT_EQ(fit[t - 1], 2.0f * t + 1.0f);
}

TEST(GrowthTrend, MatchesNormalEquations) {
  // Against the closed form with centred sums.
  const std::vector<float> y = {3.1f, 2.4f, 2.9f, 1.7f, 2.2f, 1.1f, 1.6f};
  const int n = static_cast<int>(y.size());
  double tbar = (n + 1) / 2.0, ybar = 0.0;
  for (float v : y) ybar += v / n;
  double sxy = 0.0, sxx = 0.0;
  for (int t = 1; t <= n; ++t) {
    sxy += (t - tbar) * (y[t - 1] - ybar);
    sxx += (t - tbar) * (t - tbar);
  }
  std::vector<float> fit(n);
  float slope = 0.0f, intercept = 0.0f;
  trend(n, n, y, fit, slope, intercept);
  EXPECT_NEAR(slope, sxy / sxx, 1e-6);
  EXPECT_NEAR(intercept, ybar - sxy / sxx * tbar, 1e-6);
}

TEST(GrowthXmean, FillsAllPositionsWithMeanOfFitted) {
  const std::vector<float> y = {1.0f, 2.0f, 6.0f, 100.0f};
  std::vector<float> fit(6, -1.0f);
  xmean(y, fit, 6, 3);
  for (float v : fit) EXPECT_FLOAT_EQ(v, 3.0f);
}

TEST(GrowthXmean, NoValuesStopsTheRun) {
  const std::vector<float> y = {1.0f};
  std::vector<float> fit(1);
  try {
    xmean(y, fit, 1, 0);
    FAIL() << "no stop";
  } catch (const ComputeError& e) {
    EXPECT_EQ(e.failure(), ComputeFailure::kMeanOfNoValues);
    EXPECT_EQ(e.routine(), "xmean");
  }
}

TEST(GrowthLsmake, WritesConsecutiveIntegers) {
  std::vector<int> seq(4, 0);
  lsmake(3, 5, seq);
  EXPECT_EQ(seq, (std::vector<int>{5, 6, 7, 0}));
  std::vector<int> one(1, 0);
  lsmake(0, 9, one);
  EXPECT_EQ(one[0], 9);
}

}  // namespace
}  // namespace sylvanex
