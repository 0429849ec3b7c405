// Stage 1 of the engine: the data set's shape as the engine sees it (the
// years and ages of every series, the mean segment length and mean tree age
// of every year) and, in RCS mode, the initial regional curve with the
// choices made with it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/dataset.h"
#include "common/matrix.h"
#include "common/seriescolumns.h"
#include "engine/attempt.h"
#include "engine/settings.h"
#include "engine/types.h"
#include "fit/rcurve.h"

namespace sylvanex {

struct Workspace;

struct Alignment {
  explicit Alignment(const DataSet& d) : data(d) {}

  const DataSet& data;  // identifiers, years, titles, file name (never changed)
  int nser = 0;
  int ify = 0;  // the earliest first year: row 0 of every per-year array
  int nyr = 0;
  std::vector<int> length;        // n(i)
  std::vector<int> offset;        // calendar row of each series' first value
  std::vector<int> pith;          // age offset of each series (0 where none is used)
  std::vector<RowSpan> calendar;  // calendar rows of each series (offset, length)
  int longest = 0;                // the longest series: rows of the series-layout matrices
  std::vector<float> msl;         // mean segment length per year
  std::vector<float> mta;         // mean approximate tree age per year
  std::string stem;               // names every diagnostic file
  bool ratios = true;             // ratio indices (else residuals)
  bool ptrans = false;            // power-transformed data (residual file names)

  // The identifiers of the series.
  std::span<const std::string> ids() const {
    return std::span<const std::string>(data.ids).first(static_cast<std::size_t>(nser));
  }
  int lengthOf(int i) const { return length[static_cast<std::size_t>(i)]; }
  int offsetOf(int i) const { return offset[static_cast<std::size_t>(i)]; }
  int pithOf(int i) const { return pith[static_cast<std::size_t>(i)]; }
};

// Checks the ages, fills every per-series and per-year value above and shows
// the mean segment length graph (attempt without constant). Uses
// tools.work.indices as scratch and sizes the workspace for the data set.
Alignment alignment(const DataSet& data, const Measurements& m, const RunSettings& settings,
                    const AttemptRules& rules, EngineTools& tools);

// The initial regional curve and the choices made with it (RCS mode).
struct RegionalStart {
  RegionalCurve curve;    // the fit of the measurements
  int truncation = 0;     // T: ages beyond it do not enter any regional fit of the attempt
  bool plotlots = false;  // show the regional curve and every series in every iteration
};

// The regional model `option` with the parameters of the settings (its
// window or alpha, the spline's stiffness) and the age offsets when the
// settings give them; no truncation.
RegionalSettings regionalFitOf(const RunSettings& settings, int option);

// The fit of `values` (column i from series i's first ring) with `fit` and
// the truncation age; what it reports is told. out.model holds the model it
// finally used (a simpler one where the chosen model could not be fitted).
void fitRegional(const Alignment& a, const Matrix<float>& values, RegionalSettings fit,
                 int truncation, Decisions& user, RegionalCurve& out);

// Fits and shows the initial regional curve and asks about it. No value when
// the user asks for a different regional detrending.
std::optional<RegionalStart> initialRegionalCurve(const Alignment& a, const Measurements& m,
                                                  const RegionalSettings& fit, EngineTools& tools);

// The regional curve at the ages of series i: its fitted values from the
// series' pith offset on, one per ring.
std::span<const float> curveAtSeriesAges(const RegionalCurve& rc, const Alignment& a, int i);

}  // namespace sylvanex
