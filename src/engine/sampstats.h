// Sample statistics of the engine: index computation from a series and its
// curve, the convergence statistics of the signal-free iterations, and the
// common-interval report of a data set.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace sylvanex {

// Index modes of calind.
inline constexpr int kRatioIndices = 1;
inline constexpr int kResidualIndices = 2;

// index(t) = x(t) / curve(t) (ratios), or in residual mode the residuals
// x(t) - curve(t) rescaled to the mean and standard deviation of the ratios,
// negative results set to 0. All three spans have the same length.
void calind(std::span<const float> x, std::span<const float> curve, std::span<float> index,
            int mode);
// The same with the caller's scratch for the residuals (at least x.size()
// values), for the engine, which forms the indices of every series in every
// iteration.
void calind(std::span<const float> x, std::span<const float> curve, std::span<float> index,
            int mode, std::span<float> work);

// Convergence statistics of absolute chronology differences d over the years
// with depth > 0: unweighted mean and median, and mean and median of the
// differences weighted by sqrt(depth / largest depth).
struct ConvergenceStats {
  float uwmn = 0.0f;
  float uwmd = 0.0f;
  float wtmn = 0.0f;
  float wtmd = 0.0f;
};
ConvergenceStats sftest(std::span<const float> d, std::span<const int> depth);

// The time span of a data set and its optimum common interval: the span and
// set of series that give the most rings.
struct CommonInterval {
  bool readable = true;          // false: a year does not fit the report's five columns
  int earliest = 0, latest = 0;  // time span of the chronology
  int nser = 0;
  int first = 0, last = 0;  // the optimum common interval
  int years = 0;            // its length
  int series = 0;           // the series covering it
  int longest = 0, shortest = 0;
};
// first, len and ids hold one element per series. Throws ComputeError
// (kTooManySeriesForCommonInterval) for more
// than 9001 series.
CommonInterval comint(std::span<const int> first, std::span<const std::string> ids,
                      std::span<const int> len);
// The report of the common interval as the console shows it, line by line.
std::vector<std::string> commonIntervalReport(const CommonInterval& ci);

// Smallest and largest element (0 for an empty array).
int minimum(std::span<const int> a);
int maximum(std::span<const int> a);

}  // namespace sylvanex
