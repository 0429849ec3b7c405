#include "fit/lowess.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "fit/runmed.h"

namespace sylvanex {

namespace {

std::size_t at(int i) {
  return static_cast<std::size_t>(i);
}

// One unweighted pass and two robust passes.
constexpr int kRobustPasses = 2;
// cmad (six times the median |residual|) below this fraction of the mean |y|
// is single-precision rounding noise.
constexpr float kNegligibleResidual = 1.0e-5f;

}  // namespace

bool lowest(std::span<const float> x, std::span<const float> y, float xs, float& ys, int nleft,
            int nright, std::span<float> w, bool userw, std::span<const float> rw) {
  const int n = static_cast<int>(x.size());
  const float range = x[at(n - 1)] - x[0];
  const float h = std::max(xs - x[at(nleft)], x[at(nright)] - xs);
  const float h9 = 0.999f * h;
  const float h1 = 0.001f * h;
  // Tricube weights over the neighbourhood; the scan ends at the first point
  // to the right of xs that lies beyond it.
  float a = 0.0f;
  int j = nleft;
  for (; j < n; ++j) {
    w[at(j)] = 0.0f;
    const float r = std::fabs(x[at(j)] - xs);
    if (r <= h9) {
      if (r > h1) {
        const float q = r / h;
        const float u = 1.0f - q * q * q;
        w[at(j)] = u * u * u;
      } else {
        w[at(j)] = 1.0f;
      }
      if (userw) w[at(j)] *= rw[at(j)];
      a += w[at(j)];
    } else if (x[at(j)] > xs) {
      break;
    }
  }
  const int nrt = j - 1;
  if (!(a > 0.0f)) return false;
  for (j = nleft; j <= nrt; ++j) w[at(j)] /= a;
  if (h > 0.0f) {
    // Local straight line instead of a local constant when x spreads enough.
    a = 0.0f;
    for (j = nleft; j <= nrt; ++j) a += w[at(j)] * x[at(j)];
    float b = xs - a;
    float c = 0.0f;
    for (j = nleft; j <= nrt; ++j) c += w[at(j)] * (x[at(j)] - a) * (x[at(j)] - a);
    if (std::sqrt(c) > 0.001f * range) {
      b /= c;
      for (j = nleft; j <= nrt; ++j) w[at(j)] *= b * (x[at(j)] - a) + 1.0f;
    }
  }
  float sum = 0.0f;
  for (j = nleft; j <= nrt; ++j) sum += w[at(j)] * y[at(j)];
  ys = sum;
  return true;
}

void lowess(std::span<const float> y, std::span<float> ys, float f) {
  const int n = static_cast<int>(y.size());
  if (n < 1) return;
  if (n < 2) {
    ys[0] = y[0];
    return;
  }
  // Abscissa, distance weights, residuals and robustness weights.
  std::vector<float> x(y.size()), w(y.size()), res(y.size()), rw(y.size());
  for (int i = 0; i < n; ++i) x[at(i)] = static_cast<float>(i + 1);
  const std::span<const float> xs(x);
  const std::span<float> weights(w);
  const std::span<float> residuals(res);
  const std::span<float> robust(rw);

  const int ns = std::max(std::min(static_cast<int>(f * static_cast<float>(n)), n), 2);
  for (int pass = 0; pass <= kRobustPasses; ++pass) {
    int nleft = 0;
    int nright = ns - 1;
    int last = -1;
    int i = 0;
    for (;;) {
      while (nright < n - 1 && xs[at(i)] - xs[at(nleft)] > xs[at(nright + 1)] - xs[at(i)]) {
        ++nleft;
        ++nright;
      }
      if (!lowest(xs, y, xs[at(i)], ys[at(i)], nleft, nright, weights, pass > 0, robust))
        ys[at(i)] = y[at(i)];
      if (last < i - 1) {
        // Points skipped since the last fit: linear interpolation.
        const float denom = xs[at(i)] - xs[at(last)];
        for (int j = last + 1; j < i; ++j) {
          const float alpha = (xs[at(j)] - xs[at(last)]) / denom;
          ys[at(j)] = alpha * ys[at(i)] + (1.0f - alpha) * ys[at(last)];
        }
      }
      last = i;
      // Later points at the same abscissa take the same value.
      for (i = last + 1; i < n; ++i) {
        if (xs[at(i)] > xs[at(last)]) break;
        ys[at(i)] = ys[at(last)];
        last = i;
      }
      i = std::max(last + 1, i - 1);
      if (last >= n - 1) break;
    }
    for (int j = 0; j < n; ++j) residuals[at(j)] = y[at(j)] - ys[at(j)];
    if (pass == kRobustPasses) break;

    // Bisquare robustness weights; cmad is six times the median |residual|.
    for (int j = 0; j < n; ++j) robust[at(j)] = std::fabs(residuals[at(j)]);
    sort(robust);
    const int m1 = n / 2;       // 0-based position n/2 + 1
    const int m2 = n - m1 - 1;  // 0-based position n - n/2
    float cmad = 3.0f * (robust[at(m1)] + robust[at(m2)]);
    // A curve the local lines reproduce leaves only rounding residuals; they
    // count as zero, so every weight is 1 (else the rounding noise would
    // decide which points the robust passes keep).
    float meanAbs = 0.0f;
    for (int j = 0; j < n; ++j) meanAbs += std::fabs(y[at(j)]);
    meanAbs /= static_cast<float>(n);
    if (cmad < kNegligibleResidual * meanAbs) cmad = 0.0f;
    const float c9 = 0.999f * cmad;
    const float c1 = 0.001f * cmad;
    for (int j = 0; j < n; ++j) {
      const float r = std::fabs(residuals[at(j)]);
      if (r <= c1 || cmad == 0.0f) {
        robust[at(j)] = 1.0f;
      } else if (r <= c9) {
        const float q = r / cmad;
        robust[at(j)] = (1.0f - q * q) * (1.0f - q * q);
      } else {
        robust[at(j)] = 0.0f;
      }
    }
  }
}

}  // namespace sylvanex
