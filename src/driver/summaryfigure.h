// The summary figure of a finished data set (plot/summary.h), gathered from
// the engine's results, the running RBAR table of the signal-free indices
// and the options of the run.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "driver/context.h"
#include "engine/standardize.h"

namespace sylvanex {

// Wavelength of the smoothing spline of the summary figure: 30 years, the
// stiffness most reports use to show decadal to multidecadal variation (a
// 30-year cycle keeps half its amplitude, shorter ones less), the same at
// every site so that the figures of several sites compare.
inline constexpr int kSummarySplineYears = 30;

// The running EPS of each of the `nyr` years from `ify` as the RBAR table
// (stem + "_Ssf_RBAR.txt") holds it in its EPS1 column: NaN for a year
// without a valid window (-99.9 in the table) or a line that cannot be read.
// Empty when the table cannot be opened.
std::vector<float> epsFromRbarTable(const std::string& fileName, int ify, int nyr);

// Two lines naming the options of the run: the indices and the curve fit (its
// model in words), then the mean, the running RBAR window and the spline
// stabilization. `fitopt` is the curve fit option as chosen, `stabopt` the
// stabilization accepted.
std::vector<std::string> optionsLines(const RunSettings& options, int fitopt, int stabopt);

// Writes stem + "_summary.pdf" and stem + "_summary.png" of the data set
// just finished; `fitoptsave` is the curve fit option as chosen (0 names the
// chronology AdjCrn).
void writeSummaryFigure(DriverContext& context, const EngineResults& results, int fitoptsave);

}  // namespace sylvanex
