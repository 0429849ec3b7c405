// The protocol every graph follows: draw on the screen device, then the plot
// options menu on the console, which saves the graph as PostScript (the graph
// is drawn again into the file), draws it again on the screen, or goes on.
//
// One drawing pass: plsdev (unless a save has just selected "psc"), colour 0
// redefined white and colour 15 black on a white background, plinit, the
// routine's drawing, plend. PLplot forgets the device, the file name, the
// orientation and the colours at plend, so every pass sets them again.
//
// In a window (any screen device but "null") the graph waits at plend until
// RETURN is pressed in the window (or its right mouse button clicked); the
// console says so in one line before, and afterwards throws away whatever
// was typed into the terminal meanwhile, so it cannot answer the menu unseen.
//
// Saved files: the first save of a graph takes the routine's name
// ("fig11.ps", "fig1", "fig1b.ps" or the title without blanks + ".ps"),
// unless a different graph of this run has already been saved under it;
// then the name gets "_2", "_3", ... before ".ps" (at the end of "fig1"), the
// first not yet saved in the run. Saving the same graph again replaces its
// own file. Every save prints the name of the file written.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "common/console.h"
#include "plot/canvas.h"

namespace sylvanex {

// What the graph routines draw with, built once by the driver:
//   PlplotCanvas canvas;
//   PlotContext plots{canvas, con, chooseScreenDevice()};
struct PlotContext {
  Canvas& canvas;
  Console& con;
  std::string screenDevice;  // "xcairo" with a display, else "null" (plplot_canvas.h)
  // Names of the PostScript files saved so far in this run.
  std::set<std::string> savedFiles = {};
};

// Colour indices of map 0 as the protocol sets them up.
inline constexpr int kBlack = 15;
inline constexpr int kBlue = 9;
inline constexpr int kRed = 1;
inline constexpr int kWhite = 0;

// The device of saved graphs: PLplot's colour PostScript.
inline constexpr std::string_view kPostScriptDevice = "psc";
// PLplot's device that draws nothing: the screen without a display.
inline constexpr std::string_view kNullDevice = "null";

// The console line shown before a graph waits in its window.
inline constexpr std::string_view kWindowHint =
    "Graph window: press RETURN in the window (or click it with the right button) to go on.";

// PostScript file names of the routines, written to the current directory.
inline constexpr std::string_view kFig11 = "fig11.ps";  // plt1, plt2
inline constexpr std::string_view kFig1 = "fig1";       // plt3, plt4, plt5 (no extension)
inline constexpr std::string_view kFig1b = "fig1b.ps";  // plt6

// File name of a graph named after its title (plot1, spaghetti): the title in
// its 60-character field with every blank removed, followed by ".ps".
// "Standard Indices Running Average Correlations" gives
// "StandardIndicesRunningAverageCorrelations.ps". The name is never cut: a
// title without blanks of 58 to 60 characters keeps all of them and the name
// has up to 63 characters (no file system limits us to the old 60-character
// field, and cutting could make two graphs overwrite each other's file).
std::string titleFileName(std::string_view title);

// The name a new graph is saved under: `name` when no graph of the run has
// been saved under it (`saved`), else `name` with "_2", "_3", ... before its
// ".ps" (at its end when it has none), the first one not in `saved`.
std::string unsavedFileName(const std::set<std::string>& saved, std::string_view name);

enum class PlotMenu {
  kNone,        // draw once on the screen and return (linguine2)
  kStandard,    // save, continue, replot
  kWithNoMore,  // also "no more plots" (plt3)
};

enum class PlotOutcome {
  kContinue,
  kNoMorePlots,  // the user answered "n" at a kWithNoMore menu
};

// The state of one graph between its passes and the menu.
class PlotSession {
 public:
  PlotSession(PlotContext& ctx, PlotMenu menu, std::string_view fileName);

  // Opens a pass: plsdev when the screen is the target, the colours, plinit.
  void beginPass();
  // Closes a pass with plend (in a window: the hint before, the type-ahead
  // thrown away after; into a file: its name printed after); the next target
  // is the screen again.
  void endPass();
  // Shows the menu and reads the answer. True when the graph is to be drawn
  // again: "s" (into the PostScript file; "psc" and the file name are already
  // selected) or "r" (on the screen). False on any other answer; an "n" at a
  // kWithNoMore menu makes outcome() kNoMorePlots.
  bool askAgain();
  PlotOutcome outcome() const { return outcome_; }

 private:
  PlotContext& ctx_;
  PlotMenu menu_;
  std::string_view fileName_;  // the routine's file name
  std::string savedAs_;        // the file of this graph, once saved
  std::string device_;
  bool selectDevice_ = true;  // the screen flag
  PlotOutcome outcome_ = PlotOutcome::kContinue;
};

// Runs a graph: passes of `draw(canvas)` between beginPass and endPass until
// the menu answer ends it. `draw` starts with plssub and draws everything of
// one page.
template <class DrawPass>
PlotOutcome showPlot(PlotContext& ctx, PlotMenu menu, std::string_view fileName, DrawPass&& draw) {
  PlotSession session(ctx, menu, fileName);
  do {
    session.beginPass();
    draw(ctx.canvas);
    session.endPass();
  } while (session.askAgain());
  return session.outcome();
}

}  // namespace sylvanex
