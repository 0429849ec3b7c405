#include "fit/curvefits.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "fit/growth.h"
#include "fit/spline.h"
#include "fit/supsmu.h"

namespace sylvanex {

namespace {

// Below this many fitted values the super smoother's cross-validated span
// choice has too few points per window and a fixed span is used instead.
constexpr int kFriedmanFixedSpanBelow = 40;
constexpr float kFriedmanShortSpan = 0.3f;
// Rates and slopes at or below this are no decline (codes 1 and 2).
constexpr float kFitTolerance = 1.0e-6f;

bool isSplineCode(int option) {
  return option <= kFitPercentSplineMax || option >= kFitFixedSplineMin ||
         option == kFitAgeDependentSpline;
}

template <typename T>
std::span<T> grown(std::vector<T>& store, std::size_t n) {
  if (store.size() < n) store.resize(n);
  return std::span<T>(store.data(), n);
}

void fitFriedman(std::span<const float> y, std::span<float> fit, int m, float alpha,
                 CurveFitWork& work) {
  const std::size_t n = y.size();
  const std::size_t fitted = static_cast<std::size_t>(m);
  // Abscissa 1..n and unit weights, grown to the longest series seen.
  std::vector<float>& abscissa = work.abscissa;
  std::vector<float>& weights = work.weights;
  if (abscissa.size() < n) {
    const std::size_t old = abscissa.size();
    abscissa.resize(n);
    weights.resize(n, 1.0f);
    for (std::size_t i = old; i < n; ++i) abscissa[i] = static_cast<float>(i + 1);
  }
  const float span = m < kFriedmanFixedSpanBelow ? kFriedmanShortSpan : 0.0f;
  supsmu(std::span<const float>(abscissa.data(), fitted), y.first(fitted),
         std::span<const float>(weights.data(), fitted), 1, span, alpha, fit.first(fitted),
         work.supsmu);
  if (fitted >= n) return;

  // The unfitted end continues the smooth flat at its last value.
  const std::span<float> extended = grown(work.padded, n);
  std::copy(y.begin(), y.begin() + m, extended.begin());
  std::fill(extended.begin() + m, extended.end(), fit[fitted - 1]);
  supsmu(std::span<const float>(abscissa.data(), n), extended,
         std::span<const float>(weights.data(), n), 1, span, alpha, fit.first(n), work.supsmu);
}

SplineResult fitAgeDependentSpline(std::span<const float> y, std::span<float> fit, int start,
                                   bool noincrease, CurveFitWork& work, FitReport& report) {
  const std::size_t n = y.size();
  const std::span<int> stiff = grown(work.stiffness, std::max<std::size_t>(n, 1));
  lsmake(static_cast<int>(n), start, stiff);
  SplineResult r = spline2(y, fit, stiff, work.spline);
  noteSpline(r, report);
  if (!noincrease || !r.solved) return r;

  const std::span<float> c = grown(work.firstCurve, n);
  std::copy(fit.begin(), fit.begin() + static_cast<std::ptrdiff_t>(n), c.begin());
  // A curve that rises over its whole length has no level where the rise
  // began; it is left as the first fit gave it (flattenRisingEnd returns 0).
  if (flattenRisingEnd(c) > 0) {
    r = spline2(c, fit, stiff, work.spline);
    noteSpline(r, report);
  }
  return r;
}

// The horizontal line through the mean of the m fitted values, over all n:
// what a series gets when its own model cannot be fitted.
void fitMean(std::span<const float> y, std::span<float> fit, int m, int& option) {
  option = kFitMean;
  xmean(y, fit, static_cast<int>(y.size()), m);
}

}  // namespace

int fewestValues(int option) {
  if (isSplineCode(option)) return kFewestForSpline;
  if (option >= kFitExpOrLine && option <= kFitFallingLine) return kFewestForLine;
  return 1;
}

int percentWavelength(int option, int m) {
  const float percent = static_cast<float>(-option);
  return static_cast<int>(percent / 100.0f * static_cast<float>(m));
}

FitReport curvefits(std::span<const float> y, std::span<float> fit, int nfit, int& option,
                    float alpha, int start, bool noincrease) {
  CurveFitWork work;
  return curvefits(y, fit, nfit, option, alpha, start, noincrease, work);
}

FitReport curvefits(std::span<const float> y, std::span<float> fit, int nfit, int& option,
                    float alpha, int start, bool noincrease, CurveFitWork& work) {
  FitReport report;
  const int n = static_cast<int>(y.size());
  const int m = nfit;
  const std::size_t fitted = static_cast<std::size_t>(m);

  // Too few values for the model: a spline could not be solved, a line
  // through one point divides by zero. The mean is the curve that needs no
  // more than one value.
  const int available = option == kFitAgeDependentSpline ? n : m;
  if (available < fewestValues(option)) {
    fitMean(y, fit, m, option);
    return report;
  }

  if (option <= kFitPercentSplineMax || option >= kFitFixedSplineMin) {
    // A percentage that truncates to a wavelength below 2 is read by the
    // spline as the shortest wavelength, 2 (see spline.h).
    const int wavelength = option >= kFitFixedSplineMin ? option : percentWavelength(option, m);
    const SplineResult r = spline1(y.first(fitted), fit.first(fitted), wavelength, work.spline);
    noteSpline(r, report);
    if (!r.solved) fitMean(y, fit, m, option);
    return report;
  }

  GrowthCoefficients coef{};
  switch (option) {
    case kFitFriedman:
      fitFriedman(y, fit, m, alpha, work);
      return report;
    case kFitExpOrLine:
    case kFitExpOrFallingLine: {
      const int entry = option;
      noteCurve(curve(n, m, y, fit, coef), m, report);
      if (coef[kCoefB] <= kFitTolerance || coef[kCoefK] < kFitTolerance) {
        option = entry == kFitExpOrLine ? kFitLine : kFitFallingLine;
        coef = {};
        trend(n, m, y, fit, coef[kCoefSlope], coef[kCoefK]);
      }
      if (entry == kFitExpOrFallingLine && coef[kCoefSlope] > kFitTolerance) {
        option = kFitMean;
        xmean(y, fit, n, m);
      }
      return report;
    }
    case kFitLine:
    case kFitFallingLine:
      trend(n, m, y, fit, coef[kCoefSlope], coef[kCoefK]);
      if (option == kFitFallingLine && coef[kCoefSlope] > 0.0f) {
        option = kFitMean;
        xmean(y, fit, n, m);
      }
      return report;
    case kFitMean:
      xmean(y, fit, n, m);
      return report;
    case kFitAgeDependentSpline:
      if (!fitAgeDependentSpline(y, fit, start, noincrease, work, report).solved)
        fitMean(y, fit, m, option);
      return report;
    default:
      // 0, 5, 7, 9 and -1..-9 other than -5 are given their meaning elsewhere
      // or none: the curve is left as the caller passed it.
      return report;
  }
}

}  // namespace sylvanex
