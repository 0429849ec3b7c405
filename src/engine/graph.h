// The graphs of a run as values: what each shows (views into the data of the
// stage that shows it, valid while Decisions::show runs), with its texts.
// The engine describes a graph and hands it to Decisions::show; the console
// side draws it with PLplot and offers the plot options menu (plot/graphs.h
// has the routine of each kind), a run from settings draws nothing.
//
// Conventions as in the drawing routines: missing values are kMissing, an
// optional extra series may be empty, a series stored from its first year F
// has its value k at year F + k, curves by biological age hold age b at
// index b - 1, series numbers are 0-based.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/dataset.h"
#include "common/matrix.h"

namespace sylvanex {

// Column-major storage with `rows` values per column (a Matrix<float>'s data).
struct GraphColumns {
  std::span<const float> values;
  int rows = 0;
};
inline GraphColumns columnsOf(const Matrix<float>& m) {
  return {m.data(), m.rows()};
}

// The texts of the calendar-year graphs: labels of 20 characters, a title of 60
// (it also names the saved file) and two legends of 36.
// A y label kMeasurementsLabel says the curves are the data set's
// measurements (as the engine uses them: ring widths, power-transformed or
// divided by each series' mean as chosen); the console side writes what they
// are and their unit.
struct GraphLabels {
  std::string xLabel, yLabel, title, legendA, legendB;
};

// Series A (blue) and B (red) of n values from firstYear, and the optional
// series C (black; dashed when its first value is 0.85, a threshold line).
// A width C of 0 starts the y axis at 0. (plot1)
struct YearSeriesGraph {
  std::span<const float> a, b, c;
  int n = 0;
  int firstYear = 0;
  GraphLabels texts;
  int widthA = 1, widthB = 1, widthC = 1;
};

// A regional curve and its fit by biological age, ages firstAge + offset ..
// lastAge + offset. Title of 30 characters. (plt1)
struct AgeCurvesGraph {
  std::span<const float> mean, fitted;
  int firstAge = 1;
  int lastAge = 0;
  float missing = 0.0f;
  std::string title;
  int offset = 0;
};

// Every series (column i from its first year, iyr[i].count values) and their
// mean per calendar year: the first detrending of regional mode. (plt2)
struct SeriesPanelsGraph {
  GraphColumns series;
  int nser = 0;
  std::span<const SeriesYears> iyr;
  float missing = 0.0f;
};

// One series of an iteration by biological age against the regional curve,
// and by calendar year. Its menu offers "no more plots". (plt3)
struct SeriesAgainstCurveGraph {
  std::span<const float> byYear, byRing, regionalCurve;
  std::span<const SeriesYears> iyr;
  float missing = 0.0f;
  int curveLength = 0;
  int series = 0;
  int n = 0;
  std::span<const std::string> ids;
  std::string title;
  std::span<const int> pith;
  int offset = 0;
};

// The store of regional curves (column 2k the curve of slot k, 2k + 1 its
// fit, row b - 1 for age b), rows offset .. offset + n - 1: one panel per
// slot (plt4), or all curves in one panel (plt5).
struct RegionalHistoryGraph {
  GraphColumns store;
  int n = 0;
  int slots = 0;
  int offset = 0;
  float missing = 0.0f;
  bool panels = true;
};

// Two power spectra (columns 1 and 2) against the frequencies of column 0,
// n rows; legends of 18 characters. (plt6)
struct SpectraGraph {
  GraphColumns table;
  int n = 0;
  std::string legend1, legend2;
};

// `ncurves` curves of n values from firstYear (column k of `curves`), the
// first blue, the last red, over the optional extra series. (spaghetti)
struct CurvesGraph {
  GraphColumns curves;
  std::span<const float> extra;
  int n = 0;
  int ncurves = 0;
  int firstYear = 0;
  GraphLabels texts;
};

// Every series of set A (blue) and of set B (red), each stored from its
// first year, and the optional extra series by calendar year. (linguine2)
struct SeriesSetsGraph {
  GraphColumns setA, setB;
  std::span<const float> extra;
  int nser = 0;
  std::span<const SeriesYears> iyr;
  GraphLabels texts;
};

using Graph =
    std::variant<YearSeriesGraph, AgeCurvesGraph, SeriesPanelsGraph, SeriesAgainstCurveGraph,
                 RegionalHistoryGraph, SpectraGraph, CurvesGraph, SeriesSetsGraph>;

// The answer of a graph's menu that the engine acts on.
enum class GraphReply {
  kContinue,
  kNoMorePlots,  // "n" at the menu of a series in an iteration: no more of them
};

inline constexpr std::string_view kMeasurementsLabel = "Measurements";

// The first graph of a data set, which the dialogue does not show again
// after a request for a different regional detrending.
inline constexpr std::string_view kMeanSegmentLengthTitle = "Mean Segment Length And Mean Tree Age";

}  // namespace sylvanex
