#include "stats/rbar.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "common/fixedfmt.h"
#include "common/parallel.h"
#include "stats/robust.h"

namespace sylvanex {

namespace {

std::size_t at(int i) {
  return static_cast<std::size_t>(i);
}

// Windows between two recomputations of a running sum from scratch, which
// keeps the rounding error of thousands of additions and removals bounded.
constexpr int kRefreshWindows = 256;

// A column read by calendar row: `values` holds the rows from `first` on.
struct CalendarColumn {
  const float* values = nullptr;
  int first = 0;
  float operator[](int row) const { return values[row - first]; }
};

std::vector<CalendarColumn> calendarColumns(const Matrix<float>& x, int nser) {
  std::vector<CalendarColumn> columns(at(std::max(nser, 0)));
  for (int i = 0; i < nser; ++i) columns[at(i)] = {x.column(i).data(), 0};
  return columns;
}

// Series layout: column i from series i's first year on.
std::vector<CalendarColumn> seriesColumns(const Matrix<float>& x, std::span<const SeriesYears> iyr,
                                          int nser) {
  std::vector<CalendarColumn> columns(at(std::max(nser, 0)));
  const int ify = iyr[at(nser)].first;
  for (int i = 0; i < nser; ++i) columns[at(i)] = {x.column(i).data(), iyr[at(i)].first - ify};
  return columns;
}

std::vector<CalendarColumn> calendarColumns(const SeriesColumns& x, int nser) {
  std::vector<CalendarColumn> columns(at(std::max(nser, 0)));
  for (int i = 0; i < nser; ++i) columns[at(i)] = {x.column(i).data(), x.span(i).first};
  return columns;
}

void windowRbarsOf(std::span<const CalendarColumn> x, int nser, std::span<const SeriesYears> iyr,
                   int wlen, int step, std::span<WindowRbar> out, RbarWork& sw, int seriesSumsFrom);
int runbarOf(std::span<const CalendarColumn> x, std::span<const SeriesYears> iyr, int nser,
             Matrix<float>& crn, Matrix<float>& rbarstat, const RunbarOptions& options,
             std::ostream& table);

}  // namespace

float eps(float r, float n) {
  return r * n / ((1.0f - r) + r * n);
}

float pearsn(std::span<const float> x, std::span<const float> y) {
  assert(x.size() == y.size() && !x.empty());
  const std::size_t n = x.size();
  float sx = 0.0f, sy = 0.0f;
  for (std::size_t t = 0; t < n; ++t) {
    sx += x[t];
    sy += y[t];
  }
  const float mx = sx / static_cast<float>(n);
  const float my = sy / static_cast<float>(n);
  float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
  bool x_varies = false, y_varies = false;
  for (std::size_t t = 0; t < n; ++t) {
    const float dx = x[t] - mx;
    const float dy = y[t] - my;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
    x_varies = x_varies || x[t] != x[0];
    y_varies = y_varies || y[t] != y[0];
  }
  // A constant series has no correlation. Tested on the values themselves,
  // because a single-precision mean need not reproduce the constant exactly
  // and would leave rounding noise in the sums of squares.
  if (!x_varies || !y_varies) return std::numeric_limits<float>::quiet_NaN();
  return sxy / std::sqrt(sxx * syy);
}

WindowRbar rrbar(const Matrix<float>& x, int nser, std::span<const SeriesYears> iyr, int ws,
                 int wlen) {
  WindowRbar result;
  if (nser < 2) return result;
  const int ify = iyr[at(nser)].first;
  const int we = ws + wlen - 1;
  const std::size_t row = at(ws - ify);
  int np = 0;
  double sum = 0.0;
  for (int i = 0; i < nser - 1; ++i) {
    for (int j = i + 1; j < nser; ++j) {
      if (std::max(iyr[at(i)].first, iyr[at(j)].first) > ws) continue;
      if (std::min(iyr[at(i)].last, iyr[at(j)].last) < we) continue;
      const float r =
          pearsn(x.column(i).subspan(row, at(wlen)), x.column(j).subspan(row, at(wlen)));
      if (r > 0.0f) {  // only positive correlations count (NaN fails too)
        ++np;
        sum += r;
      }
    }
  }
  result.npairs = np;
  if (np > 2) result.rbar = static_cast<float>(sum / np);
  return result;
}

void windowRbars(const Matrix<float>& x, int nser, std::span<const SeriesYears> iyr, int wlen,
                 int step, std::span<WindowRbar> out, int seriesSumsFrom) {
  RbarWork work;
  windowRbarsOf(calendarColumns(x, nser), nser, iyr, wlen, step, out, work, seriesSumsFrom);
}

int runbar(const Matrix<float>& x, std::span<const SeriesYears> iyr, int nser, Matrix<float>& crn,
           Matrix<float>& rbarstat, const RunbarOptions& options, std::ostream& table) {
  assert(x.rows() >= iyr[at(nser)].last - iyr[at(nser)].first + 1);
  return runbarOf(calendarColumns(x, nser), iyr, nser, crn, rbarstat, options, table);
}

int runbarBySeries(const Matrix<float>& x, std::span<const SeriesYears> iyr, int nser,
                   Matrix<float>& crn, Matrix<float>& rbarstat, const RunbarOptions& options,
                   std::ostream& table) {
  return runbarOf(seriesColumns(x, iyr, nser), iyr, nser, crn, rbarstat, options, table);
}

int runbar(const SeriesColumns& x, std::span<const SeriesYears> iyr, int nser, Matrix<float>& crn,
           Matrix<float>& rbarstat, const RunbarOptions& options, std::ostream& table) {
  assert(x.rows() >= iyr[at(nser)].last - iyr[at(nser)].first + 1);
  return runbarOf(calendarColumns(x, nser), iyr, nser, crn, rbarstat, options, table);
}

namespace {

// Sixteen series side by side: the unit of the single-precision test of the
// pairs (one vector register on processors with 512-bit vectors; two or four
// elsewhere). The vectors only pass between functions of this file, which
// the compiler inlines, and only by reference or through memory, so the
// calling convention of wide vectors on older processors does not arise.
constexpr int kLanes = 16;
// Series tested together against a block, which is read once for them all.
constexpr int kTile = 4;
// Per block and window, the series' sums and centred sums of squares side by
// side (kLanes each: the test reads the sums of the block it takes pairs
// with, its doubtful pairs the spreads too), and apart from them their means
// and test scales, which the test reads for the series it takes the block's
// pairs of.
constexpr int kSpreads = kLanes;
constexpr int kStats = 2 * kLanes;
constexpr int kMeans = 0;
constexpr int kScales = kLanes;
constexpr int kFigures = 2 * kLanes;
// Windows tested in one run of the single-precision test.
constexpr int kQuickRun = 32;
// Windows between two anchors of the double-precision sums of a flagged pair.
constexpr int kLocalAnchor = 16;
using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));
using LaneFlags = int __attribute__((vector_size(kLanes * sizeof(int))));

// Half a vector of lanes.
using HalfLanes = float __attribute__((vector_size(sizeof(Lanes) / 2)));
using HalfFlags = int __attribute__((vector_size(sizeof(Lanes) / 2)));

