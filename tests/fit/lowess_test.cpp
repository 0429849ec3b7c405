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
