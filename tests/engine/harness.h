// A test harness that drives `standardize` the way a run from settings does:
// a data set, the settings (built from the documented defaults), decisions
// answered from those settings unless a test scripts an answer, a recording
// canvas for the graphs, the log file, and the engine loop that retries with
// a constant.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/dataset.h"
#include "common/textfile.h"
#include "engine/alignment.h"
#include "engine/decisions.h"
#include "engine/finish.h"
#include "engine/firstpass.h"
#include "engine/helpers.h"
#include "engine/input.h"
#include "engine/iterate.h"
#include "engine/run.h"
#include "engine/stabilize.h"
#include "engine/standardize.h"
#include "engine/state.h"
#include "engine/workspace.h"
#include "plot/protocol.h"
#include "plot/recording_canvas.h"
#include "synth/synth.h"

namespace sylvanex::testing {

// Console input that answers every read with RETURN: the graph menus
// continue, a pause goes on.
class ReturnsOnly : public std::streambuf {
 protected:
  int_type underflow() override;

 private:
  char line_ = '\n';
};

// Console output collected into a string.
class CollectedOutput : public std::streambuf {
 public:
  std::string text;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
};

// A fresh temporary folder, removed at the end.
struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const std::string& name);
  ~TempDir();
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// Generated trees as a data set named `fileName` (its stem names the files).
void loadTrees(DataSet& data, const std::vector<synth::Tree>& trees, const std::string& fileName);
// The same as the run's entry takes it, made by the one factory from what a
// reader would return (the title line "Synthetic trees").
DataSetInput inputOfTrees(const std::vector<synth::Tree>& trees, const std::string& fileName);
// A run of the one entry from settings alone (SettingsDecisions), its
// console lines into `messages` when given.
DataSetRun runFromSettings(const DataSetInput& input, const RunSettings& settings,
                           OutputSink& files, RunContext context = {},
                           std::vector<std::string>* messages = nullptr);
// A Tucson ring-width file read with the project's reader; false when absent.
bool loadTucson(DataSet& data, const std::string& path, const std::string& fileName);
// Hand-made trees: `count` trees named prefix + 0, 1, ..., tree i starting in
// firstYear(i) with `rings` rings, ring k (from 0) of width(i, k) millimetres.
std::vector<synth::Tree> treesOf(const std::string& prefix, int count, int rings,
                                 const std::function<int(int)>& firstYear,
                                 const std::function<double(int, int)>& width);
// `count` trees of `rings` rings of width 0, starting a year apart from 1900.
std::vector<synth::Tree> treesThatDidNotGrow(int count, int rings);
// Pith offsets of generated trees.
std::vector<int> pithOf(const std::vector<synth::Tree>& trees);

std::string readFile(const std::string& path);
std::vector<std::string> readLines(const std::string& path);

// The values of one series in a "mw" diagnostic file (measurement layout,
// thousandths, -9999 end marker), by block number (0-based, after the title).
struct MwBlock {
  std::string id;
  int first = 0;
  std::vector<int> values;  // thousandths as written
};
std::vector<MwBlock> readMwFile(const std::string& path);

// The documented defaults with the given fit option, for ratio indices of
// the measurements as they are (no power transformation).
RunSettings driverSettings(int fitopt);

// The decisions of the engine tests: answered from the settings, as in a run
// from settings alone, unless a test has scripted the answer (the scripted
// answers are used first, in order); every question asked is recorded. The
// engine's console lines and pauses go to `con` (a pause does not wait), and
// its graphs are drawn through `plots` with every menu continued.
class TestDecisions : public Decisions {
 public:
  TestDecisions(const RunSettings& settings, Console& con, PlotContext& plots)
      : settings_(settings), con_(con), plots_(plots) {}

  std::deque<RegionalChoice> regional;
  std::deque<StabilizationAnswer> stabilization;
  std::optional<bool> detrendFinal;
  std::deque<int> wavelengths;
  std::deque<bool> finalAccepted;