// out = a <= b, lane by lane (false where either is NaN), and `any` |= out
// for each half. Compared a half at a time and written to `out` half by
// half: GCC 12 turns some comparisons of vectors wider than the processor's
// into one comparison per lane, but keeps halves as vector comparisons.
void notAbove(const Lanes& a, const Lanes& b, LaneFlags& out, HalfFlags (&any)[2]) {
  for (int h = 0; h < 2; ++h) {
    const std::size_t half = static_cast<std::size_t>(h) * sizeof(HalfLanes);
    HalfLanes ha, hb;
    std::memcpy(&ha, reinterpret_cast<const char*>(&a) + half, sizeof ha);
    std::memcpy(&hb, reinterpret_cast<const char*>(&b) + half, sizeof hb);
    const HalfFlags f = ha <= hb;
    std::memcpy(reinterpret_cast<char*>(&out) + half, &f, sizeof f);
    any[h] |= f;
  }
}

// The lanes set in `f` as bits (lane l: bit l).
unsigned laneBits(const LaneFlags& f) {
  int lanes[kLanes];
  std::memcpy(lanes, &f, sizeof lanes);
  unsigned bits = 0;
  for (int l = 0; l < kLanes; ++l) bits |= (lanes[l] != 0 ? 1u : 0u) << l;
  return bits;
}

// Whether any lane of `f` (LaneFlags or HalfFlags) is set.
template <class Flags>
bool anyLane(const Flags& f) {
  std::uint64_t words[sizeof f / sizeof(std::uint64_t)];
  std::memcpy(words, &f, sizeof f);
  std::uint64_t any = 0;
  for (std::uint64_t w : words) any |= w;
  return any != 0;
}

// Windows side by side in the sums over the series (four vector registers of
// doubles: the routine is compiled for every processor alike, without fused
// multiply-add, which would round differently).
constexpr int kWindowLanes = 8;
using WindowLanes = double __attribute__((vector_size(kWindowLanes * sizeof(double))));
using WindowValues = float __attribute__((vector_size(kWindowLanes * sizeof(float))));

// Windows of a single-precision running sum between two sums from scratch.
constexpr int kQuickRefresh = 256;

// A correlation that is not positive, of a pair over a window.
struct NonPositivePair {
  int window;
  float r;
};

// The pairs of every window that the windows' own sums do not tell apart:
// the sum of every correlation of a window's series follows from the sums
// over the series (the squared sum of their standardized values less the sum
// of their squares, halved), but only positive correlations count. So every
// pair is tested for a correlation that may not be positive: its centred
// sum of products is formed in single precision from running sums of the
// series less their midranges, and compared with a bound on the rounding
// error of that sum (see quickBound). A pair whose sum lies above its bound
// is positive; the others, few, are correlated in double precision as the
// pair-by-pair method does, and those not positive are taken off the
// window's sum and count.
struct SumsWindows {
  std::span<const CalendarColumn> x;
  std::span<const SeriesYears> iyr;
  int nser, wlen, step, nwin;
  RbarWork& sw;
  std::span<const int> order;
  std::span<const char> bySums;  // per window: from the sums over the series

  int firstRow(int i) const { return iyr[at(i)].first - iyr[at(nser)].first; }
  int lastRow(int i) const { return iyr[at(i)].last - iyr[at(nser)].first; }
  bool hasWindows(int i) const { return lastRow(i) - firstRow(i) + 1 >= wlen; }
  // The first and last window of a series (found once, in prepare: the
  // pair test asks for them again and again).
  std::vector<int> firstWindows, lastWindows;
  int firstWindow(int i) const { return firstWindows[at(i)]; }
  int lastWindow(int i) const { return lastWindows[at(i)]; }
  // Element of the series' window arrays for the window starting at `row`.
  std::size_t windowAt(int i, int row) const { return sw.base[at(i)] + at(row - firstRow(i)); }

  // The correlation of series i and j over window k, both covering it and
  // varying there, exactly as the pair-by-pair method forms it from the sum
  // of products of their deviations from their offsets (taken from scratch).
  float correlation(int i, int j, int k) const {
    const CalendarColumn xi = x[at(i)], xj = x[at(j)];
    const double oi = sw.offset[at(i)], oj = sw.offset[at(j)];
    const int row = k * step;
    double sxy = 0.0;
    for (int t = row; t < row + wlen; ++t) sxy += (xi[t] - oi) * (xj[t] - oj);
    const std::size_t wi = windowAt(i, row), wj = windowAt(j, row);
    const double* sum = sw.scaledSum.data();
    const double* inv = sw.inverseSpread.data();
    return static_cast<float>((sxy - sum[wi] * sum[wj]) * inv[wi] * inv[wj]);
  }

  // The bound on the rounding error of a centred sum of products of two
  // series formed below, as a multiple of the product of their largest
  // magnitudes M_i M_j (every value less its midrange lies within +-M). The
  // single-precision values carry a relative error of at most u (2^-24)
  // each; a sum of w products from scratch errs by at most (w + 1) w u M_i
  // M_j; each slide (two products in, out) by (2 w + 4) u M_i M_j, for at
  // most kQuickRefresh slides (or none: steps longer than one year sum from
  // scratch); the centring term, formed from rounded sums, and the rounding
  // of the values less their midranges by 16 w u M_i M_j. Twice the total
  // leaves room for what the count does not show.
  float quickBound() const {
    const double u = std::ldexp(1.0, -24);
    const double w = wlen;
    const double slides = step == 1 ? kQuickRefresh : 0;
    return static_cast<float>(2.0 * u * ((w + 1.0) * w + slides * (2.0 * w + 4.0) + 16.0 * w));
  }
  // The first window of any series of block b (nwin: none); the block's
  // window arrays start there.
  int blockFirstWindow(int b) const {
    int k = nwin;
    for (int p = b * kLanes; p < std::min(nser, (b + 1) * kLanes); ++p) {
      const int i = order[at(p)];
      if (hasWindows(i) && firstWindow(i) <= lastWindow(i)) k = std::min(k, firstWindow(i));
    }
    return k;
  }

  void prepare();
  void sumsOverSeries(int k_lo, int k_hi);
  void testPairs(int k_lo, int k_hi);
  void testTile(int p0, int b, int k_from, int k_to, std::vector<NonPositivePair>* found);
};

