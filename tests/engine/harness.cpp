/*
 * Builds the fixtures the engine tests share: temporary directories, data sets made from synthetic
 * trees or Tucson files, scripted decisions, and an EngineHarness that drives the standardization.
 * The harness runs it whole with retries (run), as one engine call (call), or stage by stage
 * (iterations, firstPassOf). prepare fills the one measurement matrix that every path hands to the
 * engine. TestDecisions answers each question from its scripted queue first and from the settings
 * once that queue is empty, and it records every question asked. The graph helpers read back, by
 * page title, what the recorded canvas drew.
 */
#include "engine/harness.h"

#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>

#include "common/fixedfmt.h"
#include "common/limits.h"
#include "input/tucson.h"
#include "plot/graphs.h"

namespace sylvanex::testing {

namespace fs = std::filesystem;

// Each refill hands out the one stored character again and never reports end of file, so a reader
// can take any number of answers from it.
ReturnsOnly::int_type ReturnsOnly::underflow() {
  setg(&line_, &line_, &line_ + 1);
  return traits_type::to_int_type(line_);
}

// Returning c rather than eof tells the stream that the write succeeded.
CollectedOutput::int_type CollectedOutput::overflow(int_type c) {
  if (c != traits_type::eof()) text.push_back(static_cast<char>(c));
  return c;
}

// Bulk writes take this path and must also be kept, or text written in blocks would be lost.
std::streamsize CollectedOutput::xsputn(const char* s, std::streamsize n) {
  text.append(s, static_cast<std::size_t>(n));
  return n;
}

// The generator is static and seeded once per process, so each TempDir draws a fresh number and
// names repeated in a loop normally get separate directories.
TempDir::TempDir(const std::string& name) {
  static std::mt19937 random(std::random_device{}());
  path = fs::temp_directory_path() / ("sylvanex_engine_" + name + "_" + std::to_string(random()));
  fs::create_directories(path);
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// Titles are padded to 100 characters, as loadTucson pads the titles it reads.
void loadTrees(DataSet& data, const std::vector<synth::Tree>& trees, const std::string& fileName) {
  std::vector<SeriesRecord> records;
  for (const synth::Tree& t : trees) records.push_back({t.id, t.firstYear, t.widths});
  data.load(records, fileName);
  data.dfile = fileName;
  data.title = {fmtText("Synthetic trees", 100), fmtText("", 100), fmtText("", 100)};
}

// Same trees as loadTrees, but built as input for the run's own entry, with a title marked as
// present.
DataSetInput inputOfTrees(const std::vector<synth::Tree>& trees, const std::string& fileName) {
  LoadResult read;
  for (const synth::Tree& t : trees) read.series.push_back({t.id, t.firstYear, t.widths});
  read.hasTitle = true;
  read.title = {fmtText("Synthetic trees", 100), fmtText("", 100), fmtText("", 100)};
  return dataSetInput(std::move(read), {}, fileName);
}

// The settings' own answers play every decision, and messages, when given, passes on to those
// decisions.
DataSetRun runFromSettings(const DataSetInput& input, const RunSettings& settings,
                           OutputSink& files, RunContext context,
                           std::vector<std::string>* messages) {
  SettingsDecisions decisions(settings.answers, messages);
  return runDataSet(input, settings, decisions, files, context);
}

// Fails only when the file cannot be opened; the reader talks to a console with no input and
// discarded output, so nothing reaches the test's console.
bool loadTucson(DataSet& data, const std::string& path, const std::string& fileName) {
  std::ifstream in(path);
  if (!in) return false;
  std::istringstream none;
  std::ostringstream ignored;
  Console quiet(none, ignored);
  TucsonFile file = trrwRead(quiet, in, path, TucsonKind::kRingWidths);
  std::vector<SeriesRecord> records;
  for (const TucsonSeries& s : file.series) records.push_back({s.id, s.first, s.values});
  data.load(records, fileName);
  data.dfile = fileName;
  data.title = file.title;
  for (std::string& t : data.title) t = fmtText(t, 100);
  return true;
}

// Twelve series of equal length, all starting in 1700, with a fixed seed, so equal arguments give
// equal data. The settings are replaced afterwards, so tests must change settings only after this
// call.
void EngineHarness::useEvenTrees(int years, int fitopt) {
  useTrees(synth::generate({.series = 12,
                            .firstYear = 1700,
                            .spread = 0,
                            .minLength = years,
                            .maxLength = years,
                            .seed = 9}));
  settings = driverSettings(fitopt);
}

// width gets the tree's index and the ring's index from 0, and firstYear gets the tree's index.
std::vector<synth::Tree> treesOf(const std::string& prefix, int count, int rings,
                                 const std::function<int(int)>& firstYear,
                                 const std::function<double(int, int)>& width) {
  std::vector<synth::Tree> trees;
  for (int i = 0; i < count; ++i) {
    synth::Tree t;
    t.id = prefix + std::to_string(i);
    t.firstYear = firstYear(i);
    for (int k = 0; k < rings; ++k) t.widths.push_back(static_cast<float>(width(i, k)));
    trees.push_back(t);
  }
  return trees;
}

std::vector<synth::Tree> treesThatDidNotGrow(int count, int rings) {
  return treesOf(
      "Z", count, rings, [](int i) { return 1900 + i; }, [](int, int) { return 0.0; });
}

std::vector<int> pithOf(const std::vector<synth::Tree>& trees) {
  std::vector<int> pith;
  for (const synth::Tree& t : trees) pith.push_back(t.pithOffset);
  return pith;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each block opens on the line after the previous block closed: columns 0-7 hold the id, 8-11 the
// first year, and from column 12 there are up to ten six-wide values before column 72. A blank
// field ends the line. -9999 closes the block, drops the rest of that line and makes the next line
// open a new block.
std::vector<MwBlock> readMwFile(const std::string& path) {
  std::vector<std::string> lines = readLines(path);
  std::vector<MwBlock> blocks;
  bool open = false;
  for (std::size_t k = 1; k < lines.size(); ++k) {  // line 0 is the title
    const std::string& line = lines[k];
    if (!open) {
      blocks.emplace_back();
      blocks.back().id = line.substr(0, 8);
      blocks.back().first = std::stoi(line.substr(8, 4));
      open = true;
    }
    for (std::size_t c = 12; c + 6 <= line.size() && c < 72; c += 6) {
      const std::string field = line.substr(c, 6);
      if (field.find_first_not_of(' ') == std::string::npos) break;
      const int v = std::stoi(field);
      if (v == -9999) {
        open = false;
        break;
      }
      blocks.back().values.push_back(v);
    }
  }
  return blocks;
}

// Regional detrending is switched on only for the regional code, and only then is the stiffness
// set.
RunSettings driverSettings(int fitopt) {
  RunSettings s;  // the documented defaults, but ratio indices unless a test says otherwise
  s.residuals = false;
  s.powerTransform = false;
  s.fitopt = fitopt;
  s.rcs = fitopt == kFitRegional;
  if (s.rcs) s.adsstart = 10;  // the default of the regional stiffness question
  return s;
}

int TestDecisions::timesAsked(std::string_view question) const {
  int n = 0;
  for (const std::string& q : asked) n += q == question ? 1 : 0;
  return n;
}

void TestDecisions::put(std::string_view line) {
  con_.put(line);
}

void TestDecisions::pause(std::string_view text) {
  con_.write(text);
  con_.put();
}

GraphReply TestDecisions::show(const Graph& graph) {
  return showGraph(plots_, graph);
}

// Every call is recorded, even one that falls back to the settings once the script has run out.
RegionalChoice TestDecisions::regionalStart(const RegionalStartShown& shown) {
  asked.emplace_back("regional start");
  if (regional.empty()) return fromSettings().regionalStart(shown);
  const RegionalChoice choice = regional.front();
  regional.pop_front();
  return choice;
}

StabilizationAnswer TestDecisions::acceptStabilization(StabilizationStage stage) {
  asked.emplace_back(stage == StabilizationStage::kStandard ? "stabilization standard"
                                                            : "stabilization signal free");
  if (stabilization.empty()) return fromSettings().acceptStabilization(stage);
  const StabilizationAnswer answer = stabilization.front();
  stabilization.pop_front();
  return answer;
}

bool TestDecisions::detrendFinalChronology() {
  asked.emplace_back("final detrending");
  // An unset detrendFinal leaves the answer to the settings.
  return detrendFinal ? *detrendFinal : fromSettings().detrendFinalChronology();
}

int TestDecisions::finalDetrendingWavelength() {
  asked.emplace_back("final wavelength");
  if (wavelengths.empty()) return fromSettings().finalDetrendingWavelength();
  const int w = wavelengths.front();
  wavelengths.pop_front();
  return w;
}

bool TestDecisions::acceptFinalDetrending() {
  asked.emplace_back("final accepted");
  if (finalAccepted.empty()) return fromSettings().acceptFinalDetrending();
  const bool accepted = finalAccepted.front();
  finalAccepted.pop_front();
  return accepted;
}

// The log lives in the harness's own directory, so logText can read it back from there.
EngineHarness::EngineHarness(const std::string& name) : dir(name), name_(name) {
  log.open(dir.file("log.txt"), FileMode::kRecord);
}

void EngineHarness::useTrees(const std::vector<synth::Tree>& trees) {
  loadTrees(data, trees, dir.file(name_ + ".rwl"));
}

std::string EngineHarness::path(const std::string& suffix) const {
  return dir.file(name_ + suffix);
}

// The matrix is reset to kMissing on every call. Column i takes rw0 rows 0 to length(i)-1 plus the
// attempt's constant. The returned reference is the same object each time, so the next prepare
// overwrites what the previous caller got.
const Matrix<float>& EngineHarness::prepare(const Attempt& attempt) {
  measurements_.assign(data.nyr(), data.nser, kMissing);
  for (int i = 0; i < data.nser; ++i)
    for (int t = 0; t < data.length(i); ++t)
      measurements_(t, i) = data.rw0(t, i) + attempt.constant();
  return measurements_;
}

// One engine call without retries. state and results carry over, so calling 1 then 0 replays a
// retried run step by step.
void EngineHarness::call(int attempt) {
  const Attempt a{attempt};
  const Matrix<float>& values = prepare(a);
  attempts.push_back(attempt);
  ++calls;
  EngineIo engineIo = io();
  outcome = standardize(engineIo, data, Measurements{values, a}, settings, state, results);
}

// Runs the stages in the engine's order: alignment, the initial regional curve when regional
// detrending is on, then the first pass without files, then the iterations. The entry option still
// names the diagnostic files and sets the iteration rules, even after the regional curve has
// replaced option.
IterationResult EngineHarness::iterations() {
  const Measurements m{prepare(Attempt{0}), Attempt{0}};
  EngineState::Impl& st = state.impl();
  st.first.fitopt = settings.fitopt;
  st.model = {settings.fitopt, settings.stabopt};
  const int fitoptAtEntry = settings.fitopt;
  const AttemptRules rules = attemptRules(m.attempt, st.first);
  DiagnosticFiles diagnostics(files, {data.stem, !settings.residuals, settings.powerTransform,
                                      fitoptAtEntry == kFitRawAverage});
  const Checkpoint none;
  EngineTools tools{st.work, diagnostics, decisions, logText_, none};
  const Alignment a = alignment(data, m, settings, rules, tools);
  std::optional<RegionalStart> regional;
  int option = fitoptAtEntry;
  if (settings.rcs) {
    regional = initialRegionalCurve(a, m, regionalFitOf(settings, option), tools);
    if (!regional) throw std::logic_error("the script asked for a different regional detrending");
    option = regional->curve.model.option;
  }
  FirstPassRules firstRules = firstPassRules(settings, option, rules);
  firstRules.writeFiles = false;
  const FirstPass first =
      firstPass(a, m, regional ? &*regional : nullptr, firstRules, st.first, tools);
  IterationResult result = iterate(
      a, m, first, iterationRules(settings, fitoptAtEntry, rules, st.first), regional, tools);
  st.model.fitopt = result.model;
  log.check();
  return result;
}

FirstPass EngineHarness::firstPassOf(int attempt) {
  const Measurements m{prepare(Attempt{attempt}), Attempt{attempt}};
  EngineState::Impl& st = state.impl();
  // Only attempt 0 records the option; later attempts keep the one the state already holds.
  if (attempt == 0) st.first.fitopt = settings.fitopt;
  const AttemptRules rules = attemptRules(m.attempt, st.first);
  DiagnosticFiles diagnostics(files, {data.stem, !settings.residuals, settings.powerTransform,
                                      settings.fitopt == kFitRawAverage});
  const Checkpoint none;
  EngineTools tools{st.work, diagnostics, decisions, logText_, none};
  const Alignment a = alignment(data, m, settings, rules, tools);
  FirstPassRules firstRules = firstPassRules(settings, settings.fitopt, rules);
  firstRules.writeFiles = false;
  return firstPass(a, m, nullptr, firstRules, st.first, tools);
}

// The counters are reset here, and the lambda counts each attempt that standardizeWithRetries asks
// for, so calls and attempts describe this run alone.
void EngineHarness::run() {
  calls = 0;
  attempts.clear();
  EngineIo engineIo = io();
  outcome = standardizeWithRetries(
      engineIo, data, settings,
      [this](const Attempt& attempt) -> const Matrix<float>& {
        attempts.push_back(attempt.number);
        ++calls;
        return prepare(attempt);
      },
      state, results);
  log.check();
}

std::vector<float> EngineHarness::lastRegionalFit() const {
  // rchist holds two columns per slot, and the fit is the second column of the last slot: with 3
  // slots it is column 5.
  const auto col = results.rchist.column(2 * (results.rchistSlots - 1) + 1);
  return std::vector<float>(col.begin(), col.end());
}

// Ages count from 1: when fit[0] to fit[4] are missing, the first regional age is 6.
int EngineHarness::firstRegionalAge() const {
  const std::vector<float> fit = lastRegionalFit();
  int a = 0;
  while (a < static_cast<int>(fit.size()) && fit[static_cast<std::size_t>(a)] == kMissing) ++a;
  return a + 1;
}

std::string EngineHarness::logText() {
  log.check();
  return readFile(dir.file("log.txt"));
}

std::vector<std::string> EngineHarness::graphTitles() const {
  std::vector<std::string> titles;
  for (const RecordedPass& pass : canvas.passes()) {
    // The page's title is the second text of its first plmtex call; a page without any gets an
    // empty title.
    const auto texts = pass.find("plmtex");  // the page's title first
    titles.push_back(texts.empty() ? std::string() : texts.front()->texts.at(1));
  }
  return titles;
}

std::vector<std::vector<float>> EngineHarness::graphLines(const std::string& title) const {
  const std::vector<std::string> titles = graphTitles();
  for (std::size_t p = 0; p < titles.size(); ++p) {
    if (titles[p] != title) continue;
    // The curves, drawn in the frames (after the first one): the legend's
    // samples come before it.
    std::vector<std::vector<float>> lines;
    bool framed = false;
    for (const CanvasCall& c : canvas.passes()[p].calls) {
      // A frame begins at the first plbox whose first option text has 'b', so the legend's sample
      // lines drawn before it are skipped. Only the first page with the title is read, and an
      // unknown title gives an empty list.
      if (c.op == "plbox" && c.texts.at(0).find('b') != std::string::npos) framed = true;
      if (c.op == "plline" && framed) lines.push_back(c.y);
    }
    return lines;
  }
  return {};
}

synth::Settings cycleTrees(std::uint32_t seed) {
  synth::Settings s;
  s.series = 40;
  s.firstYear = 1500;
  s.spread = 250;
  s.minLength = 100;
  s.maxLength = 200;
  s.signalPeriod = 150;
  s.signalAmplitude = 0.3;
  s.treeNoise = 0.2;
  s.commonNoise = 0.15;
  s.seed = seed;
  return s;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search goes on from p + 1, so matches may overlap: "aa" occurs twice in "aaa".
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n = a.size();
  double ma = 0, mb = 0;
  for (std::size_t k = 0; k < n; ++k) {
    ma += a[k];
    mb += b[k];
  }
  ma /= static_cast<double>(n);
  mb /= static_cast<double>(n);
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t k = 0; k < n; ++k) {
    sab += (a[k] - ma) * (b[k] - mb);
    saa += (a[k] - ma) * (a[k] - ma);
    sbb += (b[k] - mb) * (b[k] - mb);
  }
  // Pearson correlation: the cross sum of the deviations divided by the square root of the product
  // of the two sums of squares.
  return sab / std::sqrt(saa * sbb);
}

}  // namespace sylvanex::testing
