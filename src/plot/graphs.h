// The program's nine graphs. Each computes its axis ranges, draws its page
// (plot/layout.h: the title and the legend above the frames, never over them
// or over each other) through the PlotContext's canvas and then runs the plot
// options menu (protocol.h), except linguine2, which draws once on the screen
// and is saved with --graphs only. None changes its data. Every title begins
// with the name of the context's data set (titled()), and every graph is
// named by what it shows (graphnames.h).
//
// Conventions:
// - Texts are the callers' fixed-length, blank-padded texts; they are drawn
//   without the blanks that pad or line them up.
// - Missing values are kMissing (-999.0); an optional extra series whose first
//   value is kNoSeries (-999.9), or an empty span, is not drawn.
// - A series stored from its first year F has its value k (0-based) drawn at
//   x = F + k.
// - Curves by biological age hold age b at index b - 1.
// - Series numbers are 0-based (row i of `iyr`, column i of a matrix).
// - Colours: black frame and texts, blue (9) and red (1) curves; the series
//   of a set drawn together each in a colour of its own (twelve, then again
//   dashed).
// - Two curves that may coincide: the first (blue) is drawn three times as
//   wide and under the second, so that both show.
// - Axis labels say what is drawn, with its unit: measurements as the
//   context names them (PlotContext::measurements), biological age in years,
//   frequency in cycles per year.
// - An axis whose minimum equals its maximum (a single point, a constant
//   series) is widened before it reaches plwind, which refuses an empty range:
//   by a tenth of the value's magnitude, at most 1 (1 when the value is 0), on
//   each side; a range that is not finite becomes 0..1.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/dataset.h"
#include "common/matrix.h"
#include "engine/graph.h"
#include "plot/protocol.h"

namespace sylvanex {

// Read-only view of column-major storage with `rows` values per column: a
// Matrix<float> converts to it, or give the storage and its row count.
struct ColumnsView {
  std::span<const float> values;
  int rows = 0;

  // Implicit, so a Matrix<float> is passed as it is.
  ColumnsView(const Matrix<float>& m) : values(m.data()), rows(m.rows()) {}
  ColumnsView(std::span<const float> storage, int rowCount) : values(storage), rows(rowCount) {}

  int cols() const { return rows > 0 ? static_cast<int>(values.size()) / rows : 0; }
  // Column c; empty when the storage has no such column.
  std::span<const float> column(int c) const;
};

// Texts of the calendar-year graphs (plot1, spaghetti, linguine2).
struct GraphTexts {
  std::string_view xLabel;   // 20 characters
  std::string_view yLabel;   // 20 characters
  std::string_view title;    // 60 characters; also names the saved file
  std::string_view legendA;  // 36 characters, drawn in blue
  std::string_view legendB;  // 36 characters, drawn in red
};

struct LineWidths {
  int a = 1;
  int b = 1;
  int c = 1;  // 0 also starts the y axis at 0
};

// Series A (blue) and B (red), and the optional series C (black; dashed when
// its first value is 0.85, a threshold line), n values each from `firstYear`.
// The y axis spans A and B with a margin of a tenth of their integer range
// (none below 10), ends at 1.0 when C starts with 0.85 and starts at 0 when
// C's width is 0. A legend whose first five characters are blank is left out.
// A value of A or B that is not finite (NaN: a year without a value) is a
// gap: the line breaks there and the value takes no part in the y range;
// with no finite value at all the y axis spans 0 to 1.
void plot1(PlotContext& ctx, std::span<const float> a, std::span<const float> b, int n,
           int firstYear, std::span<const float> c, const GraphTexts& texts,
           LineWidths widths = {});

// Two curves by biological age (A red: the mean of the measurements; B blue
// and wider, under A: the curve fitted to it), ages firstAge + offset ..
// lastAge + offset, drawn as far as B has values. Title 30 characters.
void plt1(PlotContext& ctx, std::span<const float> curveA, std::span<const float> curveB,
          int firstAge, int lastAge, float missing, std::string_view title, int offset);

// Top: every series of `series` (column i holds series i from its first
// year, iyr[i].count values), each in its colour, against calendar years;
// bottom: their mean per calendar year, red.
void plt2(PlotContext& ctx, ColumnsView series, int nser, std::span<const SeriesYears> iyr,
          float missing);

// One series in an iteration. Top: its n values (byRing) against biological
// ages pith[series] + 1 .. and the regional curve (blue) at ages offset + 1 ..
// offset + curveLength; bottom: the series (byYear, n values from its first
// year iyr[series].first) against calendar years, titled with ids[series].
// The menu offers "no more plots": returns 0 when the user answers "n",
// otherwise 1 (the caller's more-plots flag).
[[nodiscard]] int plt3(PlotContext& ctx, std::span<const float> byYear,
                       std::span<const float> byRing, std::span<const float> regionalCurve,
                       std::span<const SeriesYears> iyr, float missing, int curveLength, int series,
                       int n, std::span<const std::string> ids, std::string_view title,
                       std::span<const int> pith, int offset);

// The store of regional curves: two columns per iteration (column 2k the
// curve of iteration k, 2k + 1 its fit), row b - 1 for age b; rows
// offset .. offset + n - 1 are drawn, at x = age.
//
// plt4: one panel per iteration, the fit (red, wide) under the curve (blue),
// at most kPanelsPerPage panels to a page (3 by 2; fewer panels take a
// smaller grid), as many pages as it takes; more than kMostRegionalPanels
// iterations give a message and a wait instead.
inline constexpr int kPanelsPerPage = 6;
inline constexpr int kMostRegionalPanels = 20;
void plt4(PlotContext& ctx, ColumnsView store, int n, int iterations, int offset, float missing);
// plt5: all curves in one panel, the first blue (wide, under the others), the
// last red (a single one red), the others black.
void plt5(PlotContext& ctx, ColumnsView store, int n, int iterations, int offset, float missing);

// Two power spectra as log10 (column 1 blue and wide, column 2 red over it)
// against the frequencies of column 0, n rows, on a logarithmic axis.
// Legends 18 characters.
void plt6(PlotContext& ctx, ColumnsView table, int n, std::string_view legend1,
          std::string_view legend2);

// `ncurves` curves of n values from `firstYear` (column k of `curves`), the
// first blue (wide, under the others), the last red, the others black, over
// the optional extra series in black.
void spaghetti(PlotContext& ctx, ColumnsView curves, std::span<const float> extra, int n,
               int ncurves, int firstYear, const GraphTexts& texts);

// Every series of set A (top panel) and of set B (bottom panel, same axes),
// each stored from its first year as in plt2, series i in the same colour in
// both, and the optional extra series (black, width 2) by calendar year from
// the earliest first year. The y axis starts at 0 at the lowest. Draws once
// on the screen, without a menu (saved with --graphs=<format>).
void linguine2(PlotContext& ctx, ColumnsView setA, ColumnsView setB, std::span<const float> extra,
               int nser, std::span<const SeriesYears> iyr, const GraphTexts& texts);

// A graph the engine describes (engine/graph.h), drawn by the routine of its
// kind with its menu: kNoMorePlots when the user answered "n" at the menu of
// a series in an iteration.
GraphReply showGraph(PlotContext& ctx, const Graph& graph);

}  // namespace sylvanex
