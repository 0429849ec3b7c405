#include "stats/powertrans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "common/limits.h"

namespace sylvanex {
namespace {

TEST(Trend2, LeastSquaresSlope) {
  const std::vector<float> x = {0, 1, 2, 3, 4};
  const std::vector<float> y = {1, 3, 5, 7, 9};
  EXPECT_FLOAT_EQ(trend2(x, y), 2.0f);
  const std::vector<float> scattered_y = {2, 1, 4, 3, 6};  // slope by hand: 10/10
  EXPECT_FLOAT_EQ(trend2(x, scattered_y), 1.0f);
  EXPECT_EQ(trend2(std::vector<float>{2.0f}, std::vector<float>{5.0f}), 0.0f);
  EXPECT_EQ(trend2(std::vector<float>{}, std::vector<float>{}), 0.0f);
}

// Series whose absolute first differences equal k * level^b exactly (up to
// rounding to single precision), for b = 0, 0.5 or 1: ln spread regressed on
// ln level has slope b. For b = 0 the steps of 0.25 are exact in binary.
std::vector<float> spreadPowerSeries(float b, int n, unsigned seed) {
  std::mt19937 rng(seed);
  const double k = b == 0.0f ? 0.25 : 0.3;
  const double target = b == 0.0f ? 3.0 : 1.0;  // the walk drifts back towards it
  double level = target;
  std::vector<float> x = {static_cast<float>(level)};
  for (int t = 1; t < n; ++t) {
    const bool up = level < target ? rng() % 4 != 0 : rng() % 4 == 0;
    const double sign = up ? 1.0 : -1.0;
    if (b == 0.0f) {
      level += sign * k;
    } else if (b == 0.5f) {  // s = sqrt(new level) solves s^2 -+ k s - level = 0
      const double s = (sign * k + std::sqrt(k * k + 4.0 * level)) / 2.0;
      level = s * s;
    } else {
      level = up ? level / (1.0 - k) : level / (1.0 + k);
    }
    EXPECT_GT(level, 0.0);
    x.push_back(static_cast<float>(level));
  }
  return x;
}

struct Set {
  Matrix<float> rw;
  std::vector<SeriesYears> iyr;
};

Set makeSet(const std::vector<std::vector<float>>& series) {
  Set s;
  std::size_t rows = 0;
  for (const auto& v : series) rows = std::max(rows, v.size());
  s.rw.assign(static_cast<int>(rows), static_cast<int>(series.size()), kMissing);
  for (std::size_t i = 0; i < series.size(); ++i) {
    for (std::size_t t = 0; t < series[i].size(); ++t)
      s.rw(static_cast<int>(t), static_cast<int>(i)) = series[i][t];
    const int n = static_cast<int>(series[i].size());
    s.iyr.push_back({1800, 1800 + n - 1, n});
  }
  s.iyr.push_back({1800, 1800 + static_cast<int>(rows) - 1, static_cast<int>(rows)});
  return s;
}

TEST(Slpt1, SpreadIndependentOfLevelLeavesTheSeriesUnchanged) {
  const std::vector<float> x = spreadPowerSeries(0.0f, 300, 1);
  Set s = makeSet({x});
  const float power = slpt1(s.rw, s.iyr, 1);
  EXPECT_NEAR(power, 1.0f, 1e-4f);
  for (std::size_t t = 0; t < x.size(); ++t)
    EXPECT_NEAR(s.rw(static_cast<int>(t), 0), x[t], 2e-5f * x[t]);
}

TEST(Slpt1, SpreadProportionalToLevelIsLogTransformed) {
  const std::vector<float> x = spreadPowerSeries(1.0f, 300, 2);
  Set s = makeSet({x});
  EXPECT_EQ(slpt1(s.rw, s.iyr, 1), 0.0f);
  const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
  const double range = *hi - *lo, log_lo = std::log(*lo), log_range = std::log(*hi) - log_lo;
  for (std::size_t t = 0; t < x.size(); ++t)
    EXPECT_NEAR(s.rw(static_cast<int>(t), 0), (std::log(x[t]) - log_lo) * range / log_range + *lo,
                1e-4 * range);
  // Minimum, maximum and order are kept.
  const std::span<const float> y = s.rw.column(0).first(x.size());
  EXPECT_FLOAT_EQ(*std::min_element(y.begin(), y.end()), *lo);
  EXPECT_FLOAT_EQ(*std::max_element(y.begin(), y.end()), *hi);
}

TEST(Slpt1, MeanPowerOverTheSeries) {
  const std::vector<float> half = spreadPowerSeries(0.5f, 400, 3);
  Set s = makeSet({spreadPowerSeries(0.0f, 200, 4), half, spreadPowerSeries(1.0f, 250, 5)});
  EXPECT_NEAR(slpt1(s.rw, s.iyr, 3), 0.5f, 1e-3f);
  // The square root, mapped back onto the former range.
  const auto [lo, hi] = std::minmax_element(half.begin(), half.end());
  const int t = 123;
  const double root_lo = std::sqrt(*lo), root_range = std::sqrt(*hi) - root_lo;
  EXPECT_NEAR(
      s.rw(t, 1),
      (std::sqrt(half[static_cast<std::size_t>(t)]) - root_lo) * (*hi - *lo) / root_range + *lo,
      2e-3 * (*hi - *lo));
}

TEST(Slpt1, SeriesThatCannotBeTransformedStayWithPowerOne) {
  // A constant series and a single value have no point for the regression;
  // a series wholly below the floor of 0.01 (power about 0.5) would become
  // constant. The falling series has spread proportional to level: power 0.
  std::vector<float> falling;
  for (int t = 0; t < 50; ++t) falling.push_back(10.0f * std::pow(0.9f, static_cast<float>(t)));
  const std::vector<float> flat(40, 0.8f);
  const std::vector<float> tiny = {0.001f, 0.005f, 0.002f, 0.008f};
  Set s = makeSet({flat, {1.5f}, falling, tiny});
  const float power = slpt1(s.rw, s.iyr, 4);
  EXPECT_NEAR(power, (1.0f + 1.0f + 0.0f + 1.0f) / 4.0f, 1e-6f);
  for (int t = 0; t < 40; ++t) EXPECT_EQ(s.rw(t, 0), 0.8f);
  EXPECT_EQ(s.rw(0, 1), 1.5f);
  for (int t = 0; t < 4; ++t) EXPECT_EQ(s.rw(t, 3), tiny[static_cast<std::size_t>(t)]);
  EXPECT_NE(s.rw(25, 2), falling[25]);
}

// A walk whose absolute steps are 0.3 times the value stepped to raised to
// the power b (each step solved by Newton's method), drifting back towards 1:
// ln spread on ln level has slope b, and the power sought is 1 - b.
std::vector<float> spreadPowerWalk(double b, int n, unsigned seed) {
  std::mt19937 rng(seed);
  double level = 1.0;
  std::vector<float> x = {1.0f};
  for (int t = 1; t < n; ++t) {
    const bool up = level < 1.0 ? rng() % 4 != 0 : rng() % 4 == 0;
    const double sign = up ? 1.0 : -1.0;
    double next = level;  // solves next - sign 0.3 next^b = level
    for (int k = 0; k < 30; ++k)
      next -= (next - sign * 0.3 * std::pow(next, b) - level) /
              (1.0 - sign * 0.3 * b * std::pow(next, b - 1.0));
    level = next;
    x.push_back(static_cast<float>(level));
  }
  return x;
}

// Slope of ln spread on ln level over the usable steps, in double precision.
double logSpreadSlope(const std::vector<float>& x) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t t = 1; t < x.size(); ++t) {
    const double level = std::log(double{x[t]});
    const double spread = std::log(std::fabs(double{x[t]} - double{x[t - 1]}));
    n += 1;
    sx += level;
    sy += spread;
    sxx += level * level;
    sxy += level * spread;
  }
  return (sxy - sx * sy / n) / (sxx - sx * sx / n);
}

