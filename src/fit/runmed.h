// Repeated running medians of odd span (`msmoor` over passes of `msmoo`),
// used by the regional curve fitter, and the heapsort `sort`.
#pragma once

#include <span>

#include "common/limits.h"

namespace sylvanex {

// Input error codes of the running medians (ierr); an error inside a pass
// of msmoor is reported as its code + 10.
inline constexpr int kMedianTooFewValues = 1;    // n below the window, or n > mxy
inline constexpr int kMedianWindowTooLong = 2;   // window above mxy
inline constexpr int kMedianWindowTooShort = 3;  // window below 1
inline constexpr int kMedianMaxPasses = 10;
inline constexpr int kMedianNotConverged = 20;  // more than kMedianMaxPasses passes needed

// Sorts a ascending in place (heapsort).
void sort(std::span<float> a);

// One pass of running medians of window k over x (n = x.size() values) into
// smo (n values): the median of the k values centred on each position, and
// the first and last (k-1)/2 positions set flat to their nearest median. An
// even k is first reduced by 1 (the caller's k changes). work holds at least
// k values; mxy is the largest admissible n and k. On an input error smo is
// not written and the code is returned; 0 otherwise.
int msmoo(std::span<const float> x, std::span<float> smo, std::span<float> work, int& k,
          int mxy = kMaxYears);

struct RunningMedianResult {
  int iter = 0;  // passes made
  int ierr = 0;  // 0, an input error code, code + 10, or kMedianNotConverged
};

// Passes of msmoo until the result stops changing (sum of |x - smo| below
// 1e-6): x is replaced by each pass's result, smo holds the last one. After
// kMedianMaxPasses passes without that, ierr = kMedianNotConverged. Input
// errors as for msmoo (ierr the code; the code + 10 when a pass refused).
RunningMedianResult msmoor(std::span<float> x, std::span<float> smo, std::span<float> work, int& k,
                           int mxy = kMaxYears);

}  // namespace sylvanex
