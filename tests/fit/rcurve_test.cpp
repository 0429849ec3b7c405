#include "fit/rcurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "common/computeerror.h"
#include "common/limits.h"
#include "fit/growth.h"
#include "fit/moments.h"
#include "fit/runmed.h"
#include "fit/spline.h"
#include "fit/supsmu.h"

namespace sylvanex {
namespace {

std::size_t at(int i) {
  return static_cast<std::size_t>(i);
}

// A measurement matrix in series layout: column i holds series i from row 0.
struct Site {
  Matrix<float> values;
  std::vector<int> lengths;
  std::vector<int> offsets;

  Site(const std::vector<std::vector<float>>& series, std::vector<int> pith) : offsets(pith) {
    int rows = 1;
    for (const auto& s : series) rows = std::max(rows, static_cast<int>(s.size()));
    values.assign(rows, static_cast<int>(series.size()), kMissing);
    for (std::size_t i = 0; i < series.size(); ++i) {
      lengths.push_back(static_cast<int>(series[i].size()));
      for (std::size_t j = 0; j < series[i].size(); ++j)
        values(static_cast<int>(j), static_cast<int>(i)) = series[i][j];
    }
  }
};

// Series of n values equal to f(age) for the ages offset + 1 .. offset + n.
template <typename F>
std::vector<float> byAge(int offset, int n, F f) {
  std::vector<float> s(at(n));
  for (int j = 0; j < n; ++j) s[at(j)] = static_cast<float>(f(offset + j + 1));
  return s;
}

struct RegionalCurveTest : ::testing::Test {
  RegionalCurve result;
  FitReport report;  // of the last fit

