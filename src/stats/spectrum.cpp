/*
 * Estimates a lag-window power spectrum. ftfreq gets the mean and variance from ftauto (option 1),
 * centres x in place, gets autocovariances from a second ftauto call (option 2), and rescales them
 * to divisor n - k. It then cosine-transforms them at M + 1 frequencies through the table from
 * cosineTable and Hamming-smooths the result in place in power.
 */
#include "stats/spectrum.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace sylvanex {

void ftauto(std::span<const float> x, int lagmax, int option, float& mean, float& variance,
            std::span<float> acv) {
  const std::size_t n = x.size();
  const double nd = static_cast<double>(n);
  // Option 3 computes the mean first and then uses it for the autocovariances; option 2 relies on
  // the mean the caller passes in.
  if (option % 2 == 1) {
    double sum = 0.0;
    for (float v : x) sum += v;
    const double m = sum / nd;
    double squares = 0.0;
    for (float v : x) squares += (v - m) * (v - m);
    mean = static_cast<float>(m);
    variance = static_cast<float>(squares / nd);
    if (option == 1) return;
  }
  assert(acv.size() >= static_cast<std::size_t>(lagmax));
  const double m = mean;
  // Every lag divides by n even though fewer products are summed: for n = 10 and k = 3, seven
  // products are summed and divided by 10.
  for (int k = 1; k <= lagmax; ++k) {
    double sum = 0.0;
    for (std::size_t t = 0; t + static_cast<std::size_t>(k) < n; ++t)
      sum += (x[t] - m) * (x[t + static_cast<std::size_t>(k)] - m);
    acv[static_cast<std::size_t>(k - 1)] = static_cast<float>(sum / nd);
  }
}

std::vector<double> cosineTable(int lags) {
  const auto period = static_cast<std::size_t>(2 * std::max(lags, 0));
  std::vector<double> table(period);
  const double step = std::numbers::pi / static_cast<double>(lags);
  for (std::size_t p = 0; p < period; ++p) table[p] = std::cos(step * static_cast<double>(p));
  return table;
}

int ftfreq(std::span<float> x, const SpectrumControl& control, SpectrumOutput& out) {
  const int n = static_cast<int>(x.size());
  const int lags = control.maxlag;
  // All checks come before any write, so a rejected call leaves x and out untouched.
  if (n < 4 || lags < 3 || lags >= n) return kSpectrumBadLength;
  if (!(control.delta > 0.0f)) return kSpectrumBadParameter;
  const std::size_t m = static_cast<std::size_t>(lags);
  assert(out.acv.size() >= m && out.freq.size() > m && out.power.size() > m);

  ftauto(x, 0, 1, out.mean, out.variance, {});
  for (float& v : x) v -= out.mean;
  float centred_mean = 0.0f;
  // x is already centred, so 0 serves as the mean; option 2 leaves the variance from the first
  // call unchanged.
  ftauto(x, lags, 2, centred_mean, out.variance, out.acv);
  for (int k = 1; k <= lags; ++k)
    out.acv[static_cast<std::size_t>(k - 1)] *= static_cast<float>(n) / static_cast<float>(n - k);

  const float delta = control.delta;
  for (std::size_t j = 0; j <= m; ++j)
    out.freq[j] = static_cast<float>(j) / (2.0f * static_cast<float>(lags) * delta);

  // Raw estimates go to power first; the smoothing below reads them back
  // through a one-value delay so that every neighbour used is still raw.
  // cos(k * omega) at omega = pi j / M is cos(pi (k j mod 2M) / M): one table
  // of the 2M cosines serves every lag and frequency.
  const double pi = std::numbers::pi;
  const double c0 = out.variance;
  const std::vector<double> cosine = cosineTable(lags);
  const std::size_t period = 2 * m;
  for (std::size_t j = 0; j <= m; ++j) {
    double sum = c0 / 2.0;
    std::size_t phase = 0;  // k j mod 2M
    for (std::size_t k = 1; k < m; ++k) {
      phase += j;
      if (phase >= period) phase -= period;
      sum += static_cast<double>(out.acv[k - 1]) * cosine[phase];
    }
    // The last lag gets half weight, and cos(pi j) is +1 for even j and -1 for odd j, which are
    // table entries 0 and M.
    sum += (out.acv[m - 1] / 2.0) * cosine[j % 2 == 0 ? 0 : m];
    out.power[j] = static_cast<float>(2.0 * delta / pi * sum);
  }
  float previous_raw = out.power[0];
  // The ends have only one neighbour, so they take weights 0.54 and 0.46.
  out.power[0] = 0.54f * out.power[0] + 0.46f * out.power[1];
  for (std::size_t j = 1; j < m; ++j) {
    const float raw = out.power[j];
    // power[j-1] was already smoothed, so its raw value comes from previous_raw.
    out.power[j] = 0.23f * (previous_raw + out.power[j + 1]) + 0.54f * raw;
    previous_raw = raw;
  }
  out.power[m] = 0.46f * previous_raw + 0.54f * out.power[m];
  return kSpectrumOk;
}

}  // namespace sylvanex
