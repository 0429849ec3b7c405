// Moments of a series: mean, spread, shape, mean sensitivity and first-order
// autocorrelation (`moment`, and `moment1` over the years a mask selects),
// and the plain mean of a series (`xmean2`).
#pragma once

#include <span>

namespace sylvanex {

// Value of a statistic that the series cannot give (too few values, or no
// spread for the standard deviation, skewness, kurtosis and autocorrelation).
inline constexpr float kNoMoment = -99.0f;

struct Moments {
  float mean = kNoMoment;
  float meanAbsoluteDeviation = kNoMoment;  // sum |x - mean| / n
  float sd = kNoMoment;                     // sqrt(variance)
  float variance = kNoMoment;               // sum (x - mean)^2 / (n - 1)
  float skewness = kNoMoment;               // small-sample corrected for n >= 3
  float kurtosis = kNoMoment;               // small-sample corrected for n >= 4, not reduced by 3
  float meanSensitivity = kNoMoment;        // mean relative change between adjacent values
  float autocorrelation = kNoMoment;        // first-order, of the standardized values
};

// Moments of x (n = x.size() values), single-precision sums. n = 0 gives
// kNoMoment everywhere; n = 1 gives the mean and kNoMoment for the rest.
// Mean sensitivity is the sum over the n - 1 adjacent pairs whose mean is
// positive of |x(i+1) - x(i)| / pair mean, divided by n - 1.
Moments moment(std::span<const float> x);

// The same statistics over the values whose mask is > 0, taken as one series
// in their order (adjacent pairs and lags are those of the masked values).
// mask holds at least x.size() values.
Moments moment1(std::span<const float> x, std::span<const int> mask);

// Single-precision mean of x. An empty x throws ComputeError
// (kMeanOfNoValues).
float xmean2(std::span<const float> x);

}  // namespace sylvanex
