// The summary figure of a finished data set (plot/summary.h), drawn from the
// values of its run alone (the chronology, its sample depth, the running
// EPS of its RBAR table and the options), so it can be made for a run
// whatever its files.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "driver/context.h"
#include "engine/run.h"
#include "engine/types.h"
#include "fit/fitreport.h"
#include "plot/summary.h"

namespace sylvanex {

// Wavelength of the smoothing spline of the summary figure: 30 years, the
// stiffness most reports use to show decadal to multidecadal variation (a
// 30-year cycle keeps half its amplitude, shorter ones less), the same at
// every site so that the figures of several sites compare.
inline constexpr int kSummarySplineYears = 30;

// Two lines naming the options of the run: the indices and the curve fit (its
// model in words), then the mean, the running RBAR window and the spline
// stabilization. `fitopt` is the curve fit option as chosen, `stabopt` the
// stabilization accepted.
std::vector<std::string> optionsLines(const RunSettings& options, int fitopt, int stabopt);

// The figure of a finished run of `data` with `settings`, and the values its
// spans view: the signal-free chronology with its smoothing spline (empty
// when the spline cannot be solved: what it reports is in splineReport), its
// sample depth and the running EPS of its RBAR table (empty without the RBAR
// stage). `fitopt` is the curve fit option as chosen. Its figure views its
// own values, so it is neither copied nor moved.
struct SummaryOfRun {
  SummaryOfRun(const DataSet& data, const RunSettings& settings, const EngineResults& results,
               int fitopt);
  SummaryOfRun(const SummaryOfRun&) = delete;
  SummaryOfRun& operator=(const SummaryOfRun&) = delete;

  SummaryFigure figure;
  std::vector<float> smooth, eps;
  FitReport splineReport;
};

// Writes stem + "_summary.pdf" and stem + "_summary.png" of the data set
// just finished.
void writeSummaryFigure(DriverContext& context, const DataSetRun& run);

}  // namespace sylvanex
