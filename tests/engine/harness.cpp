#include "engine/harness.h"

#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>

#include "common/fixedfmt.h"
#include "common/limits.h"
#include "input/tucson.h"

namespace sylvanex::testing {

namespace fs = std::filesystem;

ScriptedInput::int_type ScriptedInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  constexpr std::string_view kPlotMenu = "enter option number > ";
  if (output_.size() >= kPlotMenu.size() &&
      output_.compare(output_.size() - kPlotMenu.size(), kPlotMenu.size(), kPlotMenu) == 0) {
    line_ = "\n";
  } else if (!answers_.empty()) {
    line_ = answers_.front() + "\n";
    answers_.pop_front();
  } else {
    return traits_type::eof();
  }
  setg(line_.data(), line_.data(), line_.data() + line_.size());
  return traits_type::to_int_type(*gptr());
}

CollectedOutput::int_type CollectedOutput::overflow(int_type c) {
  if (c != traits_type::eof()) text.push_back(static_cast<char>(c));
  return c;
}

std::streamsize CollectedOutput::xsputn(const char* s, std::streamsize n) {
  text.append(s, static_cast<std::size_t>(n));
  return n;
}

TempDir::TempDir(const std::string& name) {
  static std::mt19937 random(std::random_device{}());
  path = fs::temp_directory_path() / ("sylvanex_engine_" + name + "_" + std::to_string(random()));
  fs::create_directories(path);
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path, ec);
}

void loadTrees(DataSet& data, const std::vector<synth::Tree>& trees, const std::string& fileName) {
  std::vector<SeriesRecord> records;
  for (const synth::Tree& t : trees) records.push_back({t.id, t.firstYear, t.widths});
  data.load(records, fileName);
  data.dfile = fileName;
  data.title = {fmtText("Synthetic trees", 100), fmtText("", 100), fmtText("", 100)};
}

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

void EngineHarness::useEvenTrees(int years, int fitopt) {
  useTrees(synth::generate({.series = 12,
                            .firstYear = 1700,
                            .spread = 0,
                            .minLength = years,
                            .maxLength = years,
                            .seed = 9}));
  settings = driverSettings(fitopt, data.nser);
}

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

EngineSettings driverSettings(int fitopt, int nser) {
  EngineSettings s;
  s.fitopt = fitopt;
  s.rparam = 7.0f;
  s.iparam = 0;
  s.meanopt = 2;
  s.convtol = 0.0001f;
  s.rbarwin = 51;
  s.stabopt = 1;
  s.rcs = fitopt == kFitRegional;
  s.adsstart = fitopt == -2 ? 10 : 50;
  s.noincr = 0;
  s.pith.assign(static_cast<std::size_t>(nser), 0);
  s.pithok = false;
  return s;
}

EngineHarness::EngineHarness(const std::string& name) : dir(name), name_(name) {
  log.open(dir.file("log.txt"), FileMode::kRecord);
}

void EngineHarness::useTrees(const std::vector<synth::Tree>& trees) {
  loadTrees(data, trees, dir.file(name_ + ".rwl"));
}

std::string EngineHarness::path(const std::string& suffix) const {
  return dir.file(name_ + suffix);
}

const Matrix<float>& EngineHarness::prepare(const Attempt& attempt) {
  measurements_.assign(data.nyr(), data.nser, kMissing);
  for (int i = 0; i < data.nser; ++i)
    for (int t = 0; t < data.length(i); ++t)
      measurements_(t, i) = data.rw0(t, i) + attempt.constant();
  return measurements_;
}

void EngineHarness::script(const std::vector<std::string>& answers) {
  input = std::make_unique<ScriptedInput>(output.text,
                                          std::deque<std::string>(answers.begin(), answers.end()));
  in = std::make_unique<std::istream>(input.get());
  out = std::make_unique<std::ostream>(&output);
  con = std::make_unique<Console>(*in, *out);
  plots = std::make_unique<PlotContext>(PlotContext{canvas, *con, "null"});
}

EngineIo EngineHarness::io() {
  return EngineIo{*con, log, *plots};
}

void EngineHarness::call(const std::vector<std::string>& answers, int attempt) {
  script(answers);
  const Attempt a{attempt};
  const Matrix<float>& values = prepare(a);
  attempts.push_back(attempt);
  ++calls;
  EngineIo engineIo = io();
  outcome = standardize(engineIo, data, Measurements{values, a}, settings, state, results);
}

IterationResult EngineHarness::iterations(const std::vector<std::string>& answers) {
  script(answers);
  const Measurements m{prepare(Attempt{0}), Attempt{0}};
  EngineIo engineIo = io();
  EngineState::Impl& st = state.impl();
  st.first.fitopt = settings.fitopt;
  const int fitoptAtEntry = settings.fitopt;
  const Alignment a = alignment(data, m, settings, st.work, engineIo);
  std::optional<RegionalStart> regional;
  if (settings.rcs) {
    regional = initialRegionalCurve(a, m, settings, engineIo);
    if (!regional) throw std::logic_error("the script asked for a different regional detrending");
  }
  const FirstPass first = firstPass(a, m, regional ? &*regional : nullptr, settings, st.first,
                                    nullptr, st.work, engineIo);
  IterationResult result =
      iterate(a, first, m, regional, settings, fitoptAtEntry, st.first, st.work, engineIo);
  log.check();
  return result;
}

FirstPass EngineHarness::firstPassOf(int attempt) {
  script({});
  const Measurements m{prepare(Attempt{attempt}), Attempt{attempt}};
  EngineIo engineIo = io();
  EngineState::Impl& st = state.impl();
  if (attempt == 0) st.first.fitopt = settings.fitopt;
  const Alignment a = alignment(data, m, settings, st.work, engineIo);
  return firstPass(a, m, nullptr, settings, st.first, nullptr, st.work, engineIo);
}

void EngineHarness::run(std::initializer_list<std::string> answers) {
  run(std::vector<std::string>(answers));
}

void EngineHarness::run(const std::vector<std::string>& answers) {
  calls = 0;
  attempts.clear();
  script(answers);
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
  const auto col = results.rchist.column(2 * (results.rchistSlots - 1) + 1);
  return std::vector<float>(col.begin(), col.end());
}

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
    std::string title;
    for (const CanvasCall& c : pass.calls) {
      if (c.op == "plmtex" && c.texts.at(0) == "b" && c.numbers.at(0) == -35.5)
        title = c.texts.at(1);
      if (c.op == "pllab" && title.empty() && !c.texts.at(2).empty()) title = c.texts.at(2);
    }
    titles.push_back(title);
  }
  return titles;
}

std::vector<std::vector<float>> EngineHarness::graphLines(const std::string& title) const {
  const std::vector<std::string> titles = graphTitles();
  for (std::size_t p = 0; p < titles.size(); ++p) {
    if (titles[p] != title) continue;
    std::vector<std::vector<float>> lines;
    for (const CanvasCall& c : canvas.passes()[p].calls)
      if (c.op == "plline") lines.push_back(c.y);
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

std::vector<std::string> blanks(int n) {
  return std::vector<std::string>(static_cast<std::size_t>(n), "");
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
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
  return sab / std::sqrt(saa * sbb);
}

}  // namespace sylvanex::testing
