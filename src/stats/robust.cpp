#include "stats/robust.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/computeerror.h"
#include "common/limits.h"
#include "common/parallel.h"

namespace sylvanex {

namespace {

// Rows of one task of robsum: their values are gathered column by column
// into one buffer, a row's values in column order.
constexpr int kBlockRows = 64;

// True when every correct sort puts `x` in the same bits: all values finite
// and none a negative zero (the only equal values with different bits).
// Otherwise the program's own sort decides where such values go.
bool sortsAlike(std::span<const float> x) {
  for (float v : x)
    if (!std::isfinite(v) || (v == 0.0f && std::signbit(v))) return false;
  return true;
}

// Ascending sort of a list whose order every correct sort gives alike.
void sortValues(std::span<float> x) {
  constexpr std::size_t kInsertionMax = 24;  // a row of a chronology is mostly short
  if (x.size() > kInsertionMax) {
    std::sort(x.begin(), x.end());
    return;
  }
  for (std::size_t j = 1; j < x.size(); ++j) {
    const float v = x[j];
    std::size_t i = j;
    for (; i > 0 && x[i - 1] > v; --i) x[i] = x[i - 1];
    x[i] = v;
  }
}

// The order statistics `lo` and `hi` = lo or lo + 1 (0-based) of
// |x(i) - centre| for ascending finite x. The deviations fall from the first
// value to the centre and rise after it (rounding keeps the order of the
// differences): two ascending runs, the falling one read backwards. The
// element at `lo` of their merge is found by bisecting how many of the first
// lo + 1 come from each run; the one after it is the smaller of the two runs'
// next elements. These are the values a sort of all deviations puts there.
void sortedDeviations(std::span<const float> x, float centre, std::size_t lo, std::size_t hi,
                      float& atLo, float& atHi) {
  const std::size_t n = x.size();
  const std::size_t split =
      static_cast<std::size_t>(std::lower_bound(x.begin(), x.end(), centre) - x.begin());
  const std::size_t nl = split, nr = n - split;  // lengths of the falling and the rising run
  auto falling = [&](std::size_t j) { return std::fabs(x[split - 1 - j] - centre); };
  auto rising = [&](std::size_t j) { return std::fabs(x[split + j] - centre); };
  // i elements of the falling run and lo + 1 - i of the rising run make the
  // first lo + 1: the smallest i for which no more are due from the falling run.
  const std::size_t take = lo + 1;
  std::size_t a = take > nr ? take - nr : 0, b = std::min(take, nl);
  while (a < b) {
    const std::size_t i = a + (b - a) / 2;
    const std::size_t j = take - i;
    if (j > 0 && falling(i) < rising(j - 1))
      a = i + 1;
    else
      b = i;
  }
  const std::size_t i = a, j = take - a;
  if (i > 0 && j > 0)
    atLo = std::max(falling(i - 1), rising(j - 1));
  else
    atLo = i > 0 ? falling(i - 1) : rising(j - 1);
  if (hi == lo) {
    atHi = atLo;
  } else if (i < nl && j < nr) {
    atHi = std::min(falling(i), rising(j));
  } else {
    atHi = i < nl ? falling(i) : rising(j);
  }
}

struct MedianMad {
  float median = 0.0f;
  float mad =
      0.0f;  // median absolute deviation, deliberately without the normal-consistency factor
};

// Median and MAD of ascending values whose order every sort gives alike.
MedianMad medianMadOfSorted(std::span<const float> x) {
  const std::size_t n = x.size();
  const std::size_t k = (n + 1) / 2;
  MedianMad r;
  r.median = 0.5f * (x[n - n / 2 - 1] + x[n / 2]);
  float dk = 0.0f, dnk = 0.0f;  // deviations k and n - k + 1 in ascending order
  sortedDeviations(x, r.median, k - 1, n - k, dk, dnk);
  r.mad = 0.5f * (dnk + dk);
  return r;
}

// Tukey's biweight (c = 7.5, four passes from the median, the MAD fixed) of
// ascending values, at least two; the sums follow the ascending order.
void biweightOfSorted(std::span<const float> x, MedianMad mm, float& mean, float& scale) {
  const std::size_t n = x.size();
  const float median = mm.median, mad = mm.mad;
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

// Rows whose biweight passes run side by side, one row a lane.
constexpr int kBiweightLanes = 4;
using Doubles = double __attribute__((vector_size(kBiweightLanes * sizeof(double))));
using DoubleMask = long long __attribute__((vector_size(kBiweightLanes * sizeof(long long))));
using Floats = float __attribute__((vector_size(kBiweightLanes * sizeof(float))));

// Rows waiting for their biweight passes: each lane's ascending values,
// interleaved (value k of lane l at k * kBiweightLanes + l), its length, its
// median and MAD, and where its mean and scale go.
struct BiweightLanes {
  std::vector<float> values;
  int n[kBiweightLanes] = {};
  MedianMad mm[kBiweightLanes] = {};
  float* mean[kBiweightLanes] = {};
  float* scale[kBiweightLanes] = {};
  int used = 0;
  int longest = 0;
};

// The four passes of biweightOfSorted for the rows of `lanes` side by side:
// every lane does exactly the operations biweightOfSorted does for its row,
// in the same order (a value outside the tuning width adds +0.0, which
// leaves a sum that starts at +0.0 as it is), so each row gets the same bits.
// The passes of one row are a chain of dependent sums; rows side by side
// keep the processor busy while each waits. Compiled without fused
// multiply-add, so no product is rounded differently.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("avx", "default")))
#endif
void biweightPasses(BiweightLanes& lanes) {
  Doubles centre{}, width{}, a{}, b{}, c{}, dsum{};
  for (int l = 0; l < kBiweightLanes; ++l) {
    centre[l] = lanes.mm[l].median;
    width[l] = 7.5 * static_cast<double>(lanes.mm[l].mad);
  }
  const Doubles one = {1.0, 1.0, 1.0, 1.0}, five = {5.0, 5.0, 5.0, 5.0};
  const Doubles zero{};
  DoubleMask length{};
  for (int l = 0; l < kBiweightLanes; ++l) length[l] = lanes.n[l];
  for (int pass = 0; pass < 4; ++pass) {
    a = b = c = dsum = zero;
    const float* v = lanes.values.data();
    DoubleMask k{};
    const DoubleMask next = {1, 1, 1, 1};
    for (int row = 0; row < lanes.longest; ++row, v += kBiweightLanes, k += next) {
      Floats f;
      std::memcpy(&f, v, sizeof f);
      const Doubles x = __builtin_convertvector(f, Doubles);
      const DoubleMask have = k < length;
      const Doubles dev = x - centre;
      const Doubles u = dev / width;
      const Doubles magnitude = u < zero ? -u : u;
      const DoubleMask counts = have & (magnitude < one);
      const Doubles w = one - u * u;
      const Doubles termA = dev * dev * (w * w) * (w * w);
      const Doubles termB = w * (one - five * u * u);
      const Doubles termC = dev * w * w;
      const Doubles termD = w * w;
      a += counts ? termA : zero;
      b += counts ? termB : zero;
      c += counts ? termC : zero;
      dsum += counts ? termD : zero;
    }
    centre = centre + c / dsum;
  }
  for (int l = 0; l < lanes.used; ++l) {
    const double nd = static_cast<double>(lanes.n[l]);
    *lanes.mean[l] = static_cast<float>(centre[l]);
    *lanes.scale[l] =
        static_cast<float>((nd / std::sqrt(nd - 1.0)) * std::sqrt(a[l]) / std::fabs(b[l]));
  }
  lanes.used = 0;
  lanes.longest = 0;
}

// Queues the biweight of the ascending values x (median and MAD mm) for a
// lane, running the passes when every lane is taken; the few rows the
// passes do not reach are done at once.
void queueBiweight(BiweightLanes& lanes, std::span<const float> x, MedianMad mm, float& mean,
                   float& scale) {
  const std::size_t n = x.size();
  if (n <= 5 || mm.mad < 0.0001f) {
    biweightOfSorted(x, mm, mean, scale);
    return;
  }
  const int l = lanes.used++;
  for (std::size_t k = 0; k < n; ++k)
    lanes.values[k * kBiweightLanes + static_cast<std::size_t>(l)] = x[k];
  lanes.n[l] = static_cast<int>(n);
  lanes.mm[l] = mm;
  lanes.mean[l] = &mean;
  lanes.scale[l] = &scale;
  lanes.longest = std::max(lanes.longest, static_cast<int>(n));
  if (lanes.used == kBiweightLanes) biweightPasses(lanes);
}

// Runs the passes of the rows queued so far (the other lanes hold no values).
void flushBiweights(BiweightLanes& lanes) {
  if (lanes.used == 0) return;
  for (int l = lanes.used; l < kBiweightLanes; ++l) {
    lanes.n[l] = 0;
    lanes.mm[l] = {0.0f, 1.0f};
  }
  biweightPasses(lanes);
}

// Per-thread scratch of robsum.
struct RowScratch {
  std::vector<float> values;      // kBlockRows rows of nser slots
  std::vector<int> count;         // values gathered per row of the block
  std::vector<float> deviations;  // biwgt's scratch
  std::vector<float> sorted;      // one row's values in ascending order
  BiweightLanes lanes;            // rows waiting for their biweight passes
};

// Sorts the values v of one row (alike under every sort) into `sorted`,
// starting from the order they had the last time (`order`, the positions in
// the row of the values in ascending order, valid when `known`), and leaves
// the new order there. Values that keep their ranks make this one pass; a
// row whose order changed much is sorted afresh.
void sortRow(std::span<const float> v, bool known, std::span<std::uint16_t> order,
             std::span<float> sorted) {
  const std::size_t n = v.size();
  if (known) {
    for (std::size_t k = 0; k < n; ++k) sorted[k] = v[order[k]];
    std::size_t moves = 0;
    const std::size_t enough = 4 * n + 32;
    bool sortedNow = true;
    for (std::size_t j = 1; j < n && sortedNow; ++j) {
      const float value = sorted[j];
      const std::uint16_t position = order[j];
      std::size_t i = j;
      for (; i > 0 && sorted[i - 1] > value; --i) {
        sorted[i] = sorted[i - 1];
        order[i] = order[i - 1];
        if (++moves > enough) break;
      }
      sorted[i] = value;
      order[i] = position;
      sortedNow = moves <= enough;
    }
    if (sortedNow) return;
  } else {
    for (std::size_t k = 0; k < n; ++k) order[k] = static_cast<std::uint16_t>(k);
  }
  std::sort(order.begin(), order.end(),
            [&](std::uint16_t a, std::uint16_t b) { return v[a] < v[b]; });
  for (std::size_t k = 0; k < n; ++k) sorted[k] = v[order[k]];
}

}  // namespace

namespace {

// One column as robsum reads it: the values of rows rows.first ..
// rows.first + rows.count - 1, from `values` on.
struct ColumnRows {
  const float* values = nullptr;
  RowSpan rows;
};

void checkSeriesCount(int nser) {
  if (nser > kMaxNum) {
    throw ComputeError(
        ComputeFailure::kTooManySeriesForMean, "robsum",
        std::to_string(nser) + " series, more than the " + std::to_string(kMaxNum) + " it takes",
        {static_cast<double>(nser), static_cast<double>(kMaxNum)});
  }
}

// spans: the row spans of the columns, in order (read only with `orders`).
void robsumColumns(std::span<const ColumnRows> columns, std::span<const RowSpan> spans, int nrow,
                   int method, std::span<float> chron, std::span<float> scale, std::span<int> depth,
                   RowOrders* orders) {
  const int nser = static_cast<int>(columns.size());
  assert(chron.size() >= static_cast<std::size_t>(nrow));
  assert(scale.size() >= static_cast<std::size_t>(nrow));
  assert(depth.size() >= static_cast<std::size_t>(nrow));
  const auto width = static_cast<std::size_t>(nser);
  const bool ordered = orders != nullptr && method == kBiweightMean;
  if (ordered) {
    assert(spans.size() == width);
    orders->fit(spans, nrow);
  }
  std::vector<RowScratch> scratch(static_cast<std::size_t>(parallelWorkers()));
  const int blocks = (nrow + kBlockRows - 1) / kBlockRows;
  parallelFor(blocks, [&](int block, int worker) {
    RowScratch& s = scratch[static_cast<std::size_t>(worker)];
    if (s.values.empty()) {
      s.lanes.values.resize(static_cast<std::size_t>(kBiweightLanes) * width);
      s.values.resize(static_cast<std::size_t>(kBlockRows) * width);
      s.count.resize(static_cast<std::size_t>(kBlockRows));
      s.deviations.resize(width);
      s.sorted.resize(width);
    }
    const int j0 = block * kBlockRows;
    const int j1 = std::min(j0 + kBlockRows, nrow);
    std::fill(s.count.begin(), s.count.end(), 0);
    // Columns in order, each over the rows of the block it covers: every
    // row's list keeps the column order of a row-by-row gathering.
    for (const ColumnRows& c : columns) {
      const int lo = std::max(j0, c.rows.first);
      const int hi = std::min(j1, c.rows.first + c.rows.count);
      for (int r = lo; r < hi; ++r) {
        const float v = c.values[r - c.rows.first];
        if (v == kMissing) continue;
        const auto b = static_cast<std::size_t>(r - j0);
        s.values[b * width + static_cast<std::size_t>(s.count[b]++)] = v;
      }
    }
    for (int j = j0; j < j1; ++j) {
      const auto b = static_cast<std::size_t>(j - j0);
      const auto n = static_cast<std::size_t>(s.count[b]);
      const auto u = static_cast<std::size_t>(j);
      const std::span<float> v = std::span<float>(s.values).subspan(b * width, n);
      depth[u] = static_cast<int>(n);
      if (!ordered || n < 2 || !sortsAlike(v)) {
        if (ordered) orders->count[u] = -1;
        biwgt(v, method, chron[u], scale[u], s.deviations);
        continue;
      }
      const std::span<std::uint16_t> order(orders->position.data() + orders->start[u], n);
      const std::span<float> sorted = std::span<float>(s.sorted).first(n);
      sortRow(v, orders->count[u] == static_cast<int>(n), order, sorted);
      orders->count[u] = static_cast<int>(n);
      queueBiweight(s.lanes, sorted, medianMadOfSorted(sorted), chron[u], scale[u]);
    }
    flushBiweights(s.lanes);
  });
}

std::vector<ColumnRows> columnsOf(const SeriesColumns& x, int nser) {
  assert(nser <= x.cols());
  std::vector<ColumnRows> columns(static_cast<std::size_t>(std::max(nser, 0)));
  for (int i = 0; i < nser; ++i)
    columns[static_cast<std::size_t>(i)] = {x.column(i).data(), x.span(i)};
  return columns;
}

}  // namespace

void robsum(const Matrix<float>& x, int nrow, int nser, int method, std::span<float> chron,
            std::span<float> scale, std::span<int> depth) {
  checkSeriesCount(nser);
  assert(nrow <= x.rows() && nser <= x.cols());
  std::vector<ColumnRows> columns(static_cast<std::size_t>(std::max(nser, 0)));
  for (int i = 0; i < nser; ++i)
    columns[static_cast<std::size_t>(i)] = {x.column(i).data(), RowSpan{0, nrow}};
  robsumColumns(columns, {}, nrow, method, chron, scale, depth, nullptr);
}

void robsum(const SeriesColumns& x, int nrow, int nser, int method, std::span<float> chron,
            std::span<float> scale, std::span<int> depth) {
  robsum(x, nrow, nser, method, chron, scale, depth, nullptr);
}

void robsum(const SeriesColumns& x, int nrow, int nser, int method, std::span<float> chron,
            std::span<float> scale, std::span<int> depth, RowOrders* orders) {
  checkSeriesCount(nser);
  assert(nrow <= x.rows() && nser <= x.cols());
  robsumColumns(columnsOf(x, nser), x.spans().first(static_cast<std::size_t>(std::max(nser, 0))),
                nrow, method, chron, scale, depth, orders);
}

void RowOrders::fit(std::span<const RowSpan> spans, int nrow) {
  if (rows == nrow && std::ranges::equal(spans, shape)) return;
  rows = nrow;
  shape.assign(spans.begin(), spans.end());
  // Room for every series covering a row.
  std::vector<int> covering(static_cast<std::size_t>(nrow) + 1, 0);
  for (const RowSpan& span : spans) {
    const int lo = std::clamp(span.first, 0, nrow);
    const int hi = std::clamp(span.first + span.count, lo, nrow);
    ++covering[static_cast<std::size_t>(lo)];
    --covering[static_cast<std::size_t>(hi)];
  }
  start.assign(static_cast<std::size_t>(nrow) + 1, 0);
  int c = 0;
  for (int j = 0; j < nrow; ++j) {
    c += covering[static_cast<std::size_t>(j)];
    start[static_cast<std::size_t>(j) + 1] =
        start[static_cast<std::size_t>(j)] + static_cast<std::size_t>(c);
  }
  position.assign(start.back(), 0);
  count.assign(static_cast<std::size_t>(nrow), -1);
}

void biwgt(std::span<float> x, int method, float& mean, float& scale) {
  std::vector<float> work(x.size());
  biwgt(x, method, mean, scale, work);
}

void biwgt(std::span<float> x, int method, float& mean, float& scale, std::span<float> work) {
  const std::size_t n = x.size();
  if (n == 0) {
    mean = kMissing;
    throw ComputeError(ComputeFailure::kNoValuesInYear, "biwgt", "a mean of no values");
  }
  if (n == 1) {
    mean = x[0];
    scale = 0.0f;
    return;
  }
  if (method == kArithmeticMean) {
    double sum = 0.0;
    for (float v : x) sum += v;
    const double average = sum / static_cast<double>(n);
    double squares = 0.0;
    for (float v : x) squares += (v - average) * (v - average);
    const double variance = squares / static_cast<double>(n - 1);
    mean = static_cast<float>(average);
    scale = static_cast<float>(std::sqrt(variance));
    return;
  }

  // The passes add over the values in ascending order, so x is sorted (in
  // place, as the method's callers expect).
  if (sortsAlike(x)) {
    sortValues(x);
    biweightOfSorted(x, medianMadOfSorted(x), mean, scale);
    return;
  }
  MedianMad mm;
  mm.median = mfs(x).median;
  assert(work.size() >= n);
  const std::span<float> d = work.first(n);  // |x - median|
  for (std::size_t i = 0; i < n; ++i) d[i] = std::fabs(x[i] - mm.median);
  qcksrt(d);
  const std::size_t k = (n + 1) / 2;
  mm.mad = 0.5f * (d[n - k] + d[k - 1]);
  biweightOfSorted(x, mm, mean, scale);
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

float median(std::span<float> x) {
  assert(!x.empty());
  if (!sortsAlike(x)) return mfs(x).median;
  const std::size_t n = x.size();
  const std::size_t upper = n / 2;  // x(n/2 + 1) of the sorted values
  std::nth_element(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(upper), x.end());
  // x(n - n/2): the same value for odd n, the largest value below it for even n.
  const float lower =
      n % 2 == 1 ? x[upper]
                 : *std::max_element(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(upper));
  return 0.5f * (lower + x[upper]);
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

void mnsd(std::span<const float> x, std::span<const float> y, float& xmean, float& xsd,
          float& ymean, float& ysd) {
  assert(x.size() == y.size());
  const float n = static_cast<float>(x.size());
  float xsum = 0.0f, ysum = 0.0f;
  for (std::size_t t = 0; t < x.size(); ++t) {
    xsum += x[t];
    ysum += y[t];
  }
  xmean = xsum / n;
  ymean = ysum / n;
  float xsquares = 0.0f, ysquares = 0.0f;
  for (std::size_t t = 0; t < x.size(); ++t) {
    xsquares += (x[t] - xmean) * (x[t] - xmean);
    ysquares += (y[t] - ymean) * (y[t] - ymean);
  }
  xsd = std::sqrt(xsquares / (n - 1.0f));
  ysd = std::sqrt(ysquares / (n - 1.0f));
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
