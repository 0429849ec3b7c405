#include "stats/rbar.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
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
                   int wlen, int step, std::span<WindowRbar> out, RbarWork& sw);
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
                 int step, std::span<WindowRbar> out) {
  RbarWork work;
  windowRbarsOf(calendarColumns(x, nser), nser, iyr, wlen, step, out, work);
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

void windowRbarsOf(std::span<const CalendarColumn> x, int nser, std::span<const SeriesYears> iyr,
                   int wlen, int step, std::span<WindowRbar> out, RbarWork& sw) {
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
  parallelFor(nser, [&](int i, int worker) {
    const int lo = first_row(i), hi = last_row(i);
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

  // The correlations of every pair over the windows k_lo .. k_hi - 1, added
  // into each window's sum in the order of the pairs. Each window has its
  // own sum, so ranges of windows can be taken apart; a range that starts
  // inside a pair's windows first slides the pair's running sum from the
  // recomputation before it, so that every window gets the very sum a run
  // over all windows gives it.
  auto pairsOverWindows = [&](int k_lo, int k_hi) {
    for (int a = 0; a < nser; ++a) {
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
        const int k_from = std::max(k_first, k_lo);
        const int k_to = std::min(k_last, k_hi - 1);
        if (k_from > k_to) continue;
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
          const float r = static_cast<float>((sxy - sum_i[wi] * sum_i[wj]) * inv_i[wi] * inv_i[wj]);
          const bool positive = r > 0.0f;  // NaN is not
          counts[at(k)] += positive ? 1 : 0;
          sums[at(k)] += positive ? r : 0.0f;
        }
      }
    }
  };

  // One range of windows per thread, cut where the pairs to visit (about
  // half the square of the series covering a window) are shared evenly.
  const int parts = std::min(parallelWorkers(), nwin);
  std::vector<int> cut(at(parts + 1), nwin);
  cut[0] = 0;
  if (parts > 1) {
    std::vector<int> covering(at(nwin + 1), 0);  // series starting minus series ending, by window
    for (int i = 0; i < nser; ++i) {
      if (last_row(i) - first_row(i) + 1 < wlen) continue;
      const int k_first = (first_row(i) + step - 1) / step;
      const int k_last = std::min(nwin - 1, (last_row(i) - wlen + 1) / step);
      if (k_first > k_last) continue;
      ++covering[at(k_first)];
      --covering[at(k_last + 1)];
    }
    std::vector<double> work(at(nwin + 1), 0.0);  // pairs up to each window
    int c = 0;
    for (int k = 0; k < nwin; ++k) {
      c += covering[at(k)];
      work[at(k + 1)] = work[at(k)] + 0.5 * static_cast<double>(c) * static_cast<double>(c);
    }
    int k = 0;
    for (int p = 1; p < parts; ++p) {
      const double share = work[at(nwin)] * p / parts;
      while (k < nwin && work[at(k)] < share) ++k;
      cut[at(p)] = std::max(k, cut[at(p - 1)]);
    }
  }
  parallelFor(parts, [&](int p, int) { pairsOverWindows(cut[at(p)], cut[at(p + 1)]); });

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
  windowRbarsOf(x, nser, iyr, wlen, step, windows, options.work != nullptr ? *options.work : own);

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