  // The questions asked, in order: "regional start", "stabilization
  // standard", "stabilization signal free", "final detrending", "final
  // wavelength", "final accepted".
  std::vector<std::string> asked;
  int timesAsked(std::string_view question) const;

  void put(std::string_view line = {}) override;
  void pause(std::string_view text) override;
  GraphReply show(const Graph& graph) override;
  RegionalChoice regionalStart(const RegionalStartShown& shown) override;
  StabilizationAnswer acceptStabilization(StabilizationStage stage) override;
  bool detrendFinalChronology() override;
  int finalDetrendingWavelength() override;
  bool acceptFinalDetrending() override;

 private:
  SettingsDecisions fromSettings() const { return SettingsDecisions(settings_.answers); }
  const RunSettings& settings_;
  Console& con_;
  PlotContext& plots_;
};

class EngineHarness {
 public:
  explicit EngineHarness(const std::string& name);

  TempDir dir;
  DataSet data;
  RunSettings settings;
  EngineState state;
  EngineResults results;
  EngineOutcome outcome = EngineOutcome::kFinished;  // of the last run or call
  RecordingCanvas canvas;
  CollectedOutput output;  // the engine's console lines, pauses and graph menus
  ReturnsOnly input;
  std::istream in{&input};
  std::ostream out{&output};
  Console con{in, out};
  PlotContext plots{canvas, con, "null"};
  TestDecisions decisions{settings, con, plots};
  OutputFile log;
  BorrowedText logText_{log};
  FileSink files;             // the diagnostic files, in the folder
  int calls = 0;              // attempts made by the last run
  std::vector<int> attempts;  // the number of each attempt made

  // Sets the data set from generated trees (file "<name>.rwl" in the folder).
  void useTrees(const std::vector<synth::Tree>& trees);
  // Twelve generated trees of `years` rings that all start in 1700 (no
  // leading years: the test span is every year), with the driver's settings
  // for `fitopt`; with option 2 they converge on the first call.
  void useEvenTrees(int years, int fitopt = 2);
  // The engine loop of a data set, as the driver runs it (the measurements of
  // every attempt: the values as read plus the attempt's constant).
  void run();
  // One attempt only (no loop), with the state of the attempts before it.
  void call(int attempt = 0);
  // The stages of an attempt without constant up to the end of the
  // iterations (no RBAR stage, no first-pass files), however the
  // iterations end: what the iterations hand on.
  IterationResult iterations();
  // The first pass of an attempt alone (individual mode, no files, no
  // questions), with the state of the attempts before it.
  FirstPass firstPassOf(int attempt);

  std::string logText();
  // The curve fit option in use after the last run or call (the model the
  // engine keeps between attempts; the settings stay as given).
  int modelInUse() { return state.impl().model.fitopt; }
  std::string consoleText() const { return output.text; }
  std::string path(const std::string& suffix) const;
  // The page title (its first text) of every drawing pass that reached
  // plinit, in order.
  std::vector<std::string> graphTitles() const;
  // The plline points of the curves (in the frames) of the first pass whose
  // title is `title`.
  std::vector<std::vector<float>> graphLines(const std::string& title) const;
  // The fitted regional curve (by age) of the last slot of the regional-curve
  // history, and its first age with a value (omin + 1).
  std::vector<float> lastRegionalFit() const;
  int firstRegionalAge() const;

 private:
  const Matrix<float>& prepare(const Attempt& attempt);  // into measurements_
  EngineIo io() { return EngineIo{decisions, logText_, files, {}}; }
  std::string name_;
  Matrix<float> measurements_;
};

// Trees with a strong 150-year cycle, shorter than two cycles, so that a
// curve fitted to each tree takes much of the cycle with it.
synth::Settings cycleTrees(std::uint32_t seed);

int count(const std::string& text, const std::string& what);

// Pearson correlation of two equally long series.
double correlation(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace sylvanex::testing
