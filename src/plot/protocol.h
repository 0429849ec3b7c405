// The protocol every graph follows: draw on the screen device, then the plot
// options menu on the console, which saves the graph (PostScript with "s",
// or PDF, PNG or SVG typed by name; the graph is drawn again into the file),
// draws it again on the screen, or goes on.
//
// One drawing pass: plsdev (unless a save has just selected the file's
// device), the window's title, colour 0 redefined white and colour 15 black
// on a white background, plinit, the routine's drawing, plend. PLplot
// forgets the device, the file name, the orientation and the colours at
// plend, so every pass sets them again.
//
// In a window (any screen device but "null") the graph waits at plend until
// RETURN is pressed in the window (or its right mouse button clicked); the
// console says so in one line before, and afterwards throws away whatever
// was typed into the terminal meanwhile, so it cannot answer the menu unseen.
// The window's title and the line before the menu name the graph and its
// data set.
//
// Saved files: a graph's file is named by its data set's stem, "_" and the
// graph's name (graphnames.h: "regional_curves", "standard_running_eps"),
// then the format's extension: "pine_power_spectra.ps". When a different
// graph of this run has already been saved under that name, it gets "_2",
// "_3", ... before the extension, the first not yet saved in the run, in
// every format alike. Saving the same graph again replaces its own file. A
// graph of several pages is one PostScript or PDF file; in PNG and SVG, which
// hold one page, each page is a file of its own ("_page1.png", "_page2.png").
// Every save prints the name of each file written.
//
// Without a display the screen device draws nothing; the first graph of the
// run says so, and how to get the graphs, once. The menus are asked all the
// same, so that answer files replay.
//
// Without windows (--graphs): GraphMode::kNone draws nothing and asks
// nothing; GraphMode::kFiles saves every graph in one format, named as a
// save from the menu would name it, without a window or a menu.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/console.h"
#include "plot/canvas.h"
#include "plot/graphfile.h"

