// Spline variance stabilization of a mean chronology: the deviations from
// the chronology's mean are divided by a smooth curve fitted to their
// absolute values, so the local spread becomes nearly constant where the
// sample depth changes, and the result is put back on the mean and standard
// deviation the chronology had.
#pragma once

#include <span>

#include "common/limits.h"
#include "fit/fitreport.h"

namespace sylvanex {

// Years with at least this sample depth are well replicated (stabit).
inline constexpr int kStabilizeWellReplicated = 5;

// Options of the additional spline variance stabilization: 0 none, 1 the
// age-dependent spline (stabit), 10 and above a spline of that many years,
// -10 and below a spline of that percentage of the chronology length
// (stabit1). Wavelengths beyond the longest chronology, or percentages beyond
// its length, are not options.
constexpr bool admissibleStabilization(long long option) {
  return option == 0 || option == 1 || (option >= 10 && option <= kMaxYears) ||
         (option <= -10 && option >= -100);
}

// Age-dependent spline stabilization. x: the chronology (n = x.size()
// years), overwritten with its absolute deviations from the target mean.
// fit: the scale curve (n); out: the stabilized chronology (n); depth: sample
// depth per year. The target mean and deviation are those of the years with
// depth >= 5 when there are more than n/3 such years, else those of all
// years. The scale curve is the super smoother (bass 3; span 0.3 when fewer
// than 40 years have depth >= 5) of the absolute deviations, smoothed by the
// age-dependent spline from stiffness 20, its rising end flattened, and the
// spline fitted once more. Negative results are set to 0. A chronology
// without any deviation from its mean (scale curve 0) is handed back
// unchanged. A spline that cannot be solved (fewer than 4 years) leaves the
// scale curve at the mean absolute deviation, so the chronology comes back
// at its own level and spread. The report holds what the user is told (a
// spline's matrix that is not positive definite).
FitReport stabit(std::span<float> x, std::span<float> fit, std::span<float> out,
                 std::span<const int> depth);

// Smoothing-spline stabilization over the years with depth > 0 (the other
// years are left out of every statistic, and out is not written there).
// wavelength: years when >= 10; a percentage of n when <= -10, replaced by
// the years it stands for. x is overwritten with the absolute deviations at
// the years with depth > 0. Otherwise as stabit.
FitReport stabit1(std::span<float> x, std::span<float> fit, std::span<float> out,
                  std::span<const int> depth, int& wavelength);

}  // namespace sylvanex
