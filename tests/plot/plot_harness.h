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
#include "plot/layout.h"
#include "plot/protocol.h"
#include "plot/recording_canvas.h"

namespace sylvanex::testing {

struct PlotHarness {
  // `answers`: the console input, one menu answer per line. The note of a
  // run without a display is taken as said (its own test shows it).
  explicit PlotHarness(std::string answers = "\n") : in(std::move(answers)) {
    ctx.toldNoDisplay = true;
  }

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

// What a drawing pass put on its page, read back from its calls: the frames
// of its panels, the curves drawn in them, and the box of every text.
struct PageFrame {
  Box frame;                      // the viewport, in page coordinates
  double xmin, xmax, ymin, ymax;  // its world coordinates
};
struct PageCurve {
  int colour = 15, width = 1, style = 1;
  std::vector<float> x, y;
  int panel = -1;  // index into frames(); -1: drawn on the page (a legend's sample)
};
struct PageTextBox {
  std::string text;
  Box box;
};
struct PageContents {
  std::vector<PageFrame> frames;
  std::vector<PageCurve> curves;
  std::vector<PageTextBox> texts;
  std::vector<int> pageOf;    // the page (0, 1, ...) of each frame
  std::vector<int> textPage;  // the page of each text
  int pages = 0;
};

inline PageContents contents(const RecordedPass& pass) {
  PageContents page;
  Box viewport = kWholePage;
  double world[4] = {0, 1, 0, 1};
  double scale = 1.0;
  int colour = 15, width = 1, style = 1;
  int panel = -1;
  for (const CanvasCall& c : pass.calls) {
    if (c.op == "pladv") {
      ++page.pages;
      panel = -1;
    } else if (c.op == "plvpor") {
      viewport = {c.numbers[0], c.numbers[2], c.numbers[1], c.numbers[3]};
      panel = -1;
    } else if (c.op == "plwind") {
      for (int k = 0; k < 4; ++k) world[k] = c.numbers[static_cast<std::size_t>(k)];
    } else if (c.op == "plbox" && c.texts[0].find('b') != std::string::npos && panel < 0) {
      // (a frame drawn again over a panel's curves is the same panel)
      page.frames.push_back({viewport, world[0], world[1], world[2], world[3]});
      page.pageOf.push_back(page.pages - 1);
      panel = static_cast<int>(page.frames.size()) - 1;
    } else if (c.op == "plschr") {
      scale = c.numbers[0];
    } else if (c.op == "plcol0") {
      colour = static_cast<int>(c.numbers[0]);
    } else if (c.op == "plwid") {
      width = static_cast<int>(c.numbers[0]);
    } else if (c.op == "pllsty") {
      style = static_cast<int>(c.numbers[0]);
    } else if (c.op == "plline") {
      page.curves.push_back({colour, width, style, c.x, c.y, panel});
    } else if (c.op == "plmtex") {
      page.texts.push_back({c.texts[1], textBox(viewport, c.texts[0], c.numbers[0], c.numbers[1],
                                                c.numbers[2], scale, c.texts[1])});
      page.textPage.push_back(page.pages - 1);
    }
  }
  return page;
}

// Every text on its page, clear of every other text of that page and of the
// inside of every frame (the curves). Returns the complaints, empty when
// the page is clean.
inline std::vector<std::string> layoutFaults(const RecordedPass& pass) {
  const PageContents page = contents(pass);
  std::vector<std::string> faults;
  for (std::size_t i = 0; i < page.texts.size(); ++i) {
    const PageTextBox& t = page.texts[i];
    if (!t.box.inside(kWholePage)) faults.push_back("\"" + t.text + "\" leaves the page");
    for (std::size_t j = i + 1; j < page.texts.size(); ++j)
      if (page.textPage[i] == page.textPage[j] && t.box.overlaps(page.texts[j].box))
        faults.push_back("\"" + t.text + "\" overlaps \"" + page.texts[j].text + "\"");
    for (std::size_t f = 0; f < page.frames.size(); ++f)
      if (page.pageOf[f] == page.textPage[i] && t.box.overlaps(page.frames[f].frame))
        faults.push_back("\"" + t.text + "\" stands over the curves of panel " + std::to_string(f));
  }
  for (const PageCurve& c : page.curves) {
    if (c.panel >= 0) continue;  // in a frame
    for (const PageFrame& f : page.frames)
      for (std::size_t k = 0; k < c.x.size(); ++k)
        if (Box{c.x[k], c.y[k], c.x[k], c.y[k]}.inside(f.frame, -1e-9))
          faults.push_back("a legend's line stands inside a frame");
  }
  return faults;
}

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
      {"plot1", "Standard Indices Running Average Correlations (RBAR)", "standard_running_rbar.ps",
       [](PlotContext& c) {
         plot1(c, a, b, 3, 1900, {},
               {"Years", "RBAR", "Standard Indices Running Average Correlations", "a", "b"});
       }},
      {"plt1", "t", "initial_regional_curve.ps",
       [](PlotContext& c) { plt1(c, a, b, 1, 3, M, "t", 0); }},
      {"plt2", "First Detrending and Average Indices", "first_detrending.ps",
       [](PlotContext& c) { plt2(c, m, 2, iyr, M); }},
      {"plt3", "t, series A1", "series_A1.ps",
       [](PlotContext& c) { (void)plt3(c, a, a, b, iyr, M, 3, 0, 3, ids, "t", pith, 0); }},
      {"plt4", "Regional Curve and Fit of Every Iteration", "regional_curve_every_iteration.ps",
       [](PlotContext& c) { plt4(c, m, 3, 1, 0, M); }},
      {"plt5", "Regional Curves", "regional_curves.ps",
       [](PlotContext& c) { plt5(c, m, 3, 1, 0, M); }},
      {"plt6", "a and b", "power_spectra.ps", [](PlotContext& c) { plt6(c, m, 3, "a", "b"); }},
      {"spaghetti", "Signal Free Chronology Iteration Differences", "iteration_differences.ps",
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
