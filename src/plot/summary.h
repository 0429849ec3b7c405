// The summary figure of a data set: the one page a report shows of a site.
// At the top the data set, then every choice of the run that changes its
// chronology, in words (what a reader needs to make the same chronology).
// Below, three panels on one year axis, one above the other:
//   - the chronology the run delivers, year by year (thin, black), with its
//     smoothing spline (thick, red) and the mean level 1 (dashed);
//   - its sample depth, the number of series in each year (grey area), which
//     says how far each part of the chronology can be trusted;
//   - the running expressed population signal (EPS, blue) with the 0.85
//     line (dashed, red) that is the usual threshold of a chronology that
//     represents its hypothetical population well; the year from which the
//     EPS stays at or above it is named.
// Each panel has its legend on a line of its own above it. It is saved,
// without a question, as stem + "_summary.pdf" (720 by 540 points, for print)
// and stem + "_summary.png" (2000 by 1500 pixels at 300 dots per inch: the
// figure printed 6.7 inches wide).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plot/canvas.h"

namespace sylvanex {

// EPS at or above this value: the chronology represents its population well.
inline constexpr float kEpsThreshold = 0.85f;

// The choices of a run that change its chronology, as the figure states
// them. The driver fills it from the run's settings and results.
struct SummaryChoices {
  bool regional = false;  // regional curve standardization, else one curve per series
  std::string curve;      // the model in words with its parameter: "age-dependent spline, 50 years"
  int series = 0;         // series of the data set
  int pithSeries = -1;    // regional: series with a pith offset (> 0); -1 without an offset file
  std::string indices;    // "residuals of power-transformed ring widths", "ratios", ...
  bool radialRemoved = false;  // each series divided by its mean before detrending
  float constant = 0.0f;       // added to every measurement to help convergence; 0 none
  std::string mean;            // "Tukey biweight mean", "arithmetic mean"
  int rbarWindow = 0;          // running RBAR window in years; 0 no variance stabilization
  std::string stabilization;   // the spline stabilization after it; empty: none
  int finalDetrending = 0;     // regional: the spline taken out at the end, in years; 0 none
  int iterations = 0;          // signal-free iterations kept
  bool converged = false;      // they met the criterion
  float tolerance = 0.0f;      // the convergence criterion
};

// The phrases of the figure's subtitle, in this order: the curve (regional
// or one per series) with its model, the pith offsets (regional runs), the
// indices, the radial growth differences when taken out, the constant when
// one was added, the mean, the variance stabilization, the final detrending
// (regional runs), the signal-free iterations.
std::vector<std::string> choicePhrases(const SummaryChoices& choices);

struct SummaryFigure {
  std::string title;  // the data set, on the first line
  SummaryChoices choices;
  int firstYear = 0;
  std::span<const float> chronology;  // one value per year from firstYear
  std::string chronologyLegend;       // what it is ("Signal-free chronology (SsfCrn)")
  std::span<const float> smooth;      // its smoothing spline; empty when there is none
  int splineYears = 0;                // the spline's wavelength (its legend)
  std::span<const int> depth;         // sample depth of each year
  // Running EPS of each year, NaN in years without a valid window; empty
  // when no running RBAR was computed (rbarWindow 0).
  std::span<const float> eps;
  int rbarWindow = 0;
};

// The first year from which every EPS value that is not NaN is at or above
// the threshold, or none when the last such value is below it (or there is
// none).
std::optional<int> epsReliableFrom(std::span<const float> eps, int firstYear);

// Draws the figure as one page (after plinit, before plend).
void drawSummary(Canvas& canvas, const SummaryFigure& figure);

// The names of the two files of a data set's summary figure.
std::string summaryPdfName(std::string_view stem);
std::string summaryPngName(std::string_view stem);

// Saves the figure as summaryPdfName(stem) and summaryPngName(stem).
void saveSummary(Canvas& canvas, const SummaryFigure& figure, std::string_view stem);

}  // namespace sylvanex