namespace sylvanex {

// How a run shows its graphs (the command line's --graphs).
enum class GraphMode {
  kScreen,  // the screen device (a window, or "null" without a display) and the menu
  kNone,    // nothing drawn, nothing asked
  kFiles,   // every graph saved in one format, no window, no menu
};

// What the graph routines draw with, built once by the driver:
//   PlplotCanvas canvas;
//   PlotContext plots{canvas, con, chooseScreenDevice()};
struct PlotContext {
  Canvas& canvas;
  Console& con;
  std::string screenDevice;  // "xcairo" with a display, else "null" (plplot_canvas.h)
  // Base names (without extension) of the graphs saved so far in this run.
  std::set<std::string> savedFiles = {};
  GraphMode mode = GraphMode::kScreen;
  GraphFormat fileFormat = GraphFormat::kPostScript;  // of GraphMode::kFiles
  // The data set the graphs belong to: its name as listed ("pine.rwl"),
  // which every title begins with, and its stem ("pine", "../data/site"),
  // which every saved name begins with. Empty: neither.
  std::string dataSet = {};
  std::string fileStem = {};
  // What the measurements of the data set are, as the y axis names them
  // (measurementsLabel()).
  std::string measurements = "Ring width (mm)";
  // The run has been told that its graphs are not shown (no display).
  bool toldNoDisplay = false;
};

// The y label of measurements as the engine uses them: ring widths in
// millimetres, their power transformation (residual indices with the
// adaptive power transformation) or each series divided by its mean (radial
// growth differences taken out).
std::string measurementsLabel(bool powerTransformed, bool dividedByMean);

// Colour indices of map 0 as the protocol sets them up.
inline constexpr int kBlack = 15;
inline constexpr int kBlue = 9;
inline constexpr int kRed = 1;
inline constexpr int kWhite = 0;

// PLplot's device that draws nothing: the screen without a display.
inline constexpr std::string_view kNullDevice = "null";

// The console line shown before a graph waits in its window.
inline constexpr std::string_view kWindowHint =
    "Graph window: press RETURN in the window (or click it with the right button) to go on.";

// The console lines before the first graph of a run whose screen draws
// nothing: why (`display` is DISPLAY's value, null when it is not set), and
// how to get the graphs.
std::vector<std::string> noDisplayNote(const char* display);

// What a graph is called: `name` says what it shows (without its data set),
// `file` is its part of the saved file's name (graphnames.h), `pages` how many
// pages it draws.
struct GraphId {
  std::string name;
  std::string file;
  int pages = 1;
};

// The name of a graph named after its title (plot1, spaghetti, linguine2):
// the title in its 60-character field without blanks, and without every
// character a file name had better not hold (only letters, digits, "_", "-"
// and "." stay). "Robust Original & Signal Free Chronology, Iter =  12"
// gives "RobustOriginalSignalFreeChronologyIter12". Never cut.
std::string titleFileBase(std::string_view title);

// `text` with only the characters of a portable file name: letters, digits,
// "_", "-" and "." (every other character dropped).
std::string portableFileName(std::string_view text);

// The base name a graph of the routine's name `file` is saved under in the
// data set of `ctx`: the stem's folder as it is, then its last component
// made portable, "_", `file` ("../data/my site" and "fig1" give
// "../data/mysite_fig1"). Just `file` without a data set.
std::string graphFileBase(const PlotContext& ctx, std::string_view file);

// A graph's title on the page, in its window and before its menu: the data
// file's name without its folder, ": " and `title` ("pine.rwl: Regional
// Curves"); `title` alone without a data set.
std::string titled(const PlotContext& ctx, std::string_view title);

// The base name a new graph is saved under: `base` when no graph of the run
// has been saved under it (`saved`), else `base` + "_2", "_3", ..., the
// first one not in `saved`.
std::string unsavedFileName(const std::set<std::string>& saved, std::string_view base);

enum class PlotMenu {
  // No menu on the screen: drawn once and the run goes on (the three
  // Original and Final graphs, which never had a menu, so that answer files
  // of earlier runs keep their places). Saved like any other with --graphs.
  kNone,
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
  PlotSession(PlotContext& ctx, PlotMenu menu, GraphId id);

  // Opens a pass: plsdev when the screen is the target (with the window's
  // title in a window), the colours, plinit.
  void beginPass();
  // Closes a pass with plend (in a window: the hint before, the type-ahead
  // thrown away after; into a file: its name printed after); the next target
  // is the screen again.
  void endPass();
  // Shows the menu and reads the answer. True when the graph is to be drawn
  // again: a save (into the file; its device and name are already selected)
  // or "r" (on the screen). False on any other answer; an "n" at a
  // kWithNoMore menu makes outcome() kNoMorePlots. Without a menu
  // (GraphMode::kFiles, PlotMenu::kNone) false at once.
  bool askAgain();
  PlotOutcome outcome() const { return outcome_; }

 private:
  // Selects the file of this graph in `format` for the next pass; false
  // (and a message) when it cannot be written.
  bool selectFile(GraphFormat format);

  PlotContext& ctx_;
  PlotMenu menu_;
  GraphId id_;
  std::string base_;                  // the saved name without extension, once saved
  std::vector<std::string> savedAs_;  // the files of the pass being drawn into a file
  std::string device_;
  bool selectDevice_ = true;  // the screen flag
  PlotOutcome outcome_ = PlotOutcome::kContinue;
};

// Runs a graph: passes of `draw(canvas)` between beginPass and endPass until
// the menu answer ends it. `draw` starts with plssub and draws everything of
// one page. With GraphMode::kNone nothing is drawn.
template <class DrawPass>
PlotOutcome showPlot(PlotContext& ctx, PlotMenu menu, GraphId id, DrawPass&& draw) {
  if (ctx.mode == GraphMode::kNone) return PlotOutcome::kContinue;
  PlotSession session(ctx, menu, std::move(id));
  do {
    session.beginPass();
    draw(ctx.canvas);
    session.endPass();
  } while (session.askAgain());
  return session.outcome();
}

}  // namespace sylvanex
