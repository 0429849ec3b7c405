// Capacities of the program and the fill value shared by every matrix and curve.
#pragma once

namespace sylvanex {

// Most series in one data set.
inline constexpr int kMaxSeries = 3001;
// Most values in one series, and the longest calendar span of a data set.
inline constexpr int kMaxYears = 9001;
// Fill value of empty cells in series matrices, curves and per-year arrays.
inline constexpr float kMissing = -999.0f;
// First element of an optional extra plot series that is absent.
inline constexpr float kNoSeries = -999.9f;

}  // namespace sylvanex
