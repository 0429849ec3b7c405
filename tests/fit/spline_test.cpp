#include "fit/spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "common/computeerror.h"
#include "fit/fit_testing.h"
#include "fit/growth.h"

namespace sylvanex {
namespace {

std::vector<int> stiffFrom(int start, int n) {
  std::vector<int> stiff(static_cast<std::size_t>(std::max(n, 1)));
  lsmake(n, start, stiff);
  return stiff;
}

using sylvanex::testing::noise;

TEST(Spline, StraightLinePassesForEveryWavelength) {
  for (int n : {4, 5, 37, 500}) {
    std::vector<float> y(static_cast<std::size_t>(n));
    for (int t = 1; t <= n; ++t) y[t - 1] = 0.5f + 0.01f * t;
    for (int wavelength : {0, 1, 2, 8, 9, 10, 20, 50, 100, 1000, 100000}) {
      SCOPED_TRACE(::testing::Message() << "n=" << n << " wavelength=" << wavelength);
      std::vector<float> fit(y.size());
      spline1(y, fit, wavelength);
      for (int t = 0; t < n; ++t) EXPECT_NEAR(fit[t], y[t], 1e-5);
      spline(y, fit, wavelength);
      for (int t = 0; t < n; ++t) EXPECT_NEAR(fit[t], y[t], 1e-5);
    }
    std::vector<float> fit(y.size());
    spline2(y, fit, stiffFrom(10, n));
    for (int t = 0; t < n; ++t) EXPECT_NEAR(fit[t], y[t], 1e-5);
  }
}

// Amplitude of the period-s component of v over positions [from, to).
double amplitude(const std::vector<float>& v, int s, int from, int to) {
  double c = 0.0, d = 0.0;
  for (int t = from; t < to; ++t) {
    const double phase = 2.0 * std::numbers::pi * (t + 1) / s;
    c += v[t] * std::cos(phase);
    d += v[t] * std::sin(phase);
  }
  return 2.0 * std::hypot(c, d) / (to - from);
}

TEST(Spline, SinusoidAtWavelengthComesOutAtHalfAmplitude) {
  for (int s : {20, 50, 100}) {
    SCOPED_TRACE(::testing::Message() << "period " << s);
    const int n = 30 * s;
    std::vector<float> y(static_cast<std::size_t>(n));
    for (int t = 1; t <= n; ++t) {
      y[t - 1] = 2.0f + static_cast<float>(std::sin(2.0 * std::numbers::pi * t / s + 0.3));
    }
    std::vector<float> fit(y.size());
    spline1(y, fit, s);
    // Away from the ends: whole periods from 5 periods in to 5 before the end.
    EXPECT_NEAR(amplitude(fit, s, 5 * s, n - 5 * s), 0.5, 0.005);
    // Much longer periods pass almost whole, much shorter ones hardly at all.
    std::vector<float> longWave(y.size()), shortWave(y.size());
    for (int t = 1; t <= n; ++t) {
      longWave[t - 1] = static_cast<float>(std::sin(2.0 * std::numbers::pi * t / (5 * s)));
      shortWave[t - 1] = static_cast<float>(std::sin(2.0 * std::numbers::pi * t / (s / 5.0)));
    }
    spline1(longWave, fit, s);
    EXPECT_GT(amplitude(fit, 5 * s, 5 * s, 25 * s), 0.99);
    spline1(shortWave, fit, s);
    double largest = 0.0;
    for (int t = 5 * s; t < n - 5 * s; ++t) largest = std::max(largest, std::fabs(double{fit[t]}));
    EXPECT_LT(largest, 0.01);
  }
}

TEST(Spline, SpecialAndEquivalentWavelengths) {
  std::vector<float> y = noise(30, 7);
  for (int t = 0; t < 30; ++t) y[t] += 3.0f - 0.05f * t;
  std::vector<float> a(30), b(30);

  spline1(y, a, 8);
  spline1(y, b, 20);
  EXPECT_EQ(a, b) << "8 stands for 20";

  // 9: row i uses min(i + 8, n), so rows 1..28 use 9, 10, ..., 29, 30, 30, ...
  std::vector<int> growing(28);
  for (int i = 1; i <= 28; ++i) growing[i - 1] = std::min(i + 8, 30);
  spline1(y, a, 9);
  spline2(y, b, growing);
  EXPECT_EQ(a, b);

  for (int s : {10, 25, 60}) {
    spline1(y, a, s);
    spline2(y, b, std::vector<int>(28, s));
    EXPECT_EQ(a, b) << "constant stiffness " << s;
    spline(y, b, s);
    EXPECT_EQ(a, b) << "spline with " << s;
  }

  // A wavelength of 0 is read as the shortest wavelength, 2.
  spline1(y, a, 0);
  spline1(y, b, 2);
  EXPECT_EQ(a, b);
  for (float v : a) EXPECT_TRUE(std::isfinite(v));
}

TEST(Spline, SmoothingParameterOfAWavelength) {
  // theta = pi, c = -1: 6 * 4 / 1.
  EXPECT_FLOAT_EQ(static_cast<float>(splineLambda(2)), 24.0f);
  const double c = std::cos(2.0 * std::numbers::pi / 40.0);
  EXPECT_FLOAT_EQ(static_cast<float>(splineLambda(40)),
                  static_cast<float>(6.0 * (c - 1) * (c - 1) / (c + 2)));
  EXPECT_EQ(splineLambda(0), splineLambda(2));
}

TEST(Spline, FourValuesSolveTheTwoRowSystem) {
  const std::vector<float> y = {1.0f, 3.0f, 2.0f, 5.0f};
  for (int s : {2, 5, 30}) {
    // Two rows, both with the same lambda: M = [[p, q], [q, p]], by Cramer.
    const double c = std::cos(2.0 * 3.1415926535897936 / s);
    const double lambda = 6.0 * (c - 1) * (c - 1) / (c + 2);
    const double p = 6.0 + lambda * 1.33333333333333;
    const double q = -4.0 + lambda * 0.33333333333333;
    const double r1 = 1.0 - 6.0 + 2.0, r2 = 3.0 - 4.0 + 5.0;
    const double det = p * p - q * q;
    const double g1 = (r1 * p - q * r2) / det, g2 = (p * r2 - q * r1) / det;
    const double d[4] = {g1, g2 - 2 * g1, g1 - 2 * g2, g2};
    std::vector<float> fit(4);
    spline1(y, fit, s);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(fit[j], y[j] - d[j], 1e-6) << "s=" << s << " j=" << j;
  }
}

// The spline solved as a dense system with a smoothing parameter per row:
// M gamma = r, M(i, i) = 6 + 4/3 lambda(i), M(i, i-1) = M(i-1, i) = -4 + 1/3
// lambda(i) (the later of the two rows), M(i, i-2) = M(i-2, i) = 1, r the
// second differences of y; the fit is y minus the second differences of
// gamma taken back to the positions. Gaussian elimination with pivoting.
std::vector<double> denseSpline(const std::vector<float>& y, const std::vector<int>& stiff) {
  const int n = static_cast<int>(y.size()), rows = n - 2;
  std::vector<std::vector<double>> a(static_cast<std::size_t>(rows),
                                     std::vector<double>(static_cast<std::size_t>(rows + 1), 0.0));
  auto m = [&](int i, int j) -> double& {
    return a[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  };
  for (int i = 0; i < rows; ++i) {
    const double c = std::cos(2.0 * std::numbers::pi / stiff[static_cast<std::size_t>(i)]);
    const double lambda = 6.0 * (c - 1.0) * (c - 1.0) / (c + 2.0);
    m(i, i) = 6.0 + lambda * 4.0 / 3.0;
    if (i >= 1) m(i, i - 1) = m(i - 1, i) = -4.0 + lambda / 3.0;
    if (i >= 2) m(i, i - 2) = m(i - 2, i) = 1.0;
    m(i, rows) = static_cast<double>(y[static_cast<std::size_t>(i)]) -
                 2.0 * y[static_cast<std::size_t>(i + 1)] + y[static_cast<std::size_t>(i + 2)];
  }
  for (int k = 0; k < rows; ++k) {
    int pivot = k;
    for (int i = k + 1; i < rows; ++i)
      if (std::fabs(m(i, k)) > std::fabs(m(pivot, k))) pivot = i;
    std::swap(a[static_cast<std::size_t>(k)], a[static_cast<std::size_t>(pivot)]);
    for (int i = k + 1; i < rows; ++i) {
      const double factor = m(i, k) / m(k, k);
      for (int j = k; j <= rows; ++j) m(i, j) -= factor * m(k, j);
    }
  }
  std::vector<double> gamma(static_cast<std::size_t>(rows) + 4, 0.0);  // two zeros each side
  for (int i = rows - 1; i >= 0; --i) {
    double v = m(i, rows);
    for (int j = i + 1; j < rows; ++j) v -= m(i, j) * gamma[static_cast<std::size_t>(j + 2)];
    gamma[static_cast<std::size_t>(i + 2)] = v / m(i, i);
  }
  std::vector<double> fit(y.size());
  for (int j = 0; j < n; ++j) {
    const auto g = static_cast<std::size_t>(j);  // gamma(j-2) sits at g
    fit[g] = y[g] - (gamma[g] - 2.0 * gamma[g + 1] + gamma[g + 2]);
  }
  return fit;
}

TEST(Spline, AgeDependentSplineGivesEveryRowItsOwnStiffness) {
  // Short stiffnesses, so that neighbouring rows have very different
  // smoothing parameters (wavelength 3: 9, 4: 3, 5: about 1.24).
  for (int start : {3, 5, 20}) {
    SCOPED_TRACE(::testing::Message() << "stiffness from " << start);
    std::vector<float> y = noise(14, 23);
    for (int t = 0; t < 14; ++t) y[static_cast<std::size_t>(t)] += 2.0f - 0.1f * t;
    const std::vector<int> stiff = stiffFrom(start, 12);
    const std::vector<double> expected = denseSpline(y, stiff);
    std::vector<float> fit(14);
    spline2(y, fit, stiff);
    for (int t = 0; t < 14; ++t) EXPECT_NEAR(fit[t], expected[static_cast<std::size_t>(t)], 2e-6);
    // Wavelength 9 is the same rule with rows stiffening from 9.
    if (start == 5) {
      std::vector<int> growing(12);
      for (int i = 0; i < 12; ++i) growing[static_cast<std::size_t>(i)] = std::min(i + 9, 14);
      const std::vector<double> nine = denseSpline(y, growing);
      spline1(y, fit, 9);
      for (int t = 0; t < 14; ++t) EXPECT_NEAR(fit[t], nine[static_cast<std::size_t>(t)], 2e-6);
    }
  }
}

TEST(Spline, LongWavelengthApproachesLeastSquaresLine) {
  std::vector<float> y = noise(200, 11);
  for (int t = 0; t < 200; ++t) y[t] += 1.0f + 0.002f * t;
  std::vector<float> fit(200), line(200);
  spline1(y, fit, 1000000);
  float slope = 0.0f, intercept = 0.0f;
  trend(200, 200, y, line, slope, intercept);
  for (int t = 0; t < 200; ++t) EXPECT_NEAR(fit[t], line[t], 1e-3);
}

TEST(Spline, ThreeValuesAreTooFewAndLeaveTheCurveAsItWas) {
  const std::vector<float> y = {1.0f, 2.0f, 4.0f};
  std::vector<float> fit = {7.0f, 7.0f, 7.0f};
  SplineResult r = spline1(y, fit, 20);
  EXPECT_FALSE(r.solved);
  EXPECT_TRUE(r.tooShort());
  EXPECT_EQ(fit, (std::vector<float>{7.0f, 7.0f, 7.0f}));
  r = spline2(y, fit, std::vector<int>{10});
  EXPECT_TRUE(r.tooShort());
  EXPECT_EQ(fit, (std::vector<float>{7.0f, 7.0f, 7.0f}));
  // Nothing to tell: too few values are the caller's to avoid.
  FitReport report;
  noteSpline(r, report);
  EXPECT_TRUE(report.empty());
  EXPECT_TRUE(spline(std::span<const float>(y).first(2), fit, 20).tooShort());
}

// The band matrix is positive definite for every wavelength, so the pivot
// test is reached through the factor kept in the work storage: a spline with
// the kept rows' parameters reuses them, pivots included.
TEST(Spline, APivotThatDoesNotChangeItsDiagonalEndsTheSpline) {
  const int n = 12;
  std::vector<float> y = noise(n, 5);
  for (float& v : y) v += 1.0f;
  std::vector<float> solved(n);
  SplineWork work;
  EXPECT_TRUE(spline(y, solved, 20, work).solved);
  const double diagonal = work.diagonal[6];
  // The test adds the pivot / (16 (n - 2)) to the diagonal.
  const double scale = 16.0 * (n - 2);
  const double ulp = std::nextafter(diagonal, 1e300) - diagonal;
  struct Case {
    double pivot;
    bool fails;
  };
  for (const Case c : {Case{0.0, true}, Case{-1.0, true}, Case{0.25 * ulp * scale, true},
                       Case{4.0 * ulp * scale, false}}) {
    SCOPED_TRACE(c.pivot);
    work.pivot[6] = c.pivot;
    std::vector<float> fit(n, 7.0f);
    const SplineResult r = spline(y, fit, 20, work);
    EXPECT_EQ(r.solved, !c.fails);
    FitReport report;
    noteSpline(r, report);
    if (c.fails) {
      // The curve is left as it was, the row is named and the user is told.
      EXPECT_EQ(fit, std::vector<float>(n, 7.0f));
      EXPECT_EQ(r.pivotRow, 6);
      ASSERT_EQ(report.notes.size(), 1u);
      EXPECT_EQ(report.notes[0].event, FitEvent::kSplineNotPositiveDefinite);
    } else {
      // The factor itself was not changed: the curve is the solved one.
      EXPECT_EQ(fit, solved);
      EXPECT_TRUE(report.empty());
    }
  }
}

TEST(Spline, MoreThan9001ValuesStopTheRun) {
  std::vector<float> y(9001, 1.0f), fit(9002);
  spline1(y, fit, 50);  // the limit itself is accepted
  EXPECT_FLOAT_EQ(fit[9000], 1.0f);

  y.push_back(1.0f);
  struct Case {
    const char* name;
    std::string routine;
  };
  for (const Case& c :
       {Case{"spline", "spline"}, Case{"spline1", "spline1"}, Case{"spline2", "spline1"}}) {
    SCOPED_TRACE(c.name);
    try {
      const std::string name = c.name;
      if (name == "spline") spline(y, fit, 50);
      if (name == "spline1") spline1(y, fit, 50);
      if (name == "spline2") spline2(y, fit, stiffFrom(50, 9002));
      ADD_FAILURE() << "no stop";
    } catch (const ComputeError& e) {
      EXPECT_EQ(e.failure(), ComputeFailure::kSeriesTooLongForSpline);
      EXPECT_EQ(e.routine(), c.routine);
      EXPECT_EQ(e.numbers(), std::vector<double>{9002.0});
    }
  }
}

TEST(SplineFlattenRisingEnd, FlattensTheRiseAtTheLevelWhereItBegan) {
  struct Case {
    std::vector<float> curve, expected;
    int rising;
  };
  const Case cases[] = {
      // Five rising steps after a fall: positions n-4..n take c(n-5).
      {{5, 4, 3, 2, 1, 1.5f, 2, 2.5f, 3, 3.5f}, {5, 4, 3, 2, 1, 1, 1, 1, 1, 1}, 5},
      // An equal step ends the walk.
      {{3, 2, 2, 4}, {3, 2, 2, 2}, 1},
      {{3, 2, 1}, {3, 2, 1}, 0},
      // Rising over the whole length: no level to flatten to, left unchanged.
      {{1, 2, 3, 4}, {1, 2, 3, 4}, 0},
      {{1}, {1}, 0},
  };
  for (const Case& c : cases) {
    std::vector<float> v = c.curve;
    EXPECT_EQ(flattenRisingEnd(v), c.rising);
    EXPECT_EQ(v, c.expected);
  }
}

}  // namespace
}  // namespace sylvanex