// Side by side for every block of kLanes series in order of first year:
// the series' values less their midrange, by calendar row; per series the
// largest magnitude of those; per window their sum (NaN where the series has
// no correlation: not covering the window, or constant over it) and centred
// sum of squares. Per series window also the mean and the scale of the pair
// test (NaN where there is none: no correlation, or a window not from the
// sums).
void SumsWindows::prepare() {
  firstWindows.resize(at(nser));
  lastWindows.resize(at(nser));
  for (int i = 0; i < nser; ++i) {
    firstWindows[at(i)] = (firstRow(i) + step - 1) / step;
    lastWindows[at(i)] = std::min(nwin - 1, (lastRow(i) - wlen + 1) / step);
  }
  const int blocks = (nser + kLanes - 1) / kLanes;
  sw.blockRows.resize(at(blocks) + 1);
  sw.blockWindows.resize(at(blocks) + 1);
  sw.blockFirst.resize(at(blocks));
  std::size_t rows = 0, windows = 0;
  for (int b = 0; b < blocks; ++b) {
    sw.blockRows[at(b)] = rows;
    sw.blockWindows[at(b)] = windows;
    int lo = std::numeric_limits<int>::max(), hi = -1, k_hi = -1;
    for (int p = b * kLanes; p < std::min(nser, (b + 1) * kLanes); ++p) {
      const int i = order[at(p)];
      lo = std::min(lo, firstRow(i));
      hi = std::max(hi, lastRow(i));
      if (hasWindows(i) && firstWindow(i) <= lastWindow(i)) k_hi = std::max(k_hi, lastWindow(i));
    }
    const int k_lo = blockFirstWindow(b);
    sw.blockFirst[at(b)] = k_lo;
    rows += at(hi - lo + 1) * kLanes;
    windows += at(std::max(0, k_hi - k_lo + 1));
  }
  sw.blockRows[at(blocks)] = rows;
  sw.blockWindows[at(blocks)] = windows;
  constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
  sw.blockDev.assign(rows, 0.0f);
  sw.blockStats.resize(windows * kStats);
  sw.blockFigures.resize(windows * kFigures);
  sw.devScale.resize(at(nser));
  parallelFor(blocks, [&](int b, int) {
    const int p0 = b * kLanes;
    const int rowLo = firstRow(order[at(p0)]);  // the block's first series starts first
    const int k_lo = sw.blockFirst[at(b)];
    float* const dev = sw.blockDev.data() + sw.blockRows[at(b)];
    const std::size_t count = sw.blockWindows[at(b) + 1] - sw.blockWindows[at(b)];
    float* const stats = sw.blockStats.data() + sw.blockWindows[at(b)] * kStats;
    float* const figures = sw.blockFigures.data() + sw.blockWindows[at(b)] * kFigures;
    for (std::size_t w = 0; w < count; ++w) {
      std::fill_n(stats + w * kStats, kLanes, kNone);
      std::fill_n(stats + w * kStats + kSpreads, kLanes, 0.0f);
      std::fill_n(figures + w * kFigures + kMeans, kLanes, 0.0f);
      std::fill_n(figures + w * kFigures + kScales, kLanes, kNone);
    }
    for (int p = p0; p < std::min(nser, p0 + kLanes); ++p) {
      const int i = order[at(p)], lane = p - p0;
      const int lo = firstRow(i), hi = lastRow(i);
      const CalendarColumn v = x[at(i)];
      float vmin = v[lo], vmax = v[lo];
      for (int t = lo; t <= hi; ++t) {
        vmin = std::min(vmin, v[t]);
        vmax = std::max(vmax, v[t]);
      }
      const float mid = static_cast<float>(0.5 * (static_cast<double>(vmin) + vmax));
      auto d = [&](int t) -> float& { return dev[at(t - rowLo) * kLanes + at(lane)]; };
      float largest = 0.0f;
      for (int t = lo; t <= hi; ++t) {
        d(t) = v[t] - mid;
        largest = std::max(largest, std::fabs(d(t)));
      }
      sw.devScale[at(i)] = largest;
      if (!hasWindows(i)) continue;
      // Sums of the values and their squares, slid from window to window
      // and taken from scratch every kRefreshWindows windows.
      double sum = 0.0, squares = 0.0;
      for (int start = lo; start + wlen - 1 <= hi; ++start) {
        if ((start - lo) % kRefreshWindows == 0) {
          sum = squares = 0.0;
          for (int t = start; t < start + wlen; ++t) {
            sum += d(t);
            squares += static_cast<double>(d(t)) * d(t);
          }
        } else {
          const double in = d(start + wlen - 1), out = d(start - 1);
          sum += in - out;
          squares += in * in - out * out;
        }
        if (start % step != 0 || start / step > lastWindow(i)) continue;
        const bool varies = !std::isnan(sw.inverseSpread[windowAt(i, start)]);
        const bool tested = bySums[at(start / step)] != 0;
        const std::size_t w = at(start / step - k_lo);
        float* const st = stats + w * kStats + at(lane);
        st[0] = varies ? static_cast<float>(sum) : kNone;
        st[kSpreads] = static_cast<float>(squares - sum * sum / wlen);
        float* const e = figures + w * kFigures + at(lane);
        e[kMeans] = static_cast<float>(sum / wlen);
        e[kScales] = tested && varies ? largest : kNone;
      }
    }
  });
}

// The sum of the correlations of every pair of the windows k_lo .. k_hi - 1
// taken from the sums over the series: the squared sum of the standardized
// series less the sum of their squares, halved. A series that keeps one
// value over a window has no correlation there and is left out.
void SumsWindows::sumsOverSeries(int k_lo, int k_hi) {
  const double root_n = std::sqrt(static_cast<double>(wlen));
  // Window k alone.
  std::vector<double> total(at(wlen));
  auto one = [&](int k) {
    const int row = k * step;
    std::fill(total.begin(), total.end(), 0.0);
    double squares = 0.0;
    int series = 0;
    for (int p = 0; p < nser; ++p) {
      const int i = order[at(p)];
      if (firstRow(i) > row) break;
      if (lastRow(i) < row + wlen - 1) continue;
      const std::size_t w = windowAt(i, row);
      const double inv = sw.inverseSpread[w];
      if (std::isnan(inv)) continue;
      const CalendarColumn v = x[at(i)];
      const double centre = sw.offset[at(i)] + sw.scaledSum[w] / root_n;
      for (int t = 0; t < wlen; ++t) {
        const double z = (v[row + t] - centre) * inv;
        total[at(t)] += z;
        squares += z * z;
      }
      ++series;
    }
    double all = 0.0;
    for (double z : total) all += z * z;
    sw.sumAll[at(k)] = 0.5 * (all - squares);
    sw.validSeries[at(k)] = series;
  };
  // kWindowLanes consecutive windows of one-year steps side by side, each
  // lane with the very operations of `one`, in the same order: a series
  // covering every window of the group adds to all lanes at once from
  // consecutive values; one covering some of them to those lanes alone.
  std::vector<WindowLanes> totals(at(wlen));
  auto group = [&](int k0) {
    const int row0 = k0;
    std::fill(totals.begin(), totals.end(), WindowLanes{});
    WindowLanes squares{};
    int series[kWindowLanes] = {};
    for (int p = 0; p < nser; ++p) {
      const int i = order[at(p)];
      const int lo = firstRow(i), hi = lastRow(i);
      if (lo > row0 + kWindowLanes - 1) break;
      if (hi < row0 + wlen - 1) continue;
      WindowLanes centre{}, inv{};
      int included = 0;
      for (int lane = 0; lane < kWindowLanes; ++lane) {
        const int row = row0 + lane;
        if (lo > row || hi < row + wlen - 1) continue;
        const std::size_t w = windowAt(i, row);
        if (std::isnan(sw.inverseSpread[w])) continue;
        centre[lane] = sw.offset[at(i)] + sw.scaledSum[w] / root_n;
        inv[lane] = sw.inverseSpread[w];
        included |= 1 << lane;
        ++series[lane];
      }
      const CalendarColumn v = x[at(i)];
      if (included == (1 << kWindowLanes) - 1) {
        for (int t = 0; t < wlen; ++t) {
          WindowValues values;
          std::memcpy(&values, &v.values[row0 + t - v.first], sizeof values);
          const WindowLanes z = (__builtin_convertvector(values, WindowLanes) - centre) * inv;
          totals[at(t)] += z;
          squares += z * z;
        }
      } else {
        for (int lane = 0; lane < kWindowLanes; ++lane) {
          if ((included & (1 << lane)) == 0) continue;
          for (int t = 0; t < wlen; ++t) {
            const double z = (v[row0 + lane + t] - centre[lane]) * inv[lane];
            totals[at(t)][lane] += z;
            squares[lane] += z * z;
          }
        }
      }
    }
    WindowLanes all{};
    for (const WindowLanes& z : totals) all += z * z;
    for (int lane = 0; lane < kWindowLanes; ++lane) {
      sw.sumAll[at(k0 + lane)] = 0.5 * (all[lane] - squares[lane]);
      sw.validSeries[at(k0 + lane)] = series[lane];
    }
  };
  for (int k = k_lo; k < k_hi;) {
    if (bySums[at(k)] == 0) {
      ++k;
      continue;
    }
    loopCheckpoint();
    bool together = step == 1 && k + kWindowLanes <= k_hi;
    for (int lane = 1; together && lane < kWindowLanes; ++lane)
      together = bySums[at(k + lane)] != 0;
    if (together) {
      group(k);
      k += kWindowLanes;
    } else {
      one(k);
      ++k;
    }
  }
}

