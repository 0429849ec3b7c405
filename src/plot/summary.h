// The summary figure of a data set: the one page a report shows of a site.
// Three panels on one year axis, one above the other:
//   - the signal-free chronology, year by year (thin, black), with its
//     smoothing spline (thick, red) and the mean level 1 (dashed);
//   - its sample depth, the number of series in each year (grey area), which
//     says how far each part of the chronology can be trusted;
//   - the running expressed population signal (EPS, blue) with the 0.85
//     line (dashed, red) that is the usual threshold of a chronology that
//     represents its hypothetical population well; the year from which the
//     EPS stays at or above it is named.
// Above them the data set and the options of its run. It is saved, without
// a question, as stem + "_summary.pdf" (720 by 540 points) and stem +
// "_summary.png" (1440 by 1080 pixels: the same page at twice the
// resolution, its lines twice as wide).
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

struct SummaryFigure {
  std::string title;                 // the data set, on the first line
  std::vector<std::string> options;  // the options of the run, a line each (two at most)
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

// Draws the figure on the open page (after plinit, before plend). Line
// widths are multiplied by `lineScale` (2 on the PNG's larger page).
void drawSummary(Canvas& canvas, const SummaryFigure& figure, int lineScale = 1);

// The names of the two files of a data set's summary figure.
std::string summaryPdfName(std::string_view stem);
std::string summaryPngName(std::string_view stem);

// Saves the figure as summaryPdfName(stem) and summaryPngName(stem).
void saveSummary(Canvas& canvas, const SummaryFigure& figure, std::string_view stem);

}  // namespace sylvanex
