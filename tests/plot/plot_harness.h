// A plot context on string streams and a recording canvas, for the tests of
// the graph routines and the plot protocol.
#pragma once

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/limits.h"
#include "common/matrix.h"
#include "plot/graphs.h"
#include "plot/protocol.h"
#include "plot/recording_canvas.h"

namespace sylvanex::testing {

struct PlotHarness {
  // `answers`: the console input, one menu answer per line.
  explicit PlotHarness(std::string answers = "\n") : in(std::move(answers)) {}

  std::istringstream in;
  std::ostringstream out;
  Console con{in, out};
  RecordingCanvas canvas;
  PlotContext ctx{canvas, con, "null"};

  const RecordedPass& pass(std::size_t i = 0) const { return canvas.passes().at(i); }
  // The first call named `op` of pass i.
  const CanvasCall& first(std::string_view op, std::size_t i = 0) const {
    return *pass(i).find(op).at(0);
  }
};

// Year table of series given as (first year, count), with the totals row.
inline std::vector<SeriesYears> yearTable(std::initializer_list<std::pair<int, int>> series) {
  std::vector<SeriesYears> iyr;
  int first = 0, last = 0;
  for (auto [f, n] : series) {
    iyr.push_back({f, f + n - 1, n});
    first = iyr.size() == 1 ? f : std::min(first, f);
    last = iyr.size() == 1 ? f + n - 1 : std::max(last, f + n - 1);
  }
  iyr.push_back({first, last, last - first + 1});
  return iyr;
}

// Columns of equal length into a column-major matrix.
inline Matrix<float> columns(std::initializer_list<std::vector<float>> cols) {
  Matrix<float> m(static_cast<int>(cols.begin()->size()), static_cast<int>(cols.size()));
  int c = 0;
  for (const std::vector<float>& col : cols) {
    for (int r = 0; r < m.rows(); ++r) m(r, c) = col[static_cast<std::size_t>(r)];
    ++c;
  }
  return m;
}

// Each graph routine, with small data, the name its menu gives it and the
// file a save writes.
struct Routine {
  const char* name;
  std::string graph;
  std::string file;
  std::function<void(PlotContext&)> draw;
};

inline std::vector<Routine> routinesWithMenu() {
  constexpr float M = kMissing;
  static const std::vector<float> a{1, 2, 3}, b{2, 3, 1};
  static const Matrix<float> m = columns({{1, 2, 3}, {2, 3, 4}, {3, 4, 5}});
  static const auto iyr = yearTable({{1900, 3}, {1901, 3}});
  static const std::vector<std::string> ids{"A1      ", "A2      "};
  static const std::vector<int> pith{0, 0};
  return {
      {"plot1", "Standard Indices Running Average Correlations",
       "StandardIndicesRunningAverageCorrelations.ps",
       [](PlotContext& c) {
         plot1(c, a, b, 3, 1900, {},
               {"Years", "RBAR", "Standard Indices Running Average Correlations", "a", "b"});
       }},
      {"plt1", "t", "fig11.ps", [](PlotContext& c) { plt1(c, a, b, 1, 3, M, "t", 0); }},
      {"plt2", "First Detrending and Average Indices", "fig11.ps",
       [](PlotContext& c) { plt2(c, m, 2, iyr, M); }},
      {"plt3", "t, series A1", "fig1.ps",
       [](PlotContext& c) { (void)plt3(c, a, a, b, iyr, M, 3, 0, 3, ids, "t", pith, 0); }},
      {"plt4", "Regional Curve and Fit of Every Iteration", "fig1.ps",
       [](PlotContext& c) { plt4(c, m, 3, 1, 0, M); }},
      {"plt5", "Regional Curves", "fig1.ps", [](PlotContext& c) { plt5(c, m, 3, 1, 0, M); }},
      {"plt6", "a and b", "fig1b.ps", [](PlotContext& c) { plt6(c, m, 3, "a", "b"); }},
      {"spaghetti", "Signal Free Chronology Iteration Differences",
       "SignalFreeChronologyIterationDifferences.ps",
       [](PlotContext& c) {
         spaghetti(c, m, {}, 3, 3, 1900,
                   {"Years", "Absolute Differences", "Signal Free Chronology Iteration Differences",
                    "First Iteration", "   Final Iteration"});
       }},
  };
}

// The console text of the standard plot options menu after the graph
// called `graph`.
inline std::string standardMenu(std::string_view graph) {
  return "\n"
         " Graph: " +
         std::string(graph) +
         "\n"
         " |************* plot options menu ***************|\n"
         " |-----------------------------------------------|\n"
         " |       [s]ave   <[c]ontinue>   [r]eplot        |\n"
         " |  [s]ave is PostScript; or type pdf, png, svg  |\n"
         " |_______________________________________________|\n"
         "\n"
         " enter option number > ";
}

}  // namespace sylvanex::testing
