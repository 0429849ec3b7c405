// The simplest growth-trend models of a run of ring measurements: the
// modified negative exponential a*exp(-b*t) + k (`curve`), the least-squares
// straight line (`trend`), the horizontal line at the mean (`xmean`), and a
// run of consecutive integers (`lsmake`).
//
// Everywhere t is the position 1, 2, 3, ... counted from the first value
// passed in; y[0] holds t = 1. `nfit` leading values are fitted and the curve
// is written at `nout` positions (fit[0..nout-1]). The routines decide no
// fallbacks: `curve` reports a failure and the caller chooses what comes next.
#pragma once

#include <array>
#include <span>

#include "fit/fitreport.h"

namespace sylvanex {

// Coefficients of the growth models, entries 1..7 of the design at [0..6]:
//   [0] a, multiplier of the exponential term          (curve)
//   [1] b, rate of the exponential; -999 after a failure (curve)
//   [2] slope of a straight line                       (trend, when passed as slope)
//   [3] not used
//   [4] k, asymptote of the exponential, or the intercept of a line
//   [5] search iterations used by curve, as a real
//   [6] sum of y over the nfit fitted values            (curve)
// The caller clears all seven before each fit.
using GrowthCoefficients = std::array<float, 7>;
inline constexpr int kCoefA = 0;
inline constexpr int kCoefB = 1;
inline constexpr int kCoefSlope = 2;
inline constexpr int kCoefK = 4;
inline constexpr int kCoefIterations = 5;
inline constexpr int kCoefSumY = 6;
// Rate b reported by a failed exponential fit.
inline constexpr float kCurveFailed = -999.0f;

// How the exponential search ended.
enum class CurveOutcome {
  kFitted,
  kTooFewValues,    // fewer than 20 values (the user is told)
  kOutOfRange,      // an exponent beyond 112.8 or sums outside [1e-15, 1e15] (silently)
  kIterationLimit,  // more than 34 search iterations (the user is told)
};

// Least-squares fit of y(t) ~ a*exp(-b*t) + k, t = 1..nfit, by a search over
// b (a and k by ordinary least squares for each trial b), written at t =
// 1..nout (fit holds at least nout values). On failure fit is left as it was,
// coef[kCoefB] is -999 and the other coefficients keep what the caller put
// there. A converged fit with k > 9999, a <= 0 or b < 0 reports b = 0 and the
// constant curve a + k.
//
// Starting rate: the decline between the means of the first and the last ten
// values. When either mean is not positive (no logarithm) the search starts
// at 1e-8, as for a series that does not fall.
CurveOutcome curve(int nout, int nfit, std::span<const float> y, std::span<float> fit,
                   GrowthCoefficients& coef);

// Adds to `report` what the user is told of an exponential search over nfit
// values: too few values, or the iteration limit.
inline void noteCurve(CurveOutcome outcome, int nfit, FitReport& report) {
  if (outcome == CurveOutcome::kTooFewValues) report.add(FitEvent::kCurveTooFewValues, nfit);
  if (outcome == CurveOutcome::kIterationLimit) report.add(FitEvent::kCurveIterationLimit);
}

// The fewest values a straight line can be fitted to: through one point the
// slope divides by zero.
inline constexpr int kFewestForLine = 2;

// Least-squares straight line against t over y(1..nfit), written at t =
// 1..nout. nfit must be at least kFewestForLine.
void trend(int nout, int nfit, std::span<const float> y, std::span<float> fit, float& slope,
           float& intercept);

// Horizontal line at the single-precision mean of y(1..nfit), written at t =
// 1..nout. nfit <= 0 throws ComputeError (kMeanOfNoValues).
void xmean(std::span<const float> y, std::span<float> fit, int nout, int nfit);

// seq = first, first+1, ..., first+n-1. seq[0] = first is written even when
// n < 1, so seq must hold at least max(n, 1) values.
void lsmake(int n, int first, std::span<int> seq);

}  // namespace sylvanex
