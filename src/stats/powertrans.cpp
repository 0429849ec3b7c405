#include "stats/powertrans.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <vector>

#include "common/parallel.h"

namespace sylvanex {

float trend2(std::span<const float> x, std::span<const float> y) {
  assert(x.size() == y.size());
  if (x.empty()) return 0.0f;
  const float n = static_cast<float>(x.size());
  float sx = 0.0f, sy = 0.0f, sxx = 0.0f, sxy = 0.0f;
  for (std::size_t k = 0; k < x.size(); ++k) {
    sx += x[k];
    sy += y[k];
    sxx += x[k] * x[k];
    sxy += x[k] * y[k];
  }
  const float d = sxx - sx * sx / n;
  if (d == 0.0f) return 0.0f;
  return (sxy - sy * sx / n) / d;
}

float slpt1(Matrix<float>& rw, std::span<const SeriesYears> iyr, int nser) {
  if (nser <= 0) return 1.0f;
  constexpr float kLogOfFloor = -2.9957323f;  // ln 0.05, for values that have no logarithm
  // The series are independent: each is transformed on its own thread, and
  // the mean of the powers is summed afterwards in series order.
  struct Scratch {
    std::vector<float> levels, spreads, transformed;  // regression points, transformed series
  };
  std::vector<Scratch> scratch(static_cast<std::size_t>(parallelWorkers()));
  std::vector<float> power(static_cast<std::size_t>(nser), 1.0f);
  parallelFor(nser, [&](int i, int worker) {
    std::vector<float>& levels = scratch[static_cast<std::size_t>(worker)].levels;
    std::vector<float>& spreads = scratch[static_cast<std::size_t>(worker)].spreads;
    std::vector<float>& transformed = scratch[static_cast<std::size_t>(worker)].transformed;
    const auto& years = iyr[static_cast<std::size_t>(i)];
    const std::size_t n = static_cast<std::size_t>(std::max(0, years.last - years.first + 1));
    std::span<float> x = rw.column(i).first(n);
    levels.clear();
    spreads.clear();
    for (std::size_t t = 1; t < n; ++t) {
      const float level = x[t];
      const float spread = std::fabs(x[t] - x[t - 1]);
      if (level > 0.0f && spread > 0.0f) {
        levels.push_back(std::log(level));
        spreads.push_back(std::log(spread));
      }
    }
    // Without a single usable point (a constant series among them) the
    // slope is undefined: the series stays as it is, with power 1.
    if (levels.empty()) return;
    float p = 1.0f - trend2(levels, spreads);
    if (p < 0.05f) p = 0.0f;
    if (p > 1.0f) p = 1.0f;

    if (transformed.size() < n) transformed.resize(n);
    std::span<float> y(transformed.data(), n);
    for (std::size_t t = 0; t < n; ++t) {
      if (p > 0.0f) {
        y[t] = std::pow(std::max(x[t], 0.01f), p);
      } else {
        y[t] = x[t] > 0.0f ? std::log(x[t]) : kLogOfFloor;
      }
    }
    const auto [xmin, xmax] = std::minmax_element(x.begin(), x.end());
    const auto [ymin, ymax] = std::minmax_element(y.begin(), y.end());
    const float xlow = *xmin;
    const float xrange = *xmax - *xmin;
    const float ylow = *ymin;
    const float yrange = *ymax - *ymin;
    // A transformation that flattens the series (all its values below the
    // floor of 0.01) cannot be mapped back: the series stays, with power 1.
    if (yrange == 0.0f) return;
    power[static_cast<std::size_t>(i)] = p;
    for (std::size_t t = 0; t < n; ++t) x[t] = (y[t] - ylow) * xrange / yrange + xlow;
  });
  float power_sum = 0.0f;
  for (float p : power) power_sum += p;
  return power_sum / static_cast<float>(nser);
}

}  // namespace sylvanex