// The single-precision test of kTile series (positions p0 .. p0 + kTile - 1
// in order of first year, all in one block) against the kLanes series of a
// block over a run of windows: everything the loop reads, by window or by
// calendar row, so that it keeps its state in registers. The block's values
// and sums are read once for the kTile series.
struct QuickTile {
  int wlen = 0, step = 1;
  const float* di = nullptr;  // the tile's first series in its block's values, from row rowLoI
  int rowLoI = 0;
  const float* blockDev = nullptr;  // the block's series, kLanes a row, from row rowLo
  int rowLo = 0;
  const float* blockStats = nullptr;  // the block's window sums and spreads, from window kLo
  int kLo = 0;
  const float* tileFigures = nullptr;  // the tile's first series in its block's figures, from kLoI
  int kLoI = 0;
  Lanes laneBound{};  // per lane: the bound factor times its scale
};

// Runs the test over windows k_from .. k_to (at most kQuickRun), sliding
// `sxy` (the sums of products of each series of the tile, `slides` left
// before the next sum from scratch), and leaves each window's doubtful lanes
// in `flags` (kQuickRun windows a series). Returns the windows where any lane
// is doubtful, as bits (window k_from + w: bit w). A lane whose sum is NaN
// (no correlation there), and a series whose scale is NaN (none of its
// windows), flag nothing. It is compiled for processors with 512-bit and
// with 256-bit vectors and fused multiply-add too (chosen when the program
// starts); the result does not depend on which runs, since the error bound
// holds for each.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif
std::uint32_t
quickTest(const QuickTile& q, int k_from, int k_to, Lanes* sxyState, int* slidesState,
          LaneFlags* flags) {
  static_assert(kQuickRun <= 32, "a window a bit");
  const int wlen = q.wlen, step = q.step;
  const Lanes laneBound = q.laneBound;
  // Offsets of the row entering the window (the window's last) in the
  // tile's and in the block's values, and of the window in the figures of
  // the block and of the tile; each moves on by one window's step per window.
  const std::ptrdiff_t lanes = kLanes, rowStep = static_cast<std::ptrdiff_t>(step) * kLanes;
  const std::ptrdiff_t span = static_cast<std::ptrdiff_t>(wlen) * kLanes;
  std::ptrdiff_t in_i = (static_cast<std::ptrdiff_t>(k_from) * step + wlen - 1 - q.rowLoI) * lanes;
  std::ptrdiff_t in_b = (static_cast<std::ptrdiff_t>(k_from) * step + wlen - 1 - q.rowLo) * lanes;
  std::ptrdiff_t window = (static_cast<std::ptrdiff_t>(k_from) - q.kLo) * kStats;
  std::ptrdiff_t windowI = (static_cast<std::ptrdiff_t>(k_from) - q.kLoI) * kFigures;
  auto load = [&](Lanes& v, std::ptrdiff_t at_b) { std::memcpy(&v, q.blockDev + at_b, sizeof v); };
  Lanes sxy[kTile];
  for (int s = 0; s < kTile; ++s) sxy[s] = sxyState[s];
  int slides = *slidesState;
  std::uint32_t doubtfulWindows = 0;
  for (int k = k_from; k <= k_to; ++k) {
    if (slides == 0) {
      for (int s = 0; s < kTile; ++s) sxy[s] = Lanes{};
      for (std::ptrdiff_t t = span - lanes; t >= 0; t -= lanes) {
        Lanes v;
        load(v, in_b - t);
        for (int s = 0; s < kTile; ++s) sxy[s] += q.di[in_i - t + s] * v;
      }
      slides = step == 1 ? kQuickRefresh : 0;
    } else {
      Lanes in, out;
      load(in, in_b);
      load(out, in_b - span);
      for (int s = 0; s < kTile; ++s) {
        sxy[s] += q.di[in_i + s] * in;
        sxy[s] -= q.di[in_i - span + s] * out;
      }
      --slides;
    }
    Lanes sums;
    std::memcpy(&sums, q.blockStats + window, sizeof sums);
    const float* const figures = q.tileFigures + windowI;
    HalfFlags any[2] = {};
    for (int s = 0; s < kTile; ++s) {
      notAbove(sxy[s] - figures[kMeans + s] * sums, figures[kScales + s] * laneBound,
               flags[s * kQuickRun + (k - k_from)], any);
    }
    doubtfulWindows |= (anyLane(any[0] | any[1]) ? 1u : 0u) << (k - k_from);
    in_i += rowStep;
    in_b += rowStep;
    window += kStats;
    windowI += kFigures;
  }
  for (int s = 0; s < kTile; ++s) sxyState[s] = sxy[s];
  *slidesState = slides;
  return doubtfulWindows;
}

