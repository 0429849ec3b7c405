// A test harness that drives `standardize` the way the driver does: a data
// set, the engine settings, a console on scripted answers, a recording
// canvas, the log file, and the engine loop that retries with a constant.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/dataset.h"
#include "common/textfile.h"
#include "engine/stages.h"
#include "engine/standardize.h"
#include "plot/protocol.h"
#include "plot/recording_canvas.h"
#include "synth/synth.h"

namespace sylvanex::testing {

// Console input that answers every plot options menu with RETURN (continue)
// and every other question with the next scripted answer. End of the script
// is end of input.
class ScriptedInput : public std::streambuf {
 public:
  ScriptedInput(const std::string& output, std::deque<std::string> answers)
      : output_(output), answers_(std::move(answers)) {}
  void add(const std::string& answer) { answers_.push_back(answer); }
  std::size_t left() const { return answers_.size(); }

 protected:
  int_type underflow() override;

 private:
  const std::string& output_;
  std::deque<std::string> answers_;
  std::string line_;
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
RunSettings driverSettings(int fitopt, int nser);

class EngineHarness {
 public:
  explicit EngineHarness(const std::string& name);

  TempDir dir;
  DataSet data;
  RunSettings settings;
  bool regionalRedo = false;  // the run follows a request for a different regional detrending
  EngineState state;
  EngineResults results;
  EngineOutcome outcome = EngineOutcome::kFinished;  // of the last run or call
  RecordingCanvas canvas;
  CollectedOutput output;
  std::unique_ptr<ScriptedInput> input;
  std::unique_ptr<std::istream> in;
  std::unique_ptr<std::ostream> out;
  std::unique_ptr<Console> con;
  std::unique_ptr<PlotContext> plots;
  OutputFile log;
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
  void run(std::initializer_list<std::string> answers);
  void run(const std::vector<std::string>& answers);
  // One attempt only (no loop), with the state of the attempts before it.
  void call(const std::vector<std::string>& answers, int attempt = 0);
  // The stages of an attempt without constant up to the end of the
  // iterations (no RBAR stage, no first-pass files), however the
  // iterations end: what the iterations hand on.
  IterationResult iterations(const std::vector<std::string>& answers);
  // The first pass of an attempt alone (individual mode, no files, no
  // questions), with the state of the attempts before it.
  FirstPass firstPassOf(int attempt);

  std::string logText();
  std::string consoleText() const { return output.text; }
  std::string path(const std::string& suffix) const;
  // Titles (texts of plmtex "b" at -35.5, and pllab top labels) of every
  // drawing pass that reached plinit, in order.
  std::vector<std::string> graphTitles() const;
  // The plline points of the first pass whose title is `title`.
  std::vector<std::vector<float>> graphLines(const std::string& title) const;
  // The fitted regional curve (by age) of the last slot of the regional-curve
  // history, and its first age with a value (omin + 1).
  std::vector<float> lastRegionalFit() const;
  int firstRegionalAge() const;

 private:
  void script(const std::vector<std::string>& answers);  // a console on these answers
  const Matrix<float>& prepare(const Attempt& attempt);  // into measurements_
  EngineIo io();
  std::string name_;
  Matrix<float> measurements_;
};

// Trees with a strong 150-year cycle, shorter than two cycles, so that a
// curve fitted to each tree takes much of the cycle with it.
synth::Settings cycleTrees(std::uint32_t seed);

std::vector<std::string> blanks(int n);
int count(const std::string& text, const std::string& what);

// Pearson correlation of two equally long series.
double correlation(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace sylvanex::testing
