#include "fit/lowess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sylvanex {
namespace {

std::vector<float> line(int n, float a, float b) {
  std::vector<float> y(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) y[static_cast<std::size_t>(i)] = a + b * static_cast<float>(i + 1);
  return y;
}

TEST(Lowess, StraightLineIsReturned) {
  for (float f : {0.1f, 0.3f, 0.67f, 1.0f, 2.0f}) {
    const std::vector<float> y = line(60, 2.0f, -0.03f);
    std::vector<float> ys(60);
    lowess(y, ys, f);
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(ys[i], y[i], 1e-5f) << f << " " << i;
  }
}

TEST(Lowess, RobustPassesIgnoreAGrossOutlier) {
  // A rising line with irregular noise of amplitude 0.3, and one value raised
  // by 20. Without robustness weights the outlier would lift its
  // neighbourhood by about 20 / 15; the robust passes give it weight 0.
  std::vector<float> y = line(60, 1.0f, 0.05f);
  for (std::size_t i = 0; i < y.size(); ++i) {
    const float t = static_cast<float>(i);
    y[i] += 0.3f * std::sin(2.1f * t) * std::cos(0.7f * t * t);
  }
  const std::vector<float> clean = y;
  y[30] += 20.0f;
  std::vector<float> ys(60), ysClean(60);
  lowess(y, ys, 0.5f);
  lowess(clean, ysClean, 0.5f);
  for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(ys[i], ysClean[i], 0.05f) << i;
  EXPECT_NEAR(ys[30], 1.0f + 0.05f * 31.0f, 0.1f);
}

TEST(Lowess, NeighbourhoodsOfTwoPointsFollowTheData) {
  // n*f below 2 gives neighbourhoods of 2 points; the other point of each
  // lies at the full distance h, gets weight 0, and every value stays.
  const std::vector<float> y{3, 1, 4, 1, 5, 9, 2, 6};
  std::vector<float> ys(8);
  lowess(y, ys, 0.01f);
  for (std::size_t i = 0; i < y.size(); ++i) EXPECT_FLOAT_EQ(ys[i], y[i]);
  std::vector<float> one{7.5f}, oneOut{0.0f};
  lowess(one, oneOut, 0.5f);
  EXPECT_EQ(oneOut[0], 7.5f);
}

// Lowess written out plainly for the abscissa 1..n, in double precision. Each
// fit uses the ns nearest points (ns odd, so the neighbourhood is centred on
// the point away from the ends), tricube weights of the distance over the
// distance to the farthest of them, times the robustness weights, and the
// weighted least-squares line at the point. After each of the first
// `robustPasses` fits the robustness weights become the bisquare of each
// residual over `scaleFactor` times the median absolute residual.
std::vector<double> referenceLowess(const std::vector<float>& y, int ns, double scaleFactor,
                                    int robustPasses) {
  const int n = static_cast<int>(y.size());
  std::vector<double> fit(y.size()), robustness(y.size(), 1.0);
  for (int pass = 0;; ++pass) {
    for (int i = 0; i < n; ++i) {
      const int left = std::clamp(i - (ns - 1) / 2, 0, n - ns);
      const double h = std::max(i - left, left + ns - 1 - i);
      double sw = 0, swx = 0, swy = 0, swxx = 0, swxy = 0;
      for (int j = left; j < left + ns; ++j) {
        const double r = std::abs(j - i) / h;
        const double w = std::pow(1.0 - r * r * r, 3) * robustness[static_cast<std::size_t>(j)];
        const double yj = y[static_cast<std::size_t>(j)];
        sw += w;
        swx += w * j;
        swy += w * yj;
        swxx += w * j * j;
        swxy += w * j * yj;
      }
      const double xm = swx / sw, ym = swy / sw;
      const double slope = (swxy / sw - xm * ym) / (swxx / sw - xm * xm);
      fit[static_cast<std::size_t>(i)] = ym + slope * (i - xm);
    }
    if (pass == robustPasses) return fit;
    std::vector<double> residuals;
    for (int j = 0; j < n; ++j)
      residuals.push_back(
          std::fabs(y[static_cast<std::size_t>(j)] - fit[static_cast<std::size_t>(j)]));
    std::vector<double> sorted = residuals;
    std::sort(sorted.begin(), sorted.end());
    const double median = 0.5 * (sorted[(sorted.size() - 1) / 2] + sorted[sorted.size() / 2]);
    const double cmad = scaleFactor * median;
    for (std::size_t j = 0; j < residuals.size(); ++j) {
      const double q = residuals[j] / cmad;
      robustness[j] = q < 1.0 ? (1.0 - q * q) * (1.0 - q * q) : 0.0;
    }
  }
}

double largestDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double largest = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::fabs(a[i] - b[i]));
  return largest;
}

