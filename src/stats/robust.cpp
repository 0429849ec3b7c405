#include "stats/robust.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/fixedfmt.h"
#include "common/limits.h"

namespace sylvanex {

void robsum(const Matrix<float>& x, int nrow, int nser, int method, std::span<float> chron,
            std::span<float> scale, std::span<int> depth) {
  if (nser > kMaxNum) {
    throw FatalStop({"", " Error in Sbr ROBSUM: Max number of series exceeded",
                     " Maximum allowed:" + fmtI(kMaxNum, 6) + "     Number sent:" + fmtI(nser, 6),
                     " *** Enlarge parameter MAXNUM in Sbr ROBSUM and try again! ***"},
                    ExitStatus::kFatalCondition);
  }
  assert(nrow <= x.rows() && nser <= x.cols());
  assert(chron.size() >= static_cast<std::size_t>(nrow));
  assert(scale.size() >= static_cast<std::size_t>(nrow));
  assert(depth.size() >= static_cast<std::size_t>(nrow));
  // The matrix holds one series per column, but the mean runs along rows:
  // rows are taken a block at a time and copied across into a row-major
  // buffer, so every column is read in contiguous runs instead of one cache
  // line per value. Values keep their column order, so the means are those
  // of a plain row-by-row gathering.
  constexpr int kBlockRows = 32;
  const auto width = static_cast<std::size_t>(std::max(nser, 0));
  std::vector<float> block_values(static_cast<std::size_t>(kBlockRows) * width);
  std::vector<float> row_values(width), deviations(width);  // one row's values, and biwgt's scratch
  const std::span<float> block(block_values), values(row_values);
  for (int j0 = 0; j0 < nrow; j0 += kBlockRows) {
    const int rowsInBlock = std::min(kBlockRows, nrow - j0);
    for (int i = 0; i < nser; ++i) {
      const std::span<const float> column = x.column(i).subspan(static_cast<std::size_t>(j0));
      for (int b = 0; b < rowsInBlock; ++b)
        block[static_cast<std::size_t>(b) * width + static_cast<std::size_t>(i)] =
            column[static_cast<std::size_t>(b)];
    }
    for (int b = 0; b < rowsInBlock; ++b) {
      const std::span<const float> row = block.subspan(static_cast<std::size_t>(b) * width, width);
      std::size_t n = 0;
      for (float v : row)
        if (v != kMissing) values[n++] = v;
      const auto j = static_cast<std::size_t>(j0 + b);
      depth[j] = static_cast<int>(n);
      biwgt(values.first(n), method, chron[j], scale[j], deviations);
    }
  }
}

void biwgt(std::span<float> x, int method, float& mean, float& scale) {
  std::vector<float> work(x.size());
  biwgt(x, method, mean, scale, work);
}

void biwgt(std::span<float> x, int method, float& mean, float& scale, std::span<float> work) {
  const std::size_t n = x.size();
  if (n == 0) {
    mean = kMissing;
    throw FatalStop({" fatal error in biwgt: n is zero or negative"}, ExitStatus::kFatalCondition,
                    " Hit RETURN to stop");
  }
  if (n == 1) {
    mean = x[0];
    scale = 0.0f;
    return;
  }
  double sum = 0.0;
  for (float v : x) sum += v;
  const double average = sum / static_cast<double>(n);
  double squares = 0.0;
  for (float v : x) squares += (v - average) * (v - average);
  const double variance = squares / static_cast<double>(n - 1);
  if (method == kArithmeticMean) {
    mean = static_cast<float>(average);
    scale = static_cast<float>(std::sqrt(variance));
    return;
  }

  const float median = mfs(x).median;  // x is sorted from here on
  assert(work.size() >= n);
  const std::span<float> d = work.first(n);  // |x - median|
  for (std::size_t i = 0; i < n; ++i) d[i] = std::fabs(x[i] - median);
  qcksrt(d);
  const std::size_t k = (n + 1) / 2;
  // Median absolute deviation, deliberately without the normal-consistency factor.
  const float mad = 0.5f * (d[n - k] + d[k - 1]);

  if (mad < 0.0001f && n >= 6) {
    mean = median;
    scale = mad;
    return;
  }
  if (n <= 5) {
    mean = median;
    scale = 1.5f * mad;
    return;
  }

  constexpr double kTuning = 7.5;
  const double width = kTuning * static_cast<double>(mad);
  const double nd = static_cast<double>(n);
  double centre = median;
  double estimate = median;
  double spread = 0.0;
  for (int pass = 0; pass < 4; ++pass) {
    double a = 0.0, b = 0.0, c = 0.0, dsum = 0.0;
    for (float v : x) {
      const double dev = v - centre;
      const double u = dev / width;
      if (std::fabs(u) >= 1.0) continue;
      const double w = 1.0 - u * u;
      a += dev * dev * (w * w) * (w * w);
      b += w * (1.0 - 5.0 * u * u);
      c += dev * w * w;
      dsum += w * w;
    }
    estimate = centre + c / dsum;
    spread = (nd / std::sqrt(nd - 1.0)) * std::sqrt(a) / std::fabs(b);
    centre = estimate;
  }
  mean = static_cast<float>(estimate);
  scale = static_cast<float>(spread);
}

FiveNumbers mfs(std::span<float> x) {
  assert(!x.empty());
  qcksrt(x);
  const std::size_t n = x.size();
  const std::size_t k = (n + 1) / 2;
  const std::size_t h = k / 2;
  FiveNumbers r;
  r.median = 0.5f * (x[n - n / 2 - 1] + x[n / 2]);
  r.hlower = 0.5f * (x[k - h - 1] + x[h]);
  r.hupper = 0.5f * (x[n - h - 1] + x[n - k + h]);
  r.spread = r.hupper - r.hlower;
  r.xmin = x[0];
  r.xmax = x[n - 1];
  return r;
}

void qcksrt(std::span<float> a) {
  if (a.size() < 2) return;
  constexpr std::ptrdiff_t kInsertionMax = 7;  // subarrays of at most 7 elements
  // Pending subarrays. The larger part of every partition waits here while
  // the smaller one is sorted, so the stack never holds more than log2(n)
  // pairs: 64 pairs cannot be exceeded by any array that fits in memory.
  std::array<std::ptrdiff_t, 128> stack{};
  std::size_t top = 0;
  float fx = 0.0f;  // pseudo-random partitioning, restarted on every call
  std::ptrdiff_t l = 0;
  std::ptrdiff_t r = static_cast<std::ptrdiff_t>(a.size()) - 1;
  for (;;) {
    if (r - l < kInsertionMax) {
      for (std::ptrdiff_t j = l + 1; j <= r; ++j) {
        const float v = a[static_cast<std::size_t>(j)];
        std::ptrdiff_t i = j - 1;
        while (i >= l && a[static_cast<std::size_t>(i)] > v) {
          a[static_cast<std::size_t>(i + 1)] = a[static_cast<std::size_t>(i)];
          --i;
        }
        a[static_cast<std::size_t>(i + 1)] = v;
      }
      if (top == 0) return;
      r = stack[--top];
      l = stack[--top];
      continue;
    }
    fx = std::fmod(fx * 211.0f + 1663.0f, 7875.0f);
    std::ptrdiff_t q =
        l + static_cast<std::ptrdiff_t>(static_cast<double>(r - l + 1) * fx / 7875.0);
    if (q > r) q = r;
    // Partition around the chosen value with a moving hole, starting at l.
    const float pivot = a[static_cast<std::size_t>(q)];
    a[static_cast<std::size_t>(q)] = a[static_cast<std::size_t>(l)];
    std::ptrdiff_t i = l;
    std::ptrdiff_t j = r;
    for (;;) {
      while (j > i && pivot < a[static_cast<std::size_t>(j)]) --j;
      if (j <= i) break;
      a[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(j)];
      ++i;
      while (i < j && pivot > a[static_cast<std::size_t>(i)]) ++i;
      if (i >= j) {
        i = j;
        break;
      }
      a[static_cast<std::size_t>(j)] = a[static_cast<std::size_t>(i)];
      --j;
    }
    a[static_cast<std::size_t>(i)] = pivot;
    // Push the larger part (the right one when equal), go on with the smaller.
    if (r - i >= i - l) {
      stack[top++] = i + 1;
      stack[top++] = r;
      r = i - 1;
    } else {
      stack[top++] = l;
      stack[top++] = i - 1;
      l = i + 1;
    }
  }
}

void mnsd(std::span<const float> x, float& mean, float& sd) {
  const float n = static_cast<float>(x.size());
  float sum = 0.0f;
  for (float v : x) sum += v;
  mean = sum / n;
  float squares = 0.0f;
  for (float v : x) squares += (v - mean) * (v - mean);
  sd = std::sqrt(squares / (n - 1.0f));
}

BiweightEstimates xbiwt(std::span<float> x) {
  assert(!x.empty());
  const float median = mdian1(x);
  const float mad = xmad(x, median);
  BiweightEstimates r;
  const std::size_t n = x.size();
  if (n <= 5 || mad <= 0.0001f) {
    r.tfinal = r.tfirst = median;
    r.sfinal = r.sfirst = 1.5f * mad;
    return r;
  }
  const float nf = static_cast<float>(n);
  const float factor = nf / std::sqrt(nf - 1.0f);
  float centre = median;
  for (int pass = 1; pass <= 11; ++pass) {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    for (float v : x) {
      const float dev = v - centre;
      const float u9 = dev / (9.0f * mad);
      if (std::fabs(u9) < 1.0f) {
        const float w = 1.0f - u9 * u9;
        a += dev * dev * (w * w) * (w * w);
        b += (1.0f - 5.0f * u9 * u9) * w;
      }
      const float u6 = dev / (6.0f * mad);
      if (std::fabs(u6) < 1.0f) {
        const float w = 1.0f - u6 * u6;
        c += dev * w * w;
        d += w * w;
      }
    }
    const float location = centre + c / d;
    const float scale = factor * std::sqrt(a) / std::fabs(b);
    if (pass == 1) {
      r.tfirst = location;
      r.sfirst = scale;
    }
    r.tfinal = location;
    r.sfinal = scale;
    centre = location;
  }
  return r;
}

float xmad(std::span<const float> x, float centre) {
  assert(!x.empty());
  const std::size_t n = x.size();
  std::vector<float> deviations(n);  // |x - centre|
  const std::span<float> d(deviations);
  for (std::size_t i = 0; i < n; ++i) d[i] = std::fabs(x[i] - centre);
  qcksrt(d);
  return n % 2 == 0 ? 0.5f * (d[n / 2 - 1] + d[n / 2]) : d[n / 2];
}

float mdian1(std::span<float> x) {
  assert(!x.empty());
  qcksrt(x);
  const std::size_t n = x.size();
  return n % 2 == 0 ? 0.5f * (x[n / 2 - 1] + x[n / 2]) : x[n / 2];
}

}  // namespace sylvanex