// The series of the tile at p0 against the series of block b after them,
// over the windows k_from .. k_to: the correlations that are not positive
// go to `found`, one list a series of the tile, in order of block, window
// and lane.
void SumsWindows::testTile(int p0, int b, int k_from, int k_to,
                           std::vector<NonPositivePair>* found) {
  const int pb = b * kLanes;
  const int bi = p0 / kLanes;  // the tile's own block
  const int laneI = p0 - bi * kLanes;
  QuickTile q;
  q.wlen = wlen;
  q.step = step;
  q.rowLo = firstRow(order[at(pb)]);
  q.kLo = sw.blockFirst[at(b)];
  q.blockDev = sw.blockDev.data() + sw.blockRows[at(b)];
  q.blockStats = sw.blockStats.data() + sw.blockWindows[at(b)] * kStats;
  q.rowLoI = firstRow(order[at(bi * kLanes)]);
  q.di = sw.blockDev.data() + sw.blockRows[at(bi)] + at(laneI);
  q.kLoI = sw.blockFirst[at(bi)];
  q.tileFigures = sw.blockFigures.data() + sw.blockWindows[at(bi)] * kFigures + at(laneI);
  const float* const tileStats =
      sw.blockStats.data() + sw.blockWindows[at(bi)] * kStats + at(laneI);
  const float bound = quickBound();
  for (int l = 0; l < kLanes; ++l)
    q.laneBound[l] = pb + l < nser ? bound * sw.devScale[at(order[at(pb + l)])] : 0.0f;

  // Per series of the tile and lane: whether the pair is one to count (the
  // lane's series comes after the tile's series), and the figures of the
  // pair's error.
  const double u = std::ldexp(1.0, -24);
  unsigned counted[kTile] = {};  // lane bits
  int pairFirst[kTile][kLanes];
  double errorI[kTile];
  for (int s = 0; s < kTile; ++s) {
    const int p = p0 + s;
    const int i = p < nser ? order[at(p)] : 0;
    errorI[s] = 12.0 * u * wlen * sw.devScale[at(i)];  // see below
    for (int l = 0; l < kLanes; ++l) {
      const bool count = p < nser && pb + l > p && pb + l < nser;
      counted[s] |= (count ? 1u : 0u) << l;
      const int j = count ? order[at(pb + l)] : i;
      pairFirst[s][l] = std::max(firstWindow(i), firstWindow(j));
    }
  }
  // The sum of products of tile series s and lane l over window k in double
  // precision (exact products of the single-precision values), taken from
  // scratch at an anchor (every kLocalAnchor-th window, or the pair's first)
  // and slid from there, so that a pair flagged in consecutive windows costs
  // two products a window, and a window's value does not depend on the
  // windows asked before it.
  struct LocalSum {
    int window = -1;
    double sxy = 0.0;
  };
  LocalSum localSums[kTile][kLanes];
  auto localSum = [&](int s, int l, int k) {
    auto product = [&](int t) {
      return static_cast<double>(q.di[at(t - q.rowLoI) * kLanes + at(s)]) *
             q.blockDev[at(t - q.rowLo) * kLanes + at(l)];
    };
    LocalSum& sum = localSums[s][l];
    const int anchor = step == 1 ? std::max(pairFirst[s][l], k - k % kLocalAnchor) : k;
    int from = sum.window;
    if (from < anchor || from >= k) {
      from = anchor;
      const int row = anchor * step;
      double part[4] = {0.0, 0.0, 0.0, 0.0};  // added side by side
      int t = row;
      for (; t + 4 <= row + wlen; t += 4)
        for (int m = 0; m < 4; ++m) part[m] += product(t + m);
      for (; t < row + wlen; ++t) part[0] += product(t);
      sum.sxy = (part[0] + part[1]) + (part[2] + part[3]);
    }
    for (int m = from + 1; m <= k; ++m) sum.sxy += product(m + wlen - 1) - product(m - 1);
    sum.window = k;
    return sum.sxy;
  };
  Lanes sxy[kTile] = {};
  int slides = 0;
  LaneFlags flags[kTile * kQuickRun];
  for (int k0 = k_from; k0 <= k_to; k0 += kQuickRun) {
    const int k1 = std::min(k_to, k0 + kQuickRun - 1);
    const std::uint32_t doubtful = quickTest(q, k0, k1, sxy, &slides, flags);
    if (doubtful == 0) continue;
    for (int s = 0; s < kTile; ++s) {
      if (p0 + s >= nser) break;
      const int i = order[at(p0 + s)];
      for (std::uint32_t windows = doubtful; windows != 0; windows &= windows - 1) {
        const int k = k0 + std::countr_zero(windows);
        const LaneFlags& flagged = flags[s * kQuickRun + (k - k0)];
        if (!anyLane(flagged)) continue;
        unsigned lanes = laneBits(flagged) & counted[s];
        const float* const statsI = tileStats + at(k - q.kLoI) * kStats + at(s);
        const float* const stats = q.blockStats + at(k - q.kLo) * kStats;
        const double sx =
            static_cast<double>(q.tileFigures[at(k - q.kLoI) * kFigures + at(s)]) * wlen;
        const double spreadI = statsI[kSpreads];
        for (; lanes != 0; lanes &= lanes - 1) {
          const int l = std::countr_zero(lanes);
          // The pair's correlation from the block's values in double
          // precision: within `error` of the exact one, since those values
          // carry a relative error of at most u each (12 u wlen M_i M_j
          // over the spread). Those that may still be positive are
          // correlated from the measurements themselves.
          const double sxy_d = localSum(s, l, k);
          const double sy = stats[l];
          const double spread = std::sqrt(spreadI * stats[kSpreads + l]);
          const double local = (sxy_d - sx * sy / wlen) / spread;
          const double error = errorI[s] * sw.devScale[at(order[at(pb + l)])] / spread;
          if (local > error) continue;
          const float r =
              local < -error ? static_cast<float>(local) : correlation(i, order[at(pb + l)], k);
          if (r > 0.0f) continue;  // NaN cannot occur: both series vary over the window
          found[s].push_back({k, r});
        }
      }
    }
  }
}

// Every pair over the windows k_lo .. k_hi - 1: the kLanes series of a block
// against every block from theirs on, kTile series at a time, so that the
// other block's values stay in the cache while the tiles pass over them.
// The correlations that are not positive of each window are added in the
// order of the pairs (the series by first year, then their partners), the
// same whatever range of windows a thread takes and however the series are
// grouped.
void SumsWindows::testPairs(int k_lo, int k_hi) {
  std::vector<NonPositivePair> found[kLanes];
  const int blocks = (nser + kLanes - 1) / kLanes;
  for (int bi = 0; bi < blocks; ++bi) {
    loopCheckpoint();
    const int pi = bi * kLanes, pEnd = std::min(nser, pi + kLanes);
    // Per tile: its windows within k_lo .. k_hi - 1, and the last row a
    // window of its series starts at.
    int tileFrom[kLanes / kTile], tileTo[kLanes / kTile], tileStart[kLanes / kTile];
    int lastStart = -1;
    for (int t = 0; t < kLanes / kTile; ++t) {
      tileFrom[t] = nwin;
      tileTo[t] = tileStart[t] = -1;
      for (int p = pi + t * kTile; p < std::min(pEnd, pi + (t + 1) * kTile); ++p) {
        const int i = order[at(p)];
        if (!hasWindows(i) || firstWindow(i) > lastWindow(i)) continue;
        tileFrom[t] = std::min(tileFrom[t], std::max(firstWindow(i), k_lo));
        tileTo[t] = std::max(tileTo[t], std::min(lastWindow(i), k_hi - 1));
        tileStart[t] = std::max(tileStart[t], lastRow(i) - wlen + 1);
      }
      lastStart = std::max(lastStart, tileStart[t]);
    }
    for (auto& list : found) list.clear();
    for (int b = bi; b < blocks; ++b) {
      // The block's first series starts first; a block starting after the
      // last window of the block's series ends the blocks to test.
      const int rowB = firstRow(order[at(b * kLanes)]);
      if (rowB > lastStart) break;
      for (int t = 0; t < kLanes / kTile; ++t) {
        const int p0 = pi + t * kTile;
        if (p0 >= pEnd || tileFrom[t] > tileTo[t] || rowB > tileStart[t]) continue;
        int kb_lo = nwin, kb_hi = -1;
        for (int q = std::max(b * kLanes, p0 + 1); q < std::min(nser, (b + 1) * kLanes); ++q) {
          const int j = order[at(q)];
          if (!hasWindows(j)) continue;
          kb_lo = std::min(kb_lo, firstWindow(j));
          kb_hi = std::max(kb_hi, lastWindow(j));
        }
        const int k_from = std::max(tileFrom[t], kb_lo), k_to = std::min(tileTo[t], kb_hi);
        if (k_from <= k_to) testTile(p0, b, k_from, k_to, found + (p0 - pi));
      }
    }
    // Each series' list holds, for any one window, its pairs in order of
    // block and lane: the lists added one after the other in order of the
    // series add every window's pairs in their order.
    for (const auto& list : found) {
      for (const NonPositivePair& pair : list) {
        sw.nonPositive[at(pair.window)] += pair.r;
        ++sw.nonPositiveCount[at(pair.window)];
      }
    }
  }
}

