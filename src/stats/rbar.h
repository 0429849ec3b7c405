// Running inter-series correlation (RBAR), effective number of series (NEFF)
// and expressed population signal (EPS) of a set of index series, and the
// variance stabilization of a mean chronology they allow.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <vector>

#include "common/dataset.h"
#include "common/largealloc.h"
#include "common/matrix.h"
#include "common/seriescolumns.h"

namespace sylvanex {

// RBAR of a window that has fewer than three positive pair correlations.
inline constexpr float kNoRbar = -99.9f;

// Columns of the per-year RBAR table (rbarstat).
inline constexpr int kRbarDepth = 0;  // NC: sample depth as a real (filled by the caller)
inline constexpr int kRbar1 = 1;      // running RBAR
inline constexpr int kNeff1 = 2;      // effective number of series with RBAR1
inline constexpr int kRbar2 = 3;      // constant-sample RBAR
inline constexpr int kNeff2 = 4;      // effective number of series with RBAR2

// The work storage of the running RBAR, owned by a caller that computes it
// again and again (the engine, in every attempt), so that it is allocated once.
struct RbarWork {
  // Per series, for every window start row within its span (windows wholly
  // inside the series): the sum of the deviations from the series' offset
  // divided by sqrt(wlen), and 1 / sqrt of the centred sum of squares (NaN
  // when the series keeps one value over the window: no correlation is
  // defined there, whatever the rounding of running sums says). Stored flat,
  // series after series, so the storage is the number of rings, not years x
  // series.
  template <class T>
  using Array = std::vector<T, LargeArrayAllocator<T>>;
  Array<std::size_t> base;  // index of the series' first window
  Array<double> offset;     // value subtracted from the series (its first value)
  Array<double> scaledSum;
  Array<double> inverseSpread;
  Array<double> sums;  // per window: the positive correlations, added pair by pair
  Array<int> counts;   // per window: their number

  // Windows covered by many series (see kSeriesSumsFrom): the sum of every
  // pair's correlation from the sums over the series, less the pairs whose
  // correlation is not positive, which a quick single-precision test of
  // every pair finds (see rbar.cpp).
  Array<double> sumAll;         // per window: the sum over every pair
  Array<int> validSeries;       // per window: the series with a correlation there
  Array<double> nonPositive;    // per window: the correlations that are not positive
  Array<int> nonPositiveCount;  // per window: their number
  // Blocks of 16 series in order of first year, side by side: their values
  // less their midranges year by year (0 outside a series), and over each
  // window their sums (NaN where a series has no correlation), centred sums
  // of squares, means and the scale of their test (devScale, or NaN where
  // the pairs are not tested).
  // Per block: its first element of blockDev, and its first window of the others.
  Array<std::size_t> blockRows, blockWindows;
  Array<float> blockDev, blockStats, blockFigures;
  Array<int> blockFirst;  // per block: its first window
  Array<float> devScale;  // per series: the largest magnitude of its values less their midrange
};

// Windows covered by at least this many series take their correlations'
// sum from the sums over the series (cost: the series times the window
// length) and only test every pair for a correlation that is not positive;
// fewer series are correlated pair by pair.
inline constexpr int kSeriesSumsFrom = 64;

struct RunbarOptions {
  int wlen = 51;             // window length in years (odd)
  int overlap = 50;          // years shared by consecutive windows (wlen - 1: one-year steps)
  RbarWork* work = nullptr;  // the caller's work storage; none: runbar allocates its own
  int seriesSumsFrom = kSeriesSumsFrom;  // see kSeriesSumsFrom (tests set it lower)
};

// Running RBAR and EPS of the index matrix `x` (row k = calendar year IFY + k,
// one column per series; series i covers the years iyr[i].first..iyr[i].last,
// iyr[nser] holds IFY and ILY).
//   crn:      column 0 the chronology (in); column 1 stabilized with the
//             running RBAR, column 2 with the constant-sample RBAR (out).
//   rbarstat: column kRbarDepth in, the other four columns out (see above).
// Writes the per-year table to `table`. Returns the number of valid windows
// (the segments calculated).
int runbar(const Matrix<float>& x, std::span<const SeriesYears> iyr, int nser, Matrix<float>& crn,
           Matrix<float>& rbarstat, const RunbarOptions& options, std::ostream& table);
// The same for an index matrix that holds only each series' own years.
int runbar(const SeriesColumns& x, std::span<const SeriesYears> iyr, int nser, Matrix<float>& crn,
           Matrix<float>& rbarstat, const RunbarOptions& options, std::ostream& table);
// The same for an index matrix in series layout: column i holds series i from
// its first year (row 0) on.
int runbarBySeries(const Matrix<float>& x, std::span<const SeriesYears> iyr, int nser,
                   Matrix<float>& crn, Matrix<float>& rbarstat, const RunbarOptions& options,
                   std::ostream& table);

// The result of one window: the number of positive pair correlations and
// their mean (kNoRbar when fewer than three).
struct WindowRbar {
  int npairs = 0;
  float rbar = kNoRbar;
};

// Mean positive correlation over the pairs of series that cover the whole
// window of years ws..ws + wlen - 1, each pair correlated with pearsn: the
// straightforward method, visiting every pair.
WindowRbar rrbar(const Matrix<float>& x, int nser, std::span<const SeriesYears> iyr, int ws,
                 int wlen);

// The same for every window K = 0, 1, ... starting at row K * step that ends
// within the data (out[K], out.size() windows): the same pairs and the same
// positive correlations. Windows covered by fewer than `seriesSumsFrom`
// series are computed pair by pair from running sums; the others from sums
// over the series (see kSeriesSumsFrom).
void windowRbars(const Matrix<float>& x, int nser, std::span<const SeriesYears> iyr, int wlen,
                 int step, std::span<WindowRbar> out, int seriesSumsFrom = kSeriesSumsFrom);

// Expressed population signal of a mean of `n` series whose mean
// correlation is `r`: how closely it follows the mean of the infinite
// population of series the sample is drawn from (1 is perfect agreement).
float eps(float r, float n);

// Pearson correlation of x and y (equal lengths). Undefined (NaN) when either
// series is constant.
float pearsn(std::span<const float> x, std::span<const float> y);

}  // namespace sylvanex
