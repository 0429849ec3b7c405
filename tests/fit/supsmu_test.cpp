/*
 * Checks the super smoother against fits rebuilt in the test. supsmu must keep straight lines,
 * least-squares lines and weighted means exact, and smooth must fit each point with the running
 * line of its window. The automatic span with bass alpha must match directSupsmu, which is built
 * only from directSmooth windows. NoisyCurve supplies one fixed noisy series and its vsmlsq for
 * the tests that call smooth themselves, and roughness measures how stiff a result is.
 */
#include "fit/supsmu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "fit/fit_testing.h"

namespace sylvanex {
namespace {

// Abscissae 1..n, so each abscissa equals its 1-based index, as localLine and the window
// arithmetic below assume.
std::vector<float> positions(int n) {
  std::vector<float> x(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(i + 1);
  return x;
}

using sylvanex::testing::noise;

// Weighted least-squares line through points first..last (1-based) at x0.
double localLine(const std::vector<float>& x, const std::vector<float>& y, int first, int last,
                 double x0) {
  double sw = 0, sx = 0, sy = 0;
  for (int i = first; i <= last; ++i) {
    sw += 1;
    sx += x[i - 1];
    sy += y[i - 1];
  }
  const double xm = sx / sw, ym = sy / sw;
  double sxx = 0, sxy = 0;
  for (int i = first; i <= last; ++i) {
    sxx += (x[i - 1] - xm) * (x[i - 1] - xm);
    sxy += (x[i - 1] - xm) * (y[i - 1] - ym);
  }
  // The result is the intercept at the mean plus slope sxy/sxx times the distance from it; the
  // windows passed here always hold distinct abscissae, so sxx > 0.
  return ym + sxy / sxx * (x0 - xm);
}

// Sum of squared second differences: a straight line scores 0, so a lower value means a stiffer
// curve, and fewer than three values give 0.
double roughness(const std::vector<float>& v) {
  double r = 0.0;
  for (std::size_t i = 2; i < v.size(); ++i) {
    const double d = v[i] - 2.0 * v[i - 1] + v[i - 2];
    r += d * d;
  }
  return r;
}

// Span 0, which later tests compare with the automatic span, and fixed spans up to 1 must all keep
// an exact line within float rounding, from n = 2 up. This holds for alpha 0, for alpha inside the
// bass range and for alpha at its top.
TEST(Supsmu, StraightLineReproducedByEverySpan) {
  for (int n : {2, 3, 5, 12, 39, 100, 501}) {
    const std::vector<float> x = positions(n), w(static_cast<std::size_t>(n), 1.0f);
    std::vector<float> y(x.size()), smo(x.size());
    for (int i = 0; i < n; ++i) y[i] = 2.0f + 0.03f * x[i];
    for (float span : {0.0f, 0.05f, 0.2f, 0.3f, 0.5f, 1.0f}) {
      for (float alpha : {0.0f, 7.0f, 10.0f}) {
        supsmu(x, y, w, 1, span, alpha, smo);
        for (int i = 0; i < n; ++i) {
          EXPECT_NEAR(smo[i], y[i], 2e-5) << "n=" << n << " span=" << span << " alpha=" << alpha;
        }
      }
    }
  }
}

// With only five points, each smoothed value must lie on the single least-squares line through all
// five.
TEST(Supsmu, FiveValuesGiveTheLeastSquaresLine) {
  const std::vector<float> x = positions(5), w(5, 1.0f);
  const std::vector<float> y = {1.0f, 4.0f, 2.0f, 3.5f, 2.5f};
  std::vector<float> smo(5);
  for (float alpha : {0.0f, 7.0f}) {
    supsmu(x, y, w, 1, 0.0f, alpha, smo);
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(smo[i - 1], localLine(x, y, 1, 5, i), 1e-5);
  }
}

TEST(Supsmu, NoSpreadGivesWeightedMean) {
  // All abscissae are equal, so no slope can be fitted and every value must be the weighted mean
  // (1 + 2 + 3 + 5·4) / 8 = 3.25.
  const std::vector<float> x(4, 3.0f), y = {1.0f, 2.0f, 3.0f, 4.0f}, w = {1.0f, 1.0f, 1.0f, 5.0f};
  std::vector<float> smo(4);
  supsmu(x, y, w, 1, 0.0f, 0.0f, smo);
  for (float v : smo) EXPECT_FLOAT_EQ(v, 26.0f / 8.0f);
}

TEST(SupsmuSmooth, ThirtyValuesSpanPointThreeUseElevenPointWindows) {
  const int n = 30;
  const std::vector<float> x = positions(n), w(n, 1.0f);
  std::vector<float> y = noise(n, 5), smo(n);
  for (int i = 0; i < n; ++i) y[i] += 0.1f * i;
  // Span 0.3 of 30 points gives the half-window int(0.5 + 4.5) = 5, so 11-point windows.
  smooth(x, y, w, 0.3f, -1, 1e-6f, smo, {});
  for (int j = 1; j <= n; ++j) {
    // Windows are centred on j-5..j+5, held at 1..11 for j ≤ 6 and at 20..30 for j ≥ 26; j = 27
    // still uses 20..30.
    const int first = j <= 6 ? 1 : (j >= 26 ? 20 : j - 5);
    EXPECT_NEAR(smo[j - 1], localLine(x, y, first, first + 10, j), 1e-5) << "j=" << j;
  }
}

TEST(SupsmuSmooth, EqualAbscissaeShareOneValue) {
  const std::vector<float> x = {1, 2, 2, 2, 3, 4, 5, 5, 6, 7, 8, 9};
  const std::vector<float> w(x.size(), 1.0f);
  const std::vector<float> y = noise(static_cast<int>(x.size()), 9);
  std::vector<float> smo(x.size());
  // The tied abscissae 2 (three times) and 5 (twice) must share one value each, while x = 1 keeps
  // its own.
  smooth(x, y, w, 0.2f, -1, 1e-6f, smo, {});
  EXPECT_EQ(smo[1], smo[2]);
  EXPECT_EQ(smo[2], smo[3]);
  EXPECT_EQ(smo[6], smo[7]);
  EXPECT_NE(smo[0], smo[1]);
}

TEST(SupsmuSmooth, PeriodicSmoothCommutesWithRotation) {
  const int n = 100, shift = 17;
  std::vector<float> x(n), y(n), rotated(n);
  const std::vector<float> w(n, 1.0f), e = noise(n, 21);
  for (int i = 0; i < n; ++i) {
    x[i] = (i + 0.5f) / n;
    y[i] = static_cast<float>(std::sin(2 * std::numbers::pi * x[i]) + 0.3 * e[i]);
  }
  // The same values moved 17 places. b must equal a moved by 17, so when the fourth argument is 2,
  // windows near one end must take their points from the other.
  for (int i = 0; i < n; ++i) rotated[i] = y[(i + shift) % n];
  std::vector<float> a(n), b(n);
  supsmu(x, y, w, 2, 0.2f, 0.0f, a);
  supsmu(x, rotated, w, 2, 0.2f, 0.0f, b);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], a[(i + shift) % n], 1e-5) << i;
}

struct NoisyCurve {
  int n = 300;
  std::vector<float> x = positions(300), w = std::vector<float>(300, 1.0f), truth, y;
  NoisyCurve() {
    const std::vector<float> e = noise(n, 77);
    for (int i = 0; i < n; ++i) {
      truth.push_back(static_cast<float>(1.0 + 2.0 * std::exp(-0.02 * (i + 1)) +
                                         0.3 * std::sin(2 * std::numbers::pi * (i + 1) / 60.0)));
      y.push_back(truth.back() + 0.6f * e[i]);
    }
  }
  // vsmlsq as the super smoother derives it for x = 1..n.
  float vsmlsq() const {
    // For x = 1..300 this is x[224] - x[74] = 225 - 75 = 150, so the result is (kSupsmuEps·150)².
    const float scale = x[3 * (n / 4) - 1] - x[n / 4 - 1];
    return (kSupsmuEps * scale) * (kSupsmuEps * scale);
  }
};

// A running-lines smooth of y over x = 1..n fitted directly on every window
// (the half-window of the span, fixed near both ends), with the
// cross-validated absolute residuals.
struct DirectSmooth {
  std::vector<double> smo, cv;
};
DirectSmooth directSmooth(const std::vector<double>& y, float span) {
  const int n = static_cast<int>(y.size());
  // Half-window rounded to nearest and at least 2: span 0.05 on 300 points gives int(0.5 + 7.5) =
  // 8 and a 17-point window, capped at n points.
  const int ibw = std::max(static_cast<int>(0.5f + span * 0.5f * static_cast<float>(n)), 2);
  const int width = std::min(2 * ibw + 1, n);
  DirectSmooth r{std::vector<double>(y.size()), std::vector<double>(y.size())};
  for (int j = 0; j < n; ++j) {
    // Near the ends the window stops sliding, and its line is extrapolated to j.
    const int first = std::clamp(j - ibw, 0, n - width);
    double xm = 0, ym = 0;
    for (int i = first; i < first + width; ++i) {
      xm += i;
      ym += y[static_cast<std::size_t>(i)];
    }
    xm /= width;
    ym /= width;
    double sxx = 0, sxy = 0;
    for (int i = first; i < first + width; ++i) {
      sxx += (i - xm) * (i - xm);
      sxy += (i - xm) * (y[static_cast<std::size_t>(i)] - ym);
    }
    const auto u = static_cast<std::size_t>(j);
    r.smo[u] = ym + sxy / sxx * (j - xm);
    // d is 1 minus the leverage of point j in its own window, so dividing by it turns the residual
    // into that of the fit without j. A centred 5-point window has sxx = 10 and d = 1 - 0.2 - 0 =
    // 0.8. Where d ≤ 0 the previous residual is reused.
    const double d = 1.0 - 1.0 / width - (j - xm) * (j - xm) / sxx;
    r.cv[u] = d > 0 ? std::fabs(y[u] - r.smo[u]) / d : (j > 0 ? r.cv[u - 1] : 0.0);
  }
  return r;
}

// The super smoother with the automatic span, composed of direct smooths:
// tweeter, midrange and woofer fits, their cross-validated residuals smoothed
// with the midrange span, at every point the span of the smallest one pushed
// toward the woofer span by the bass, the spans smoothed, and the blend of
// the two neighbouring fits smoothed with the tweeter span.
std::vector<double> directSupsmu(const std::vector<float>& values, double alpha) {
  const std::vector<double> y(values.begin(), values.end());
  // Index 0 is the tweeter, 1 the midrange and 2 the woofer, held as doubles to label the choice
  // and to interpolate the blend.
  const double spans[3] = {0.05, 0.2, 0.5};
  std::vector<DirectSmooth> fits;
  std::vector<std::vector<double>> residuals;
  for (float span : kSupsmuSpans) {
    fits.push_back(directSmooth(y, span));
    residuals.push_back(directSmooth(fits.back().cv, kSupsmuSpans[1]).smo);
  }
  std::vector<double> chosen(y.size());
  for (std::size_t j = 0; j < y.size(); ++j) {
    double resmin = 1e20;
    for (int k = 0; k < 3; ++k) {
      // Strict less-than keeps the smaller span on a tie, as the twenty-value series below
      // requires.
      if (residuals[k][j] < resmin) {
        resmin = residuals[k][j];
        chosen[j] = spans[k];
      }
    }
    const double woofer = residuals[2][j];
    // Bass moves the span toward the woofer span by the factor (resmin/woofer)^(10 - alpha). It
    // applies only for 0 < alpha ≤ 10 and a woofer worse than the best fit. Alpha 10 gives factor
    // 1 and the woofer span; a ratio of 0.5 with alpha 7 moves the span 1/8 of the way.
    if (alpha > 0 && alpha <= 10 && resmin > 0 && resmin < woofer)
      chosen[j] += (spans[2] - chosen[j]) * std::pow(std::max(resmin / woofer, 1e-7), 10 - alpha);
  }
  const std::vector<double> spanCurve = directSmooth(chosen, kSupsmuSpans[1]).smo;
  std::vector<double> blend(y.size());
  for (std::size_t j = 0; j < y.size(); ++j) {
    // The smoothed span is clamped to 0.05..0.5, and the fits on its two sides are mixed linearly.
    // s = 0.35 gives f = 0.5, half midrange and half woofer; s = 0.1 gives two thirds tweeter.
    const double s = std::clamp(spanCurve[j], spans[0], spans[2]);
    if (s >= spans[1]) {
      const double f = (s - spans[1]) / (spans[2] - spans[1]);
      blend[j] = (1 - f) * fits[1].smo[j] + f * fits[2].smo[j];
    } else {
      const double f = (spans[1] - s) / (spans[1] - spans[0]);
      blend[j] = (1 - f) * fits[1].smo[j] + f * fits[0].smo[j];
    }
  }
  return directSmooth(blend, kSupsmuSpans[0]).smo;
}

TEST(Supsmu, AutomaticSpanAndBassAgreeWithDirectFits) {
  // The noisy curve, and 20 values on which the tweeter and the midrange
  // spans both give 5-point windows: their residuals tie everywhere, and the
  // tie must keep the tweeter span.
  const NoisyCurve curve;
  // On 20 points the tweeter's half-window int(0.5 + 0.5) = 1 is raised to 2, and the midrange's
  // is int(0.5 + 2) = 2.
  std::vector<float> twenty = noise(20, 31);
  for (int i = 0; i < 20; ++i) twenty[static_cast<std::size_t>(i)] += 0.05f * i;
  const std::vector<float>* const series[] = {&curve.y, &twenty};
  for (const auto* y : series) {
    const int n = static_cast<int>(y->size());
    const std::vector<float> x = positions(n), w(y->size(), 1.0f);
    std::vector<float> smo(y->size());
    std::vector<double> previous;
    for (float alpha : {0.0f, 3.0f, 7.0f, 9.0f}) {
      SCOPED_TRACE(::testing::Message() << "n " << n << " alpha " << alpha);
      const std::vector<double> expected = directSupsmu(*y, alpha);
      supsmu(x, *y, w, 1, 0.0f, alpha, smo);
      for (int i = 0; i < n; ++i) EXPECT_NEAR(smo[i], expected[static_cast<std::size_t>(i)], 1e-5);
      // Every bass value moves the curve visibly, so the fixture pins the bass.
      double moved = 1.0;
      // The first alpha has no previous result, so moved starts at 1 and passes; each later alpha
      // must move some value by more than 0.001.
      if (!previous.empty()) {
        moved = 0.0;
        for (std::size_t i = 0; i < expected.size(); ++i)
          moved = std::max(moved, std::fabs(expected[i] - previous[i]));
      }
      EXPECT_GT(moved, 1e-3);
      previous = expected;
    }
  }
}

TEST(Supsmu, BassTenChoosesTheWooferSpan) {
  const NoisyCurve c;
  std::vector<float> smo(c.n), woofer(c.n), residuals(c.n), expected(c.n);
  // Alpha 10 raises the ratio to the power 0, so every span becomes the woofer span whatever the
  // residuals are.
  supsmu(c.x, c.y, c.w, 1, 0.0f, 10.0f, smo);
  // Span 0.5 everywhere: the result is the woofer smooth passed once more
  // through the tweeter span.
  smooth(c.x, c.y, c.w, kSupsmuSpans[2], 1, c.vsmlsq(), woofer, residuals);
  smooth(c.x, woofer, c.w, kSupsmuSpans[0], -1, c.vsmlsq(), expected, {});
  for (int i = 0; i < c.n; ++i) EXPECT_NEAR(smo[i], expected[i], 1e-5) << i;
}

TEST(Supsmu, BassOutsideRangeChangesNothing) {
  const NoisyCurve c;
  std::vector<float> a(c.n), b(c.n);
  supsmu(c.x, c.y, c.w, 1, 0.0f, 0.0f, a);
  // Alpha -1 and alphas above 10 lie outside the bass range and must give output identical to
  // alpha 0; alpha 7 then shows that the comparison can fail.
  for (float alpha : {-1.0f, 10.5f, 20.0f}) {
    supsmu(c.x, c.y, c.w, 1, 0.0f, alpha, b);
    EXPECT_EQ(a, b) << alpha;
  }
  supsmu(c.x, c.y, c.w, 1, 0.0f, 7.0f, b);
  EXPECT_NE(a, b);
}

TEST(Supsmu, NoisyCurveIsSmoothedBetweenTweeterAndWoofer) {
  const NoisyCurve c;
  std::vector<float> tweeter(c.n), woofer(c.n), residuals(c.n), smo(c.n);
  smooth(c.x, c.y, c.w, kSupsmuSpans[0], 1, c.vsmlsq(), tweeter, residuals);
  smooth(c.x, c.y, c.w, kSupsmuSpans[2], 1, c.vsmlsq(), woofer, residuals);
  supsmu(c.x, c.y, c.w, 1, 0.0f, 0.0f, smo);
  // The automatic result must lie between the two fixed-span smooths in roughness, and its squared
  // error from the true curve must be under a fifth of the data's.
  EXPECT_LT(roughness(smo), roughness(tweeter));
  EXPECT_GT(roughness(smo), roughness(woofer));
  double errSmo = 0.0, errData = 0.0;
  for (int i = 0; i < c.n; ++i) {
    errSmo += (smo[i] - c.truth[i]) * (smo[i] - c.truth[i]);
    errData += (c.y[i] - c.truth[i]) * (c.y[i] - c.truth[i]);
  }
  EXPECT_LT(errSmo, 0.2 * errData);

  // More bass, a stiffer curve.
  double previous = roughness(smo);
  for (float alpha : {3.0f, 7.0f, 9.0f}) {
    supsmu(c.x, c.y, c.w, 1, 0.0f, alpha, smo);
    EXPECT_LT(roughness(smo), previous) << alpha;
    previous = roughness(smo);
  }
}

}  // namespace
}  // namespace sylvanex