// Ranges of windows of the pair test per thread.
constexpr int kTestPartsPerThread = 2;

// Ranges of windows for `parts` threads, cut where the accumulated `work`
// of the windows (work[k + 1] - work[k] for window k) is shared evenly.
std::vector<int> cutWindows(std::span<const double> work, int nwin, int parts) {
  std::vector<int> cut(at(parts + 1), nwin);
  cut[0] = 0;
  int k = 0;
  for (int p = 1; p < parts; ++p) {
    const double share = work[at(nwin)] * p / parts;
    while (k < nwin && work[at(k)] < share) ++k;
    cut[at(p)] = std::max(k, cut[at(p - 1)]);
  }
  return cut;
}

void windowRbarsOf(std::span<const CalendarColumn> x, int nser, std::span<const SeriesYears> iyr,
                   int wlen, int step, std::span<WindowRbar> out, RbarWork& sw,
                   int seriesSumsFrom) {
  assert(wlen >= 2 && step >= 1);
  const int nwin = static_cast<int>(out.size());
  std::fill(out.begin(), out.end(), WindowRbar{});
  if (nwin == 0 || nser < 2) return;
  const int ify = iyr[at(nser)].first;
  auto first_row = [&](int i) { return iyr[at(i)].first - ify; };
  auto last_row = [&](int i) { return iyr[at(i)].last - ify; };
  const double n = wlen;
  const double root_n = std::sqrt(n);

  RbarWork::Array<double>& sums = sw.sums;
  RbarWork::Array<int>& counts = sw.counts;
  sums.assign(at(nwin), 0.0);
  counts.assign(at(nwin), 0);
  std::vector<int> order;

  // Window sums of every series, by sliding with periodic recomputation;
  // the series are independent of each other.
  sw.base.resize(at(nser));
  sw.offset.resize(at(nser));
  std::size_t total = 0;
  for (int i = 0; i < nser; ++i) {
    sw.base[at(i)] = total;
    total += at(std::max(0, last_row(i) - first_row(i) - wlen + 2));
  }
  sw.scaledSum.resize(total);
  sw.inverseSpread.resize(total);
  std::vector<std::vector<int>> run_ends(at(parallelWorkers()));
  std::vector<char> finite(at(nser), 1);
  parallelFor(nser, [&](int i, int worker) {
    const int lo = first_row(i), hi = last_row(i);
    for (int t = lo; t <= hi; ++t)
      if (!std::isfinite(x[at(i)][t])) finite[at(i)] = 0;
    if (hi - lo + 1 < wlen) return;
    const CalendarColumn v = x[at(i)];
    const double offset = v[lo];
    sw.offset[at(i)] = offset;
    // Last row of the run of equal values from each row.
    std::vector<int>& run_end = run_ends[at(worker)];
    run_end.resize(at(hi - lo + 1));
    run_end[at(hi - lo)] = hi;
    for (int t = hi - 1; t >= lo; --t)
      run_end[at(t - lo)] = v[t] == v[t + 1] ? run_end[at(t - lo + 1)] : t;
    double sx = 0.0, sxx = 0.0;
    for (int start = lo; start + wlen - 1 <= hi; ++start) {
      if ((start - lo) % kRefreshWindows == 0) {
        sx = sxx = 0.0;
        for (int t = start; t < start + wlen; ++t) {
          const double d = v[t] - offset;
          sx += d;
          sxx += d * d;
        }
      } else {
        const double out_d = v[start - 1] - offset;
        const double in_d = v[start + wlen - 1] - offset;
        sx += in_d - out_d;
        sxx += in_d * in_d - out_d * out_d;
      }
      const std::size_t w = sw.base[at(i)] + at(start - lo);
      const double centred = sxx - sx * sx / n;
      const bool constant = run_end[at(start - lo)] >= start + wlen - 1;
      sw.scaledSum[w] = sx / root_n;
      sw.inverseSpread[w] = constant || !(centred > 0.0) ? std::numeric_limits<double>::quiet_NaN()
                                                         : 1.0 / std::sqrt(centred);
    }
  });

  // Pairs in order of first year: the inner loop stops at the first series
  // that starts too late to share a window with series i.
  order.resize(at(nser));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return first_row(a) < first_row(b); });

  // The series covering each window, which decides how the window is
  // computed: from the sums over the series when they are many (and every
  // value is finite, so that the error bounds of the pair test hold).
  std::vector<int> covering(at(nwin), 0);
  {
    std::vector<int> change(at(nwin + 1), 0);  // series starting minus series ending
    for (int i = 0; i < nser; ++i) {
      if (last_row(i) - first_row(i) + 1 < wlen) continue;
      const int k_first = (first_row(i) + step - 1) / step;
      const int k_last = std::min(nwin - 1, (last_row(i) - wlen + 1) / step);
      if (k_first > k_last) continue;
      ++change[at(k_first)];
      --change[at(k_last + 1)];
    }
    int c = 0;
    for (int k = 0; k < nwin; ++k) covering[at(k)] = c += change[at(k)];
  }
  const bool sumsPossible =
      seriesSumsFrom >= 2 && std::all_of(finite.begin(), finite.end(), [](char f) { return f; });
  std::vector<char> bySums(at(nwin), 0);
  bool anySums = false;
  for (int k = 0; k < nwin; ++k) {
    bySums[at(k)] = sumsPossible && covering[at(k)] >= seriesSumsFrom ? 1 : 0;
    anySums = anySums || bySums[at(k)] != 0;
  }
  // The pair-by-pair windows come in runs between windows from the sums:
  // the first such window from each window on (nwin: none), and the last of its run.
  std::vector<int> nextPairwise(at(nwin + 1), nwin), runLast(at(nwin + 1), nwin - 1);
  for (int k = nwin - 1; k >= 0; --k) {
    nextPairwise[at(k)] = bySums[at(k)] != 0 ? nextPairwise[at(k + 1)] : k;
    runLast[at(k)] =
        bySums[at(k)] == 0 && (k + 1 == nwin || bySums[at(k + 1)] != 0) ? k : runLast[at(k + 1)];
  }

  // The correlations of every pair over the pair-by-pair windows among
  // k_lo .. k_hi - 1, added into each window's sum in the order of the
  // pairs. Each window has its own sum, so ranges of windows can be taken
  // apart; a range that starts inside a pair's windows first slides the
  // pair's running sum from the recomputation before it, so that every
  // window gets the very sum a run over all windows gives it.
  auto pairsOverWindows = [&](int k_lo, int k_hi) {
    for (int a = 0; a < nser; ++a) {
      loopCheckpoint();
      const int i = order[at(a)];
      if (last_row(i) - first_row(i) + 1 < wlen) continue;
      for (int b = a + 1; b < nser; ++b) {
        const int j = order[at(b)];
        if (first_row(j) > last_row(i) - wlen + 1) break;
        const int common_lo = first_row(j);
        const int common_hi = std::min(last_row(i), last_row(j));
        if (common_hi - common_lo + 1 < wlen) continue;
        const int k_first = (common_lo + step - 1) / step;
        const int k_last = std::min(nwin - 1, (common_hi - wlen + 1) / step);
        const int k_start = std::max(k_first, k_lo);
        const int k_end = std::min(k_last, k_hi - 1);
        if (k_start > k_end || nextPairwise[at(k_start)] > k_end) continue;
        const CalendarColumn xi = x[at(i)], xj = x[at(j)];
        const double oi = sw.offset[at(i)], oj = sw.offset[at(j)];
        // The window of series s starting at row lo is element base[s] + lo - first row of s.
        const std::ptrdiff_t shift_i = static_cast<std::ptrdiff_t>(sw.base[at(i)]) - first_row(i);
        const std::ptrdiff_t shift_j = static_cast<std::ptrdiff_t>(sw.base[at(j)]) - first_row(j);
        const double* sum_i = sw.scaledSum.data();
        const double* inv_i = sw.inverseSpread.data();
        auto product = [&](int t) { return (xi[t] - oi) * (xj[t] - oj); };
        auto recomputed = [&](int k) {
          return k == k_first || step >= wlen || (k - k_first) % kRefreshWindows == 0;
        };
        double sxy = 0.0;  // running sum of products of deviations from the offsets
        auto advance = [&](int k) {
          const int lo = k * step;
          if (recomputed(k)) {
            sxy = 0.0;
            for (int t = lo; t < lo + wlen; ++t) sxy += product(t);
          } else {
            // The change is summed first so the running sum waits on one addition.
            double change = 0.0;
            for (int t = lo - step; t < lo; ++t) change -= product(t);
            for (int t = lo - step + wlen; t < lo + wlen; ++t) change += product(t);
            sxy += change;
          }
        };
        for (int k_from = nextPairwise[at(k_start)]; k_from <= k_end;
             k_from = nextPairwise[at(runLast[at(k_from)] + 1)]) {
          const int k_to = std::min(runLast[at(k_from)], k_end);
          if (!recomputed(k_from)) {
            int k = k_from - 1;
            while (!recomputed(k)) --k;
            for (; k < k_from; ++k) advance(k);
          }
          for (int k = k_from; k <= k_to; ++k) {
            advance(k);
            const int lo = k * step;
            const std::size_t wi = static_cast<std::size_t>(shift_i + lo);
            const std::size_t wj = static_cast<std::size_t>(shift_j + lo);
            // Correlations are single-precision values; their sum is double.
            const float r =
                static_cast<float>((sxy - sum_i[wi] * sum_i[wj]) * inv_i[wi] * inv_i[wj]);
            const bool positive = r > 0.0f;  // NaN is not
            counts[at(k)] += positive ? 1 : 0;
            sums[at(k)] += positive ? r : 0.0f;
          }
          if (k_to == k_end) break;
        }
      }
    }
  };

  // One range of windows per thread, cut where the work is shared evenly:
  // pair by pair, the pairs to visit (about half the square of the series
  // covering a window); from the sums, the sums over the series and the
  // pair test, which takes blocks of kLanes series (in order of first year)
  // against each other, so that its work grows with the square of the
  // blocks that have a series in the window.
  const int parts = std::min(parallelWorkers(), nwin);
  // The pair test's cost per window is known less well (its doubtful pairs
  // cost most, and they come where the series disagree): its windows are cut
  // into a few ranges per thread, handed out as threads come free.
  const int testParts = std::min(parts > 1 ? kTestPartsPerThread * parts : 1, nwin);
  std::vector<int> activeBlocks(at(nwin), 0);
  if (anySums) {
    std::vector<int> change(at(nwin + 1), 0);  // blocks starting minus blocks ending
    for (int b = 0; b * kLanes < nser; ++b) {
      int kb_lo = nwin, kb_hi = -1;
      for (int p = b * kLanes; p < std::min(nser, (b + 1) * kLanes); ++p) {
        const int i = order[at(p)];
        if (last_row(i) - first_row(i) + 1 < wlen) continue;
        kb_lo = std::min(kb_lo, (first_row(i) + step - 1) / step);
        kb_hi = std::max(kb_hi, std::min(nwin - 1, (last_row(i) - wlen + 1) / step));
      }
      if (kb_lo > kb_hi) continue;
      ++change[at(kb_lo)];
      --change[at(kb_hi + 1)];
    }
    int a = 0;
    for (int k = 0; k < nwin; ++k) activeBlocks[at(k)] = a += change[at(k)];
  }
  std::vector<double> pairWork(at(nwin + 1), 0.0), testWork(at(nwin + 1), 0.0);
  for (int k = 0; k < nwin; ++k) {
    const double c = covering[at(k)];
    const double pairs = 0.5 * c * c;
    const double blockPairs = 0.5 * kLanes * kLanes * activeBlocks[at(k)] * activeBlocks[at(k)];
    pairWork[at(k + 1)] = pairWork[at(k)] + (bySums[at(k)] != 0 ? 0.0 : pairs);
    testWork[at(k + 1)] = testWork[at(k)] + (bySums[at(k)] != 0 ? blockPairs + c * wlen : 0.0);
  }
  if (pairWork[at(nwin)] > 0.0) {
    const std::vector<int> cut = cutWindows(pairWork, nwin, parts);
    parallelFor(parts, [&](int p, int) { pairsOverWindows(cut[at(p)], cut[at(p + 1)]); });
  }

  if (anySums) {
    sw.sumAll.assign(at(nwin), 0.0);
    sw.validSeries.assign(at(nwin), 0);
    sw.nonPositive.assign(at(nwin), 0.0);
    sw.nonPositiveCount.assign(at(nwin), 0);
    SumsWindows windows{x, iyr, nser, wlen, step, nwin, sw, order, bySums, {}, {}};
    windows.prepare();
    const std::vector<int> cut = cutWindows(testWork, nwin, testParts);
    parallelFor(testParts, [&](int p, int) {
      windows.sumsOverSeries(cut[at(p)], cut[at(p + 1)]);
      windows.testPairs(cut[at(p)], cut[at(p + 1)]);
    });
    for (int k = 0; k < nwin; ++k) {
      if (bySums[at(k)] == 0) continue;
      const long long series = sw.validSeries[at(k)];
      const long long pairs = series * (series - 1) / 2;
      counts[at(k)] = static_cast<int>(pairs - sw.nonPositiveCount[at(k)]);
      sums[at(k)] = sw.sumAll[at(k)] - sw.nonPositive[at(k)];
    }
  }

  for (int k = 0; k < nwin; ++k) {
    out[at(k)].npairs = counts[at(k)];
    if (counts[at(k)] > 2) out[at(k)].rbar = static_cast<float>(sums[at(k)] / counts[at(k)]);
  }
}