TEST(Slpt1, PowersBelowOneTwentiethBecomeTheLogarithm) {
  // Slope 0.945: power 0.055, kept. Slope 0.955: power 0.045, below 0.05, so 0.
  const std::vector<float> kept = spreadPowerWalk(0.945, 300, 6);
  const std::vector<float> logged = spreadPowerWalk(0.955, 300, 7);
  const double p = 1.0 - logSpreadSlope(kept);
  ASSERT_NEAR(p, 0.055, 0.001);
  ASSERT_NEAR(1.0 - logSpreadSlope(logged), 0.045, 0.001);
  Set s = makeSet({kept, logged});
  EXPECT_NEAR(slpt1(s.rw, s.iyr, 2), p / 2.0, 1e-4);

  const auto [lo, hi] = std::minmax_element(kept.begin(), kept.end());
  const auto [loLogged, hiLogged] = std::minmax_element(logged.begin(), logged.end());
  for (int t = 0; t < 300; t += 13) {
    const auto u = static_cast<std::size_t>(t);
    const double raised =
        (std::pow(kept[u], p) - std::pow(*lo, p)) / (std::pow(*hi, p) - std::pow(*lo, p));
    EXPECT_NEAR(s.rw(t, 0), raised * (*hi - *lo) + *lo, 1e-5 * (*hi - *lo)) << t;
    const double ln =
        (std::log(logged[u]) - std::log(*loLogged)) / (std::log(*hiLogged) - std::log(*loLogged));
    EXPECT_NEAR(s.rw(t, 1), ln * (*hiLogged - *loLogged) + *loLogged,
                1e-5 * (*hiLogged - *loLogged))
        << t;
  }
}

