// The summary figure of a finished data set (plot/summary.h), drawn from the
// values of its run alone (the chronology delivered, its sample depth, the
// running EPS of its RBAR table and every choice that changed it), so it can
// be made for a run whatever its files.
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

// The choices of the run that change its chronology, as the figure states
// them: from the settings the run ended with, its results (the stabilization
// accepted, the constant added, the final detrending, the iterations) and
// `fitopt`, the curve fit option as chosen (its model named in words by the
// table of fit options); `nser` series.
SummaryChoices summaryChoices(const RunSettings& settings, const EngineResults& results, int fitopt,
                              int nser);

// The chronology a run delivers, as its table names it: after a final
// detrending the detrended one (the stabilized signal-free chronology it was
// taken out of, SsfStb), else the signal-free chronology (SsfCrn; AdjCrn for
// option 0, `fitopt` as chosen). Views `results`.
struct DeliveredChronology {
  std::span<const float> values;
  std::string legend;
};
DeliveredChronology deliveredChronology(const EngineResults& results, int nyr, int fitopt);

// The figure of a finished run of `data` with `settings`, and the values its
// spans view: the chronology the run delivers with its smoothing spline (empty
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
