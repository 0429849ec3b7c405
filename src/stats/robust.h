// Location and scale estimators: the robust (Tukey biweight) or arithmetic
// mean chronology of a matrix of series, and the small order statistics the
// fits and the engine share (median and hinges, sort, mean and standard
// deviation, a second self-contained biweight).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/matrix.h"
#include "common/seriescolumns.h"

namespace sylvanex {

// Largest number of series robsum accepts.
inline constexpr int kMaxNum = 9001;

// Mean methods of robsum and biwgt (the "meanopt" answer of the dialogue).
inline constexpr int kArithmeticMean = 1;
inline constexpr int kBiweightMean = 2;

// Mean of every row 0..nrow-1 of the columns 0..nser-1 of `x` (cells equal
// to kMissing are left out): chron, scale (standard deviation or biweight
// scale) and depth (number of values) per row. Every row must hold at least
// one value. Throws ComputeError when nser > kMaxNum (kTooManySeriesForMean)
// or when a row has no value at all (see biwgt). The rows are shared out over the
// threads of the installed pool (common/parallel.h); each row's mean is that
// of a serial run.
void robsum(const Matrix<float>& x, int nrow, int nser, int method, std::span<float> chron,
            std::span<float> scale, std::span<int> depth);

// The same for a matrix whose column i holds values only in the rows of its
// span (a series in its calendar years): a row costs the series that cover
// it, not nser.
void robsum(const SeriesColumns& x, int nrow, int nser, int method, std::span<float> chron,
            std::span<float> scale, std::span<int> depth);

// The order of every row's values at the last biweight robsum that used it,
// for a caller that takes the mean of one matrix again and again (the
// signal-free iterations): a row's values mostly keep their ranks from one
// call to the next, and sorting from the last order is then one pass over
// nearly sorted values. Only the speed depends on it: the values are sorted
// whatever it holds.
struct RowOrders {
  // Sizes the storage for a matrix of this shape (kept when it has it).
  void fit(std::span<const RowSpan> spans, int nrow);

  int rows = -1;
  std::vector<RowSpan> shape;           // the spans of the matrix
  std::vector<std::size_t> start;       // per row: its first element of `position`
  std::vector<int> count;               // per row: its values last time (-1: no order kept)
  std::vector<std::uint16_t> position;  // per row: positions in the row, by ascending value
};
// The same, sorting each row from its order in `orders` and keeping the new
// one there (method 2; the arithmetic mean needs no order).
void robsum(const SeriesColumns& x, int nrow, int nser, int method, std::span<float> chron,
            std::span<float> scale, std::span<int> depth, RowOrders* orders);

// Arithmetic (method 1) or Tukey biweight (method 2, c = 7.5, four passes)
// mean and scale of the values in `x`. Method 2 sorts `x` in place. An empty
// list throws ComputeError (kNoValuesInYear) after setting mean to kMissing.
void biwgt(std::span<float> x, int method, float& mean, float& scale);
// The same with the caller's scratch for the absolute deviations (at least
// x.size() values), for callers that take one mean after another.
void biwgt(std::span<float> x, int method, float& mean, float& scale, std::span<float> work);

// Median, Tukey's hinges, hinge spread and extremes.
struct FiveNumbers {
  float median = 0.0f;
  float hupper = 0.0f;
  float hlower = 0.0f;
  float spread = 0.0f;  // hupper - hlower
  float xmin = 0.0f;
  float xmax = 0.0f;
};
// Sorts `x` ascending in place (at least one value).
FiveNumbers mfs(std::span<float> x);

// The median of mfs, 0.5 * (x(n - n/2) + x(n/2 + 1)) of the sorted values,
// found by selection: `x` is reordered, not sorted. The same value as
// mfs(x).median, ties included (at least one value).
float median(std::span<float> x);

// Sorts `a` ascending in place (quicksort, pseudo-random partitioning element,
// straight insertion for short subarrays).
void qcksrt(std::span<float> a);

// Arithmetic mean and sample standard deviation (divisor n - 1), single
// precision sums. One value gives an undefined (NaN) standard deviation.
void mnsd(std::span<const float> x, float& mean, float& sd);
// mnsd of two lists of equal length at once: the same values, with the
// sums of both lists in one pass, so that neither waits on the other.
void mnsd(std::span<const float> x, std::span<const float> y, float& xmean, float& xsd,
          float& ymean, float& ysd);

// Biweight location and scale with constants 6 (location) and 9 (scale),
// eleven passes, single precision: the estimates after the first and after
// the last pass.
struct BiweightEstimates {
  float tfinal = 0.0f;
  float sfinal = 0.0f;
  float tfirst = 0.0f;
  float sfirst = 0.0f;
};
// Sorts `x` in place (at least one value).
BiweightEstimates xbiwt(std::span<float> x);

// Median of |x(i) - centre| (x unchanged, at least one value).
float xmad(std::span<const float> x, float centre);

// Median of x; sorts x in place (at least one value).
float mdian1(std::span<float> x);

}  // namespace sylvanex
