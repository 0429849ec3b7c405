#include "fit/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/fatal.h"
#include "fit/fit_testing.h"
#include "fit/growth.h"

namespace sylvanex {
namespace {

class SplineTest : public ::testing::Test {
 protected:
  std::istringstream in_;
  std::ostringstream out_;
  Console con_{in_, out_};
};

std::vector<int> stiffFrom(int start, int n) {
  std::vector<int> stiff(static_cast<std::size_t>(std::max(n, 1)));
  lsmake(n, start, stiff);
  return stiff;
}

using sylvanex::testing::noise;

TEST_F(SplineTest, StraightLinePassesForEveryWavelength) {
  for (int n : {4, 5, 37, 500}) {
    std::vector<float> y(static_cast<std::size_t>(n));
    for (int t = 1; t <= n; ++t) y[t - 1] = 0.5f + 0.01f * t;
    for (int wavelength : {0, 1, 2, 8, 9, 10, 20, 50, 100, 1000, 100000}) {
      SCOPED_TRACE(::testing::Message() << "n=" << n << " wavelength=" << wavelength);
      std::vector<float> fit(y.size());
      spline1(con_, y, fit, wavelength);
      for (int t = 0; t < n; ++t) EXPECT_NEAR(fit[t], y[t], 1e-5);
      spline(con_, y, fit, wavelength);
      for (int t = 0; t < n; ++t) EXPECT_NEAR(fit[t], y[t], 1e-5);
    }
    std::vector<float> fit(y.size());
    spline2(con_, y, fit, stiffFrom(10, n));
    for (int t = 0; t < n; ++t) EXPECT_NEAR(fit[t], y[t], 1e-5);
  }
  EXPECT_EQ(out_.str(), "");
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

TEST_F(SplineTest, SinusoidAtWavelengthComesOutAtHalfAmplitude) {
  for (int s : {20, 50, 100}) {
    SCOPED_TRACE(::testing::Message() << "period " << s);
    const int n = 30 * s;
    std::vector<float> y(static_cast<std::size_t>(n));
    for (int t = 1; t <= n; ++t) {
      y[t - 1] = 2.0f + static_cast<float>(std::sin(2.0 * std::numbers::pi * t / s + 0.3));
    }
    std::vector<float> fit(y.size());
    spline1(con_, y, fit, s);
    // Away from the ends: whole periods from 5 periods in to 5 before the end.
    EXPECT_NEAR(amplitude(fit, s, 5 * s, n - 5 * s), 0.5, 0.005);
    // Much longer periods pass almost whole, much shorter ones hardly at all.
    std::vector<float> longWave(y.size()), shortWave(y.size());
    for (int t = 1; t <= n; ++t) {
      longWave[t - 1] = static_cast<float>(std::sin(2.0 * std::numbers::pi * t / (5 * s)));
      shortWave[t - 1] = static_cast<float>(std::sin(2.0 * std::numbers::pi * t / (s / 5.0)));
    }
    spline1(con_, longWave, fit, s);
    EXPECT_GT(amplitude(fit, 5 * s, 5 * s, 25 * s), 0.99);
    spline1(con_, shortWave, fit, s);
    double largest = 0.0;
    for (int t = 5 * s; t < n - 5 * s; ++t) largest = std::max(largest, std::fabs(double{fit[t]}));
    EXPECT_LT(largest, 0.01);
  }
}

TEST_F(SplineTest, SpecialAndEquivalentWavelengths) {
  std::vector<float> y = noise(30, 7);
  for (int t = 0; t < 30; ++t) y[t] += 3.0f - 0.05f * t;
  std::vector<float> a(30), b(30);

  spline1(con_, y, a, 8);
  spline1(con_, y, b, 20);
  EXPECT_EQ(a, b) << "8 stands for 20";

  // 9: row i uses min(i + 8, n), so rows 1..28 use 9, 10, ..., 29, 30, 30, ...
  std::vector<int> growing(28);
  for (int i = 1; i <= 28; ++i) growing[i - 1] = std::min(i + 8, 30);
  spline1(con_, y, a, 9);
  spline2(con_, y, b, growing);
  EXPECT_EQ(a, b);

  for (int s : {10, 25, 60}) {
    spline1(con_, y, a, s);
    spline2(con_, y, b, std::vector<int>(28, s));
    EXPECT_EQ(a, b) << "constant stiffness " << s;
    spline(con_, y, b, s);
    EXPECT_EQ(a, b) << "spline with " << s;
  }

  // A wavelength of 0 is read as the shortest wavelength, 2.
  spline1(con_, y, a, 0);
  spline1(con_, y, b, 2);
  EXPECT_EQ(a, b);
  for (float v : a) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(SplineTest, SplineReturnsLambda) {
  std::vector<float> y = noise(10, 3), fit(10);
  // theta = pi, c = -1: 6 * 4 / 1.
  EXPECT_FLOAT_EQ(spline(con_, y, fit, 2), 24.0f);
  const double c = std::cos(2.0 * std::numbers::pi / 40.0);
  EXPECT_FLOAT_EQ(spline(con_, y, fit, 40), static_cast<float>(6.0 * (c - 1) * (c - 1) / (c + 2)));
}

TEST_F(SplineTest, FourValuesSolveTheTwoRowSystem) {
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
    spline1(con_, y, fit, s);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(fit[j], y[j] - d[j], 1e-6) << "s=" << s << " j=" << j;
  }
}

TEST_F(SplineTest, LongWavelengthApproachesLeastSquaresLine) {
  std::vector<float> y = noise(200, 11);
  for (int t = 0; t < 200; ++t) y[t] += 1.0f + 0.002f * t;
  std::vector<float> fit(200), line(200);
  spline1(con_, y, fit, 1000000);
  float slope = 0.0f, intercept = 0.0f;
  trend(200, 200, y, line, slope, intercept);
  for (int t = 0; t < 200; ++t) EXPECT_NEAR(fit[t], line[t], 1e-3);
}

TEST_F(SplineTest, ThreeValuesMarkTheFirstOnly) {
  const std::vector<float> y = {1.0f, 2.0f, 4.0f};
  std::vector<float> fit = {7.0f, 7.0f, 7.0f};
  spline1(con_, y, fit, 20);
  EXPECT_EQ(fit, (std::vector<float>{kSplineTooShort, 7.0f, 7.0f}));
  fit = {7.0f, 7.0f, 7.0f};
  spline2(con_, y, fit, std::vector<int>{10});
  EXPECT_EQ(fit[0], kSplineTooShort);
  EXPECT_EQ(out_.str(), "");
}

TEST_F(SplineTest, MoreThan9001ValuesStopTheRun) {
  std::vector<float> y(9001, 1.0f), fit(9002);
  spline1(con_, y, fit, 50);  // the limit itself is accepted
  EXPECT_FLOAT_EQ(fit[9000], 1.0f);

  y.push_back(1.0f);
  struct Case {
    const char* name;
    std::string enlarge;
  };
  for (const Case& c : {Case{"spline", "  *** enlarge mxy parameter in subroutine ***"},
                        Case{"spline1", "  *** Enlarge mxy parameter in subroutine ***"},
                        Case{"spline2", "  *** Enlarge mxy parameter in subroutine ***"}}) {
    SCOPED_TRACE(c.name);
    try {
      const std::string name = c.name;
      if (name == "spline") spline(con_, y, fit, 50);
      if (name == "spline1") spline1(con_, y, fit, 50);
      if (name == "spline2") spline2(con_, y, fit, stiffFrom(50, 9002));
      ADD_FAILURE() << "no stop";
    } catch (const FatalStop& stop) {
      EXPECT_EQ(stop.status(), ExitStatus::kFatalCondition);
      EXPECT_EQ(stop.lines(),
                (std::vector<std::string>{"", " *** Series too long for spline subroutine ***",
                                          c.enlarge, ""}));
      EXPECT_EQ(stop.pauseText(), "");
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
