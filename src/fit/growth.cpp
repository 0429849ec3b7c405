/*
 * Fits growth trends to the leading nfit values of a series and writes them at nout positions.
 * curve searches the exponential rate by stepping around a current rate. Each trial rate goes
 * through evaluateRate, which refills the shared term buffer x and solves a and k by least
 * squares, so trials are compared only by their residual sums. Every failure of the search goes
 * through curveFailed, which sets b to -999 and leaves fit alone.
 */
#include "fit/growth.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "common/computeerror.h"

namespace sylvanex {

namespace {

constexpr int kCurveMinValues = 20;
constexpr int kCurveMaxIterations = 34;
constexpr double kCurveFirstStep = 0.0005;
constexpr double kCurveStepConverged = 5.0e-7;
constexpr double kCurveFlatRate = 1.0e-8;
constexpr double kCurveMaxExponent = 112.8;
constexpr double kCurveSumLow = 1e-15;
constexpr double kCurveSumHigh = 1e15;
constexpr double kCurveMaxAsymptote = 9999.0;

// One trial rate of the exponential search: a and k by least squares on
// x(t) = exp(-b t), and the residual sum of squares.
struct Trial {
  bool ok = false;
  double a = 0.0;
  double k = 0.0;
  double sumY = 0.0;
  double ss = 0.0;
};

Trial evaluateRate(double rate, int nfit, std::span<const float> y, std::span<float> x) {
  Trial trial;
  for (int t = 1; t <= nfit; ++t) {
    // A trial is rejected before its terms are used once t*|rate| passes 112.8 at any t. The rate
    // is negative here when the lower trial steps below zero.
    if (t * std::fabs(rate) > kCurveMaxExponent) return trial;
    x[t - 1] = static_cast<float>(std::exp(-rate * t));
  }
  double sx = 0.0, sxx = 0.0, sy = 0.0, sxy = 0.0;
  for (int t = 0; t < nfit; ++t) {
    const double xt = x[t];
    const double yt = y[t];
    sx += xt;
    sxx += xt * xt;
    sy += yt;
    sxy += xt * yt;
  }
  // Sums of the terms outside [1e-15, 1e15] reject the trial as out of range.
  if (sx > kCurveSumHigh || sxx > kCurveSumHigh || sx < kCurveSumLow || sxx < kCurveSumLow) {
    return trial;
  }
  const double count = nfit;
  // k comes from Cramer's rule for y = k + a*x. a then follows from the first normal equation, sy
  // = count*k + a*sx.
  trial.k = (sy * sxx - sx * sxy) / (count * sxx - sx * sx);
  trial.a = (sy - count * trial.k) / sx;
  trial.sumY = sy;
  double ss = 0.0;
  for (int t = 0; t < nfit; ++t) {
    const double residual = y[t] - trial.k - trial.a * x[t];
    ss += residual * residual;
  }
  trial.ss = ss;
  trial.ok = true;
  return trial;
}

CurveOutcome curveFailed(CurveOutcome why, GrowthCoefficients& coef) {
  coef[kCoefB] = kCurveFailed;
  return why;
}

}  // namespace

CurveOutcome curve(int nout, int nfit, std::span<const float> y, std::span<float> fit,
                   GrowthCoefficients& coef) {
  if (nfit < kCurveMinValues) return curveFailed(CurveOutcome::kTooFewValues, coef);

  // The exponential terms of the trials.
  std::vector<float> terms(static_cast<std::size_t>(nfit));
  const std::span<float> x(terms);

  // Starting rate from the decline between the first ten and the last ten
  // values. When either mean is not positive the logarithm says nothing about
  // a decline, so the search starts as for a series that does not fall, at
  // the smallest rate.
  double first = 0.0, last = 0.0;
  // nfit is at least 20 here, so the first and last ten values never overlap and nfit - 10 is at
  // least 10. Example: means 2 and 1 over nfit = 30 give a starting rate of ln 2 / 20, about
  // 0.0347.
  for (int t = 0; t < 10; ++t) {
    first += y[t];
    last += y[nfit - 10 + t];
  }
  first /= 10.0;
  last /= 10.0;
  double rate = kCurveFlatRate;
  if (first > 0.0 && last > 0.0) {
    rate = (std::log(first) - std::log(last)) / (nfit - 10);
    if (!(rate > 0.0)) rate = kCurveFlatRate;
  }

  double step = kCurveFirstStep;
  bool bracketed = false;
  double centreSs = 0.0;
  Trial latest;
  for (int iteration = 1; iteration <= kCurveMaxIterations; ++iteration) {
    const double lower = rate - step;
    const double upper = rate + step;
    const Trial below = evaluateRate(lower, nfit, y, x);
    if (!below.ok) return curveFailed(CurveOutcome::kOutOfRange, coef);
    // The centre's sum is computed once. Later iterations carry it in centreSs from whichever
    // trial the rate moved to.
    if (iteration == 1) {
      const Trial centre = evaluateRate(rate, nfit, y, x);
      if (!centre.ok) return curveFailed(CurveOutcome::kOutOfRange, coef);
      centreSs = centre.ss;
    }
    latest = evaluateRate(upper, nfit, y, x);
    if (!latest.ok) return curveFailed(CurveOutcome::kOutOfRange, coef);

    // Until the minimum is bracketed, the step doubles on each iteration; once it is bracketed,
    // every iteration halves it. From 0.0005, ten halvings reach 4.9e-7, which is at most 5e-7.
    // Each doubling costs one more halving within the 34 iterations.
    bool halve = false;
    if (centreSs <= below.ss) {
      if (latest.ss < centreSs) {
        rate = upper;
        centreSs = latest.ss;
        halve = bracketed;
      } else {
        // Ties favour the centre: the minimum is bracketed.
        bracketed = true;
        halve = true;
      }
    } else {
      rate = lower;
      centreSs = below.ss;
      if (latest.ss < below.ss) {
        rate = upper;
        centreSs = latest.ss;
      }
      halve = bracketed;
    }
    if (!halve) {
      step *= 2.0;
      continue;
    }
    step /= 2.0;
    if (step > kCurveStepConverged) continue;

    // Converged; a and k are those of the last trial evaluated.
    double a = latest.a;
    double k = latest.k;
    // Any of these conditions makes the curve the constant a + k, since exp(0) = 1.
    if (k > kCurveMaxAsymptote || a <= 0.0 || rate < 0.0) rate = 0.0;
    coef[kCoefA] = static_cast<float>(a);
    coef[kCoefB] = static_cast<float>(rate);
    coef[kCoefK] = static_cast<float>(k);
    coef[kCoefIterations] = static_cast<float>(iteration);
    coef[kCoefSumY] = static_cast<float>(latest.sumY);
    for (int t = 1; t <= nout; ++t) {
      fit[t - 1] = static_cast<float>(a * std::exp(-rate * t) + k);
    }
    return CurveOutcome::kFitted;
  }
  return curveFailed(CurveOutcome::kIterationLimit, coef);
}

// Ordinary least squares against t = 1..nfit. Example: y = 2, 4, 6 gives st = 6, stt = 14, sy = 12
// and sty = 28, so b = 4/2 = 2, a = 0, and the fit is 2, 4, 6.
void trend(int nout, int nfit, std::span<const float> y, std::span<float> fit, float& slope,
           float& intercept) {
  double st = 0.0, stt = 0.0, sy = 0.0, sty = 0.0;
  for (int t = 1; t <= nfit; ++t) {
    const double yt = y[t - 1];
    st += t;
    stt += static_cast<double>(t) * t;
    sy += yt;
    sty += t * yt;
  }
  const double count = nfit;
  const double b = (sty - sy * st / count) / (stt - st * st / count);
  const double a = sy / count - b * st / count;
  for (int t = 1; t <= nout; ++t) fit[t - 1] = static_cast<float>(b * t + a);
  slope = static_cast<float>(b);
  intercept = static_cast<float>(a);
}

void xmean(std::span<const float> y, std::span<float> fit, int nout, int nfit) {
  if (nfit <= 0) {
    throw ComputeError(ComputeFailure::kMeanOfNoValues, "xmean", "the mean of no values");
  }
  float sum = 0.0f;
  for (int t = 0; t < nfit; ++t) sum += y[t];
  const float mean = sum / static_cast<float>(nfit);
  for (int t = 0; t < nout; ++t) fit[t] = mean;
}

void lsmake(int n, int first, std::span<int> seq) {
  seq[0] = first;
  for (int i = 1; i < n; ++i) seq[i] = seq[i - 1] + 1;
}

}  // namespace sylvanex