TEST(Slpt1, ZeroUnderTheLogarithmStandsAtTheLogarithmOfOneTwentieth) {
  // Falling by a tenth every year, spread proportional to level: power 0.
  // The closing 0 is no level for the regression; it has no logarithm and
  // enters as ln 0.05, the lowest transformed value, so it maps onto the
  // minimum 0 and everything else is placed above ln 0.05.
  std::vector<float> x;
  for (int t = 0; t < 50; ++t) x.push_back(10.0f * std::pow(0.9f, static_cast<float>(t)));
  x.push_back(0.0f);
  Set s = makeSet({x});
  EXPECT_EQ(slpt1(s.rw, s.iyr, 1), 0.0f);
  const double floor = std::log(0.05), top = std::log(10.0);
  for (int t = 0; t <= 50; ++t) {
    const auto u = static_cast<std::size_t>(t);
    const double y = x[u] > 0.0f ? std::log(double{x[u]}) : floor;
    EXPECT_NEAR(s.rw(t, 0), (y - floor) * 10.0 / (top - floor), 1e-5) << t;
  }
}

TEST(Slpt1, ZeroIsRaisedAsTheFloor) {
  // Spread 0.2 at every usable point (the zero is no level): power 1. The
  // zero enters as 0.01, so [0.01, 0.7] is mapped back onto [0, 0.7].
  const std::vector<float> x = {0.5f, 0.7f, 0.5f, 0.7f, 0.0f, 0.2f, 0.4f, 0.2f, 0.4f, 0.6f};
  Set s = makeSet({x});
  EXPECT_NEAR(slpt1(s.rw, s.iyr, 1), 1.0f, 1e-5f);
  for (int t = 0; t < 10; ++t) {
    const float expected = (std::max(x[static_cast<std::size_t>(t)], 0.01f) - 0.01f) * 0.7f / 0.69f;
    EXPECT_NEAR(s.rw(t, 0), expected, 1e-5f);
  }
}

}  // namespace
}  // namespace sylvanex