  void fit(const Site& site, int option, int truncation = 0, bool useOffsets = true) {
    RegionalSettings s;
    s.model.option = option;
    s.truncation = truncation;
    s.useOffsets = useOffsets;
    report = rcurve(site.values, site.lengths, site.offsets, s, result);
  }
};

TEST_F(RegionalCurveTest, TwoSeriesAlignedOnAge) {
  std::vector<float> a(10), b(10);
  for (int j = 0; j < 10; ++j) {
    a[at(j)] = static_cast<float>(1 + j);
    b[at(j)] = static_cast<float>(100 + 10 * j);
  }
  const Site site({a, b}, {0, 5});
  fit(site, kRegionalMean);
  EXPECT_EQ(result.nlast, 15);
  EXPECT_EQ(result.omin, 0);
  ASSERT_EQ(result.mean.size(), 15u);
  // Ages 1..5: series a only; 6..10: both; 11..15: series b only.
  for (int age = 1; age <= 15; ++age) {
    float expected;
    if (age <= 5)
      expected = a[at(age - 1)];
    else if (age <= 10)
      expected = (a[at(age - 1)] + b[at(age - 6)]) / 2.0f;
    else
      expected = b[at(age - 6)];
    EXPECT_FLOAT_EQ(result.mean[at(age - 1)], expected) << age;
  }
  const float mean = xmean2(result.mean);
  for (float f : result.fitted) EXPECT_FLOAT_EQ(f, mean);
  EXPECT_EQ(result.model.option, kRegionalMean);
  EXPECT_FLOAT_EQ(result.coef.level, mean);
}

TEST_F(RegionalCurveTest, CurvesStartAtTheSmallestOffset) {
  auto level = [](int age) { return 5.0 - 0.1 * age; };
  const Site site({byAge(3, 10, level), byAge(7, 10, level)}, {3, 7});
  fit(site, kRegionalLine);
  EXPECT_EQ(result.omin, 3);
  EXPECT_EQ(result.nlast, 17);
  for (int age = 1; age <= 3; ++age) {
    EXPECT_EQ(result.mean[at(age - 1)], kMissing);
    EXPECT_EQ(result.fitted[at(age - 1)], kMissing);
  }
  for (int age = 4; age <= 17; ++age) {
    EXPECT_NEAR(result.mean[at(age - 1)], level(age), 1e-5) << age;
    EXPECT_NEAR(result.fitted[at(age - 1)], level(age), 1e-4) << age;
  }

  // Without offsets the curves start at age 1: ages 1..3 have no mean, and
  // the fit reaches across them from the first age with data.
  fit(site, kRegionalLine, 0, false);
  EXPECT_EQ(result.omin, 0);
  EXPECT_EQ(result.mean[0], kMissing);
  EXPECT_NE(result.fitted[0], kMissing);
}

TEST_F(RegionalCurveTest, AgesNoSeriesReachesAreBridged) {
  // Ages 6..10 have no value. The mean curve keeps the fill value there and
  // the model sees the straight line between ages 5 and 11, so a line
  // through the data is fitted exactly (an average with -999 would not be).
  auto age = [](int a) { return 2.0 + 0.5 * a; };
  const Site site({byAge(0, 5, age), byAge(10, 5, age)}, {0, 10});
  fit(site, kRegionalLine, 0, false);
  EXPECT_EQ(result.nlast, 15);
  for (int a = 6; a <= 10; ++a) EXPECT_EQ(result.mean[at(a - 1)], kMissing) << a;
  for (int a = 1; a <= 15; ++a) EXPECT_NEAR(result.fitted[at(a - 1)], age(a), 1e-4) << a;
}

TEST_F(RegionalCurveTest, PercentageSplineOfTheAges) {
  // Code -20 over 175 ages: a spline of wavelength 35.
  std::vector<float> s = byAge(0, 175, [](int a) { return 2.0 + std::sin(a * 0.3) + 0.01 * a; });
  const Site site({s}, {0});
  fit(site, -20);
  std::vector<float> expected(175), other(175);
  spline(s, expected, 35);
  spline(s, other, 34);
  for (int a = 0; a < 175; ++a) EXPECT_FLOAT_EQ(result.fitted[at(a)], expected[at(a)]) << a;
  EXPECT_NE(result.fitted, other);
}

TEST_F(RegionalCurveTest, TruncationFitsTheFirstAgesAndContinuesFlat) {
  // Linear up to age 50, then a different shape; a line fitted to the first
  // 50 ages reproduces them, and beyond age 50 the curve stays at F(50).
  auto shape = [](int a) { return a <= 50 ? 3.0 - 0.02 * a : 1.0 + std::sin(0.1 * a); };
  const Site site({byAge(0, 200, shape), byAge(0, 120, shape)}, {0, 0});
  fit(site, kRegionalLine, 50);
  ASSERT_EQ(result.nlast, 200);
  for (int a = 1; a <= 50; ++a) EXPECT_NEAR(result.fitted[at(a - 1)], shape(a), 1e-4) << a;
  for (int a = 51; a <= 200; ++a) EXPECT_EQ(result.fitted[at(a - 1)], result.fitted[49]) << a;

  // A truncation age beyond the curve uses the whole curve.
  fit(site, kRegionalLine, 0);
  const std::vector<float> whole = result.fitted;
  fit(site, kRegionalLine, 500);
  EXPECT_EQ(result.fitted, whole);

  // With offsets the truncation counts from the first age of the curve.
  const Site late({byAge(4, 100, shape)}, {4});
  fit(late, kRegionalLine, 20);
  EXPECT_EQ(result.omin, 4);
  for (int a = 25; a <= 104; ++a) EXPECT_EQ(result.fitted[at(a - 1)], result.fitted[23]) << a;
}

TEST_F(RegionalCurveTest, GeneratedTreesGiveTheirAgeCurve) {
  // 80 trees sampling one age curve with their own level, random pith
  // offsets and lengths, and ring-to-ring noise with mean 1.
  auto g = [](int a) { return 0.4 + 2.0 * std::exp(-0.02 * a); };
  std::mt19937 gen(42);
  std::uniform_int_distribution<int> offset(0, 20), length(150, 260);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<std::vector<float>> series;
  std::vector<int> pith;
  for (int t = 0; t < 80; ++t) {
    const int o = offset(gen);
    const double level = 1.0 + 0.2 * unit(gen);
    std::vector<float> s(at(length(gen)));
    for (std::size_t j = 0; j < s.size(); ++j)
      s[j] = static_cast<float>(g(o + static_cast<int>(j) + 1) * (1.0 + 0.25 * unit(gen)) * level);
    series.push_back(s);
    pith.push_back(o);
  }
  const Site site(series, pith);
  std::vector<int> depth(300, 0);
  for (std::size_t i = 0; i < series.size(); ++i)
    for (std::size_t j = 0; j < series[i].size(); ++j) ++depth[at(pith[i]) + j];
  for (int option : {kRegionalExpOrLine, kRegionalAgeDependentSpline, kRegionalGeneralExp, 80}) {
    fit(site, option);
    // Compare where at least 30 trees contribute (the curve's ends are
    // fitted from few, noisy means).
    for (int a = result.omin + 1; a <= result.nlast; ++a) {
      if (depth[at(a - 1)] < 30) continue;
      EXPECT_NEAR(result.fitted[at(a - 1)], g(a), 0.05 * g(a)) << option << " age " << a;
    }
  }
}

TEST_F(RegionalCurveTest, ExponentialOnARisingCurveFallsBack) {
  const Site site({byAge(0, 60, [](int a) { return 1.0 + 0.01 * a; })}, {0});
  fit(site, kRegionalExpOrLine);
  EXPECT_EQ(result.model.option, kRegionalLine);
  EXPECT_NEAR(result.coef.slope, 0.01f, 1e-5);
  for (int a = 1; a <= 60; ++a) EXPECT_NEAR(result.fitted[at(a - 1)], 1.0 + 0.01 * a, 1e-4);

  fit(site, kRegionalExpOrFallingLine);
  EXPECT_EQ(result.model.option, kRegionalFallingLine);
  const float mean = xmean2(result.mean);
  for (float f : result.fitted) EXPECT_FLOAT_EQ(f, mean);

  fit(site, kRegionalFallingLine);
  EXPECT_EQ(result.model.option, kRegionalMean);
  EXPECT_FLOAT_EQ(result.coef.level, mean);
  EXPECT_EQ(result.coef.slope, 0.0f);
}

TEST_F(RegionalCurveTest, ParametricModelsReportTheirCoefficients) {
  struct Case {
    int option;
    double a, b, c, p, d;
  };
  const Case cases[] = {
      {kRegionalGeneralExp, 2.0, 0.0, 0.03, 0.0, 0.5},
      {kRegionalHugershoff, 1.2, 0.6, 0.025, 0.0, 0.0},
      {kRegionalGeneralExpB1, 0.3, 1.0, 0.04, 0.0, 0.2},
  };
  for (const Case& c : cases) {
    auto model = [&](int age) {
      const double t = age + c.p;
      return c.a * std::pow(t, c.b) * std::exp(-c.c * t) + c.d;
    };
    std::vector<float> s = byAge(0, 180, model);
    for (std::size_t i = 0; i < s.size(); ++i)
      s[i] += 0.005f * static_cast<float>(std::sin(2.1 * i) * std::cos(0.7 * i * i));
    fit(Site({s}, {0}), c.option);
    EXPECT_EQ(result.model.option, c.option);
    EXPECT_NEAR(result.coef.a, c.a, 0.02 * c.a) << c.option;
    EXPECT_NEAR(result.coef.rate, c.c, 0.02 * c.c) << c.option;
    EXPECT_NEAR(result.coef.power, c.b, 0.02 * c.b) << c.option;
    for (int a = 1; a <= 180; ++a)
      EXPECT_NEAR(result.fitted[at(a - 1)], model(a), 0.01) << c.option << " " << a;
  }
}

TEST_F(RegionalCurveTest, SmootherParametersAreRewritten) {
  std::vector<float> s = byAge(0, 30, [](int a) { return 1.0 + 0.3 * std::sin(a * 1.7); });
  const Site site({s}, {0});
  RegionalSettings settings;
  settings.model = {kRegionalRunningMedian, 4.7f, 0, 10};
  rcurve(site.values, site.lengths, site.offsets, settings, result);
  EXPECT_EQ(result.model.iparam, 3);  // truncated to 4, reduced to odd 3
  EXPECT_EQ(result.model.option, kRegionalRunningMedian);
  for (int a = 0; a < 30; ++a) EXPECT_EQ(result.mean[at(a)], s[at(a)]);  // not the medians

  settings.model = {kRegionalLowess, 0.0f, 50, 10};
  rcurve(site.values, site.lengths, site.offsets, settings, result);
  EXPECT_FLOAT_EQ(result.model.rparam, 0.5f);

  // A window longer than the curve: the error is reported and the curve
  // holds the fill value, not an older curve.
  settings.model = {kRegionalRunningMedian, 31.0f, 0, 10};
  report = rcurve(site.values, site.lengths, site.offsets, settings, result);
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_EQ(report.notes[0].event, FitEvent::kMedianInputError);
  EXPECT_EQ(report.notes[0].value, kMedianTooFewValues);
  for (float f : result.fitted) EXPECT_EQ(f, kMissing);
}

TEST_F(RegionalCurveTest, FriedmanSpanFollowsTheNumberOfAges) {
  for (int ages : {39, 40}) {
    std::vector<float> s =
        byAge(0, ages, [](int a) { return 1.0 + 0.3 * std::sin(a * 1.1) + 0.02 * a; });
    RegionalSettings settings;
    settings.model = {kRegionalFriedman, 5.0f, 0, 10};
    const Site site({s}, {0});
    rcurve(site.values, site.lengths, site.offsets, settings, result);
    std::vector<float> x(at(ages)), w(at(ages), 1.0f), expected(at(ages));
    for (int i = 0; i < ages; ++i) x[at(i)] = static_cast<float>(i + 1);
    supsmu(x, s, w, 1, ages < 40 ? 0.3f : 0.0f, 5.0f, expected);
    EXPECT_EQ(result.fitted, expected) << ages;
  }
}

TEST_F(RegionalCurveTest, AgeDependentSplineFlattensARisingEnd) {
  // Falling, then rising over the last 40 ages: the end of the final curve
  // does not rise. A curve rising over its whole length keeps the first
  // spline (a straight line passes unchanged).
  std::vector<float> s =
      byAge(0, 200, [](int a) { return a <= 160 ? 3.0 - 0.01 * a : 1.4 + 0.02 * (a - 160); });
  fit(Site({s}, {0}), kRegionalAgeDependentSpline);
  std::vector<int> stiff(200);
  lsmake(200, 10, stiff);
  std::vector<float> first(200);
  spline2(s, first, stiff);
  EXPECT_GT(first[199], first[190]);
  EXPECT_LT(result.fitted[199], first[199]);
  EXPECT_LE(result.fitted[199] - result.fitted[180], 0.01f);

  const std::vector<float> rising = byAge(0, 100, [](int a) { return 1.0 + 0.01 * a; });
  fit(Site({rising}, {0}), kRegionalAgeDependentSpline);
  for (int a = 0; a < 100; ++a) EXPECT_NEAR(result.fitted[at(a)], rising[at(a)], 1e-4) << a;
}

TEST_F(RegionalCurveTest, DifferencesRescaledToTheRatios) {
  // Code -1 through detrend2: y holds the rescaled differences after the
  // fill value, nfit drops by one, and the spline of N - 1 values is
  // continued flat over the last position.
  std::vector<float> y(40);
  for (int i = 0; i < 40; ++i) y[at(i)] = 2.0f + std::sin(0.4f * i) + 0.02f * i;
  const std::vector<float> old = y;
  std::vector<float> fit(40, -5.0f);
  int nfit = 40;
  RegionalOption opt{kRegionalDifferences, 0.0f, 0, 10};
  RegionalCoefficients coef{};
  detrend2(y, fit, nfit, opt, coef);
  EXPECT_EQ(nfit, 39);
  EXPECT_EQ(y[0], kMissing);
  std::vector<float> expectedFit(39), ratios(39), rescaled(y.begin() + 1, y.end());
  spline(std::span<const float>(old).subspan(1), expectedFit, 13);
  for (int k = 0; k < 39; ++k) {
    EXPECT_EQ(fit[at(k)], expectedFit[at(k)]);
    ratios[at(k)] = old[at(k + 1)] / expectedFit[at(k)];
  }
  EXPECT_EQ(fit[39], fit[38]);
  std::vector<float> diffs(39);
  for (int k = 0; k < 39; ++k) diffs[at(k)] = old[at(k + 1)] - old[at(k)];
  const Moments r = moment(ratios), d = moment(diffs), m = moment(rescaled);
  EXPECT_NEAR(m.mean, r.mean, 1e-5);
  EXPECT_NEAR(m.sd, r.sd, 1e-5);
  for (int k = 0; k < 39; ++k)
    EXPECT_NEAR(y[at(k + 1)], (diffs[at(k)] - d.mean) / d.sd * r.sd + r.mean, 1e-5) << k;
}

TEST_F(RegionalCurveTest, TooFewAgesForTheModelGiveTheMeanLine) {
  // Mean curves of 3 ages under the splines (which need 4), of 1 age under
  // the straight lines and the exponentials that fall back to one (which
  // need 2), and of 1 and 2 ages under the Hugershoff curve (whose starting
  // regression has three coefficients): the horizontal line through the
  // mean of the fitted ages, reported as code 6, never a spline's marker, a
  // curve of NaN (a line through one age; Hugershoff from one age) or a
  // curve started from the rounding noise of a singular regression
  // (Hugershoff from two ages).
  struct Case {
    int code;
    int ages;
  };
  for (const Case c :
       {Case{kRegionalAgeDependentSpline, 3}, Case{-50, 3}, Case{20, 3},
        Case{kRegionalDifferences, 4}, Case{kRegionalLine, 1}, Case{kRegionalExpOrFallingLine, 1},
        Case{kRegionalGeneralExp, 1}, Case{kRegionalHugershoff, 1}, Case{kRegionalHugershoff, 2}}) {
    std::vector<float> y = {0.9f, 1.5f, 1.2f, 0.6f};
    y.resize(at(c.ages));
    float sum = 0.0f;
    for (float v : y) sum += v;
    const float mean = sum / static_cast<float>(c.ages);
    std::vector<float> fit(6, -5.0f);
    int nfit = c.ages;
    RegionalOption opt{c.code, 0.0f, 0, 10};
    RegionalCoefficients coef{};
    detrend2(y, fit, nfit, opt, coef);
    EXPECT_EQ(opt.option, kRegionalMean) << c.code;
    EXPECT_EQ(nfit, c.ages) << c.code;
    for (float v : fit) EXPECT_FLOAT_EQ(v, mean) << c.code;
  }
  // At the fewest ages the model itself is fitted: a line through 2 ages.
  std::vector<float> y = {1.0f, 2.0f};
  std::vector<float> fit(3, -5.0f);
  int nfit = 2;
  RegionalOption opt{kRegionalLine, 0.0f, 0, 10};
  RegionalCoefficients coef{};
  detrend2(y, fit, nfit, opt, coef);
  EXPECT_EQ(opt.option, kRegionalLine);
  EXPECT_FLOAT_EQ(fit[2], 3.0f);
  // The general exponential through 2 ages (here it rises, so its line
  // passes through both) and the Hugershoff curve through 3 (rising, then
  // falling: the curve the regression reproduces exactly).
  for (const Case c : {Case{kRegionalGeneralExp, 2}, Case{kRegionalHugershoff, 3}}) {
    SCOPED_TRACE(c.code);
    // The curve has as many positions as ages: y must hold nout values.
    std::vector<float> ages = {0.9f, 1.5f, 1.2f};
    ages.resize(at(c.ages));
    std::vector<float> curve(ages.size(), -5.0f);
    int n = c.ages;
    RegionalOption model{c.code, 0.0f, 0, 10};
    detrend2(ages, curve, n, model, coef);
    EXPECT_NE(model.option, kRegionalMean);
    for (int k = 0; k < c.ages; ++k) EXPECT_NEAR(curve[at(k)], ages[at(k)], 1e-3) << k;
    for (float v : curve) EXPECT_TRUE(std::isfinite(v)) << v;
  }
}

// The spline's band matrix is positive definite for every wavelength, so the
// failure is made through the work storage, as in the curvefits test: a kept
// row of the factor gets a zero pivot, which fails the pivot test of the next
// spline with the same parameters. The curve then gets the mean line with
// code 6, and code -1 leaves the mean curve and nfit as they were.
TEST_F(RegionalCurveTest, ASplineThatCannotBeSolvedGivesTheMeanLine) {
  const int n = 30;
  const std::vector<float> curve =
      byAge(0, n, [](int a) { return 1.0 + 0.5 * std::exp(-0.05 * a) + 0.05 * std::sin(a); });
  const float mean = xmean2(curve);
  for (int code : {20, -50, kRegionalAgeDependentSpline, kRegionalDifferences}) {
    SCOPED_TRACE(code);
    SplineWork work;
    std::vector<float> y = curve, fit(at(n));
    int nfit = n;
    RegionalOption opt{code, 0.0f, 0, 10};
    RegionalCoefficients coef{};
    ASSERT_TRUE(detrend2(y, fit, nfit, opt, coef, work).empty());
    ASSERT_EQ(opt.option, code);

    work.pivot[at(n / 3)] = 0.0;
    y = curve;
    fit.assign(at(n), -5.0f);
    nfit = n;
    const FitReport failed = detrend2(y, fit, nfit, opt, coef, work);
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.notes[0].event, FitEvent::kSplineNotPositiveDefinite);
    EXPECT_EQ(opt.option, kRegionalMean);
    EXPECT_EQ(nfit, n);
    EXPECT_EQ(y, curve);
    for (float v : fit) EXPECT_FLOAT_EQ(v, mean);
    EXPECT_FLOAT_EQ(coef.level, mean);
  }
}

TEST_F(RegionalCurveTest, CodesWithoutARegionalModelStop) {
  const Site site({byAge(0, 30, [](int a) { return 1.0 + 0.01 * a; })}, {0});
  for (int option : {0, 9, -6, -7, -8, -9}) {
    try {
      fit(site, option);
      FAIL() << option;
    } catch (const ComputeError& e) {
      EXPECT_EQ(e.failure(), ComputeFailure::kNoRegionalModel);
      EXPECT_EQ(e.numbers(), std::vector<double>{static_cast<double>(option)});
      EXPECT_NE(std::string(e.what()).find("option " + std::to_string(option) + " "),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace sylvanex
