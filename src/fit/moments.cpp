/*
 * Computes the descriptive statistics of a series in moment. moment1 gathers the values its mask
 * selects into a new series before calling moment, and xmean2 gives the plain mean. Each statistic
 * is set only once the count or spread it needs is present; the others keep -99.
 */
#include "fit/moments.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "common/computeerror.h"

namespace sylvanex {

Moments moment(std::span<const float> x) {
  Moments m;
  const std::size_t count = x.size();
  if (count == 0) return m;
  const float n = static_cast<float>(count);
  float sum = 0.0f;
  for (float v : x) sum += v;
  m.mean = sum / n;
  if (count == 1) return m;

  float adev = 0.0f, var = 0.0f, skew = 0.0f, kurt = 0.0f;
  for (float v : x) {
    const float d = v - m.mean;
    adev += std::fabs(d);
    const float d2 = d * d;
    var += d2;
    skew += d2 * d;
    kurt += d2 * d2;
  }
  m.meanAbsoluteDeviation = adev / n;
  m.variance = var / (n - 1.0f);

  float sens = 0.0f;
  // Example: 1, 2, 3 give 1/1.5 + 1/2.5 = 1.067, and 1.067 / 2 = 0.533. A pair whose mean is not
  // positive adds nothing but still counts in n - 1.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const float pairMean = (x[i] + x[i + 1]) / 2.0f;
    if (pairMean > 0.0f) sens += std::fabs(x[i + 1] - x[i]) / pairMean;
  }
  m.meanSensitivity = sens / (n - 1.0f);

  if (!(m.variance > 0.0f)) return m;
  m.sd = std::sqrt(m.variance);
  const float g = count < 3 ? 1.0f : std::sqrt(n * (n - 1.0f)) / (n - 2.0f) * (1.0f + 8.5f / n);
  m.skewness = skew / (n * m.sd * m.sd * m.sd) * g;
  const float h = count < 4 ? 1.0f : n * n * (n + 1.0f) / ((n - 2.0f) * (n - 1.0f) * (n - 3.0f));
  m.kurtosis = kurt / (n * m.variance * m.variance) * h;

  // Standardized with the population deviation; the lag-one products are
  // summed and divided by n.
  const float scale = std::sqrt(m.variance * (n - 1.0f) / n);
  float lag = 0.0f;
  for (std::size_t i = 1; i < count; ++i)
    lag += ((x[i - 1] - m.mean) / scale) * ((x[i] - m.mean) / scale);
  m.autocorrelation = lag / n;
  return m;
}

Moments moment1(std::span<const float> x, std::span<const int> mask) {
  // The masked values in their order.
  std::vector<float> masked;
  masked.reserve(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    if (mask[i] > 0) masked.push_back(x[i]);
  return moment(masked);
}

float xmean2(std::span<const float> x) {
  if (x.empty()) {
    throw ComputeError(ComputeFailure::kMeanOfNoValues, "xmean2", "the mean of no values");
  }
  float sum = 0.0f;
  for (float v : x) sum += v;
  return sum / static_cast<float>(x.size());
}

}  // namespace sylvanex