TEST(Lowess, TwoRobustPassesWithSixTimesTheMedianResidual) {
  struct Case {
    int n;
    float f;
    int ns;  // the truncation of n f
  };
  for (const Case& c : {Case{30, 0.25f, 7}, Case{25, 0.62f, 15}, Case{13, 1.0f, 13}}) {
    SCOPED_TRACE(::testing::Message() << "n=" << c.n << " f=" << c.f);
    // A falling curve with small irregular noise and outliers of graded size,
    // some of which the bisquare weights only damp.
    std::vector<float> y(static_cast<std::size_t>(c.n));
    for (int i = 0; i < c.n; ++i) {
      const double t = i + 1;
      y[static_cast<std::size_t>(i)] = static_cast<float>(
          1.0 + 0.5 * std::exp(-t / 10.0) + 0.03 * std::sin(2.1 * t) * std::cos(0.7 * t * t));
    }
    const float outliers[] = {0.08f, -0.1f, 0.12f, 0.15f, -0.2f};
    for (int k = 0; k < 5; ++k) y[static_cast<std::size_t>((2 + 5 * k) % c.n)] += outliers[k];

    const std::vector<double> expected = referenceLowess(y, c.ns, 6.0, 2);
    std::vector<float> ys(y.size());
    lowess(y, ys, c.f);
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(ys[i], expected[i], 1e-5) << i;
    // The fixture tells the scale, the number of passes and the
    // neighbourhood apart.
    EXPECT_GT(largestDifference(referenceLowess(y, c.ns, 4.0, 2), expected), 1e-3);
    EXPECT_GT(largestDifference(referenceLowess(y, c.ns, 9.0, 2), expected), 1e-3);
    EXPECT_GT(largestDifference(referenceLowess(y, c.ns, 6.0, 1), expected), 1e-4);
    if (c.ns < c.n) {
      EXPECT_GT(largestDifference(referenceLowess(y, c.ns + 2, 6.0, 2), expected), 1e-3);
    }
  }
}

TEST(Lowest, WeightedLocalLineAtOnePoint) {
  // Tricube weights over the neighbourhood, times the robustness weights,
  // and a weighted least-squares line evaluated at xs, computed directly.
  const std::vector<float> x{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<float> y{2, 3, 2.5f, 5, 4, 6, 5.5f, 8, 7, 9};
  const std::vector<float> rw{1, 0.5f, 1, 1, 0.2f, 1, 1, 0.9f, 1, 1};
  struct Case {
    float xs;
    int nleft, nright;
    bool userw;
  };
  for (const Case& c : {Case{3, 0, 6, false}, Case{5, 1, 8, true}, Case{10, 4, 9, true}}) {
    const double h = std::max(c.xs - x[static_cast<std::size_t>(c.nleft)],
                              x[static_cast<std::size_t>(c.nright)] - c.xs);
    double sw = 0, swx = 0, swy = 0, swxx = 0, swxy = 0;
    for (int j = 0; j < 10; ++j) {
      const double r = std::fabs(x[static_cast<std::size_t>(j)] - c.xs);
      if (r > 0.999 * h) continue;
      double w = r <= 0.001 * h ? 1.0 : std::pow(1.0 - std::pow(r / h, 3), 3);
      if (c.userw) w *= rw[static_cast<std::size_t>(j)];
      const double xj = x[static_cast<std::size_t>(j)], yj = y[static_cast<std::size_t>(j)];
      sw += w;
      swx += w * xj;
      swy += w * yj;
      swxx += w * xj * xj;
      swxy += w * xj * yj;
    }
    const double xm = swx / sw, ym = swy / sw;
    const double slope = (swxy / sw - xm * ym) / (swxx / sw - xm * xm);
    const double expected = ym + slope * (c.xs - xm);
    std::vector<float> w(10);
    float ys = 0.0f;
    ASSERT_TRUE(lowest(x, y, c.xs, ys, c.nleft, c.nright, w, c.userw, rw));
    EXPECT_NEAR(ys, expected, 1e-4) << c.xs;
  }
  // No positive weight: no fit, ys untouched.
  std::vector<float> w(10);
  float ys = -1.0f;
  EXPECT_FALSE(lowest(x, y, 5, ys, 3, 5, w, true, std::vector<float>(10, 0.0f)));
  EXPECT_EQ(ys, -1.0f);
}

}  // namespace
}  // namespace sylvanex