int runbarOf(std::span<const CalendarColumn> x, std::span<const SeriesYears> iyr, int nser,
             Matrix<float>& crn, Matrix<float>& rbarstat, const RunbarOptions& options,
             std::ostream& table) {
  const int wlen = options.wlen;
  const int ify = iyr[at(nser)].first;
  const int ily = iyr[at(nser)].last;
  const int span = ily - ify;
  const int nyrs = span + 1;
  assert(wlen >= 2 && options.overlap < wlen);
  assert(crn.rows() >= nyrs && crn.cols() >= 3 && rbarstat.rows() >= nyrs && rbarstat.cols() >= 5);

  // Windows K = 0, 1, ... start at row K * step; only those ending by ILY count.
  const int step = wlen - options.overlap;
  const int nwin = span - wlen + 1 >= 0 ? (span - wlen + 1) / step + 1 : 0;
  std::vector<WindowRbar> windows(at(nwin));
  RbarWork own;
  windowRbarsOf(x, nser, iyr, wlen, step, windows, options.work != nullptr ? *options.work : own,
                options.seriesSumsFrom);

  // Every valid window's RBAR goes to the row of its own centre year, also
  // when invalid windows lie between valid ones. Rows between two valid
  // centres (under invalid windows, or between the centres of windows more
  // than one year apart) are interpolated linearly between them; rows
  // before the first and after the last valid centre take the value of that
  // window.
  std::span<float> rbar1 = rbarstat.column(kRbar1).first(at(nyrs));
  int nseg = 0;
  int previous = -1;  // centre row of the previous valid window
  for (int k = 0; k < nwin; ++k) {
    if (windows[at(k)].rbar == kNoRbar) continue;
    ++nseg;
    const int centre = k * step + wlen / 2;
    const float value = windows[at(k)].rbar;
    if (previous < 0) {
      for (int row = 0; row <= centre; ++row) rbar1[at(row)] = value;
    } else {
      const float before = rbar1[at(previous)];
      for (int row = previous + 1; row < centre; ++row)
        rbar1[at(row)] = before + (value - before) * static_cast<float>(row - previous) /
                                      static_cast<float>(centre - previous);
      rbar1[at(centre)] = value;
    }
    previous = centre;
  }

  std::span<const float> depth = rbarstat.column(kRbarDepth).first(at(nyrs));
  std::span<float> neff1 = rbarstat.column(kNeff1).first(at(nyrs));
  std::span<float> rbar2 = rbarstat.column(kRbar2).first(at(nyrs));
  std::span<float> neff2 = rbarstat.column(kNeff2).first(at(nyrs));
  std::span<const float> chron = crn.column(0).first(at(nyrs));
  std::span<float> stable1 = crn.column(1).first(at(nyrs));
  std::span<float> stable2 = crn.column(2).first(at(nyrs));

  if (nseg == 0) {
    // No window has three positive correlations (fewer than three series
    // cover any window): the table says so with kNoRbar in both RBAR and
    // both EPS columns, NEFF is the sample depth, and the chronology is
    // passed through unscaled.
    for (int row = 0; row < nyrs; ++row) {
      rbar1[at(row)] = rbar2[at(row)] = kNoRbar;
      neff1[at(row)] = neff2[at(row)] = depth[at(row)];
      stable1[at(row)] = stable2[at(row)] = chron[at(row)];
    }
  } else {
    for (int row = previous + 1; row < nyrs; ++row) rbar1[at(row)] = rbar1[at(previous)];

    // Constant-sample RBAR: the mean RBAR1 over each run of years with the
    // same (truncated) sample depth.
    for (int lo = 0; lo < nyrs;) {
      const int n = static_cast<int>(depth[at(lo)]);
      int hi = lo;
      while (hi + 1 < nyrs && static_cast<int>(depth[at(hi + 1)]) == n) ++hi;
      double sum = 0.0;
      for (int row = lo; row <= hi; ++row) sum += rbar1[at(row)];
      const float mean = static_cast<float>(sum / (hi - lo + 1));
      for (int row = lo; row <= hi; ++row) rbar2[at(row)] = mean;
      lo = hi + 1;
    }

    float m = 0.0f, sd = 0.0f;
    mnsd(chron, m, sd);
    for (int row = 0; row < nyrs; ++row) {
      const float n = depth[at(row)];
      const float r1 = rbar1[at(row)];
      const float r2 = rbar2[at(row)];
      neff1[at(row)] = n / ((n - 1.0f) * r1 + 1.0f);
      neff2[at(row)] = n / ((n - 1.0f) * r2 + 1.0f);
      stable1[at(row)] = m + (chron[at(row)] - m) * std::sqrt(neff1[at(row)] * r1);
      stable2[at(row)] = m + (chron[at(row)] - m) * std::sqrt(neff2[at(row)] * r2);
    }
  }

  table << " YEAR     NC   RBAR1    EPS1   NEFF1   RBAR2    EPS2   NEFF2\n";
  // The lines are formatted a block of years per task and written in order.
  constexpr int kTableRows = 512;
  const int blocks = (nyrs + kTableRows - 1) / kTableRows;
  std::vector<std::string> text(at(blocks));
  parallelFor(blocks, [&](int block, int) {
    std::string& lines = text[at(block)];
    for (int row = block * kTableRows; row < std::min(nyrs, (block + 1) * kTableRows); ++row) {
      const float n = depth[at(row)];
      const float r1 = rbar1[at(row)];
      const float r2 = rbar2[at(row)];
      const float eps1 = nseg == 0 ? kNoRbar : eps(r1, n);
      const float eps2 = nseg == 0 ? kNoRbar : eps(r2, n);
      lines += fmtI(ify + row, 5);
      lines += fmtI(static_cast<long long>(n), 7);
      for (float v : {r1, eps1, neff1[at(row)], r2, eps2, neff2[at(row)]}) lines += fmtF(v, 8, 3);
      lines += '\n';
    }
  });
  for (const std::string& lines : text) table << lines;
  return nseg;
}

}  // namespace

}  // namespace sylvanex
