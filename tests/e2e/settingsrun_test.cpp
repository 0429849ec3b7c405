// A data set run from settings alone (runDataSet, as a program or the R
// package calls it) writes byte for byte the files the dialogue writes with
// the same choices: the log, the diagnostic files, the tables, the spectra
// and the run-wide chronology files. Only the answer file, which records the
// dialogue's answers, has no counterpart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/dataset.h"
#include "e2e/harness.h"
#include "engine/run.h"
#include "engine/sink.h"
#include "input/loaddat.h"

namespace sylvanex::e2e {
namespace {

namespace fs = std::filesystem;

// A data file read as the dialogue reads it (the format menu answered with
// RETURN: Tucson ring widths), named by its file name as in the list file.
DataSet readAsTheDialogueDoes(const Scratch& dir, const std::string& dfile) {
  std::ifstream file(dir / dfile, std::ios::binary);
  std::istringstream menu("\n");
  std::ostringstream shown;
  Console con(menu, shown);
  LoadResult read = loaddat(con, file, dfile);
  DataSet data;
  data.load(std::move(read.series), dfile);
  data.dfile = dfile;
  if (read.hasTitle) data.title = read.title;
  return data;
}

// The files a run wrote in `dir`, leaving out those it was given and the
// summary figures (stem + "_summary.pdf" and ".png"): the program draws
// those from the results after the engine, and a run from settings draws no
// graph.
std::set<std::string> written(const Scratch& dir, const std::set<std::string>& given) {
  std::set<std::string> names;
  for (const std::string& name : outputFiles(dir))
    if (!given.contains(name) && name.find("_summary.") == std::string::npos) names.insert(name);
  return names;
}

struct Choice {
  const char* name;
  // The data files (copied from the shared data, or the bundled example).
  std::vector<std::string> dataFiles;
  bool example;
  // The dialogue's answers, by question (the others RETURN) ...
  std::vector<std::pair<std::string, std::string>> answers;
  // ... and the same choices as settings.
  RunSettings settings;
};

RunSettings regionalSettings() {
  RunSettings s;
  s.fitopt = kFitRegional;
  s.rcs = true;
  s.adsstart = 10;  // the default of the regional stiffness question
  return s;
}

// Runs the dialogue and the settings on the same data and compares every
// file the two wrote.
void expectTheSameFiles(const Choice& c) {
  SCOPED_TRACE(c.name);
  Scratch dialogue, settings;
  std::set<std::string> given = {"run.lst"};
  std::string list;
  for (const Scratch* dir : {&dialogue, &settings}) {
    if (c.example) {
      dir->synth("--example .");
    } else {
      for (const std::string& f : c.dataFiles)
        fs::copy_file(fs::path(SYLVANEX_SHARED_DATA) / f, dir->path() / f);
    }
  }
  for (const std::string& f : outputFiles(dialogue)) given.insert(f);
  for (const std::string& f : c.dataFiles) list += f + "\n";
  dialogue.write("run.lst", list);

  Conversation talk;
  talk.on("Signal Free list file name", "run.lst");
  for (const auto& [question, answer] : c.answers) talk.on(question, answer);
  const RunResult result = talk.run(dialogue, 600);
  ASSERT_EQ(result.status, 0) << result.console.substr(0, 4000);
  given.insert("run_answers.txt");
  given.insert("run_runlog.txt");  // the run log has no counterpart either

  FileSink sink(settings.path().string());
  for (std::size_t k = 0; k < c.dataFiles.size(); ++k) {
    DataSetRunOptions options;
    options.number = static_cast<int>(k) + 1;
    std::vector<std::string> messages;
    options.messages = &messages;
    const DataSetRun run =
        runDataSet(readAsTheDialogueDoes(settings, c.dataFiles[k]), c.settings, sink, options);
    ASSERT_EQ(run.outcome, EngineOutcome::kFinished);
    // What the console would have shown, without a question.
    for (const std::string& line : messages) EXPECT_EQ(line.find("==>"), std::string::npos);
  }
  sink.closeCollections();

  const std::set<std::string> names = written(dialogue, given);
  EXPECT_EQ(written(settings, given), names);
  EXPECT_GT(names.size(), 10u);
  for (const std::string& name : names)
    EXPECT_TRUE(settings.exists(name) && settings.read(name) == dialogue.read(name)) << name;
}

TEST(SettingsRun, TheBundledExampleWithTheDefaults) {
  // Both data sets; the second is detrended "the same way" (the default).
  expectTheSameFiles({"defaults", {"pine.rwl", "larch.rwl"}, true, {}, RunSettings{}});
}

TEST(SettingsRun, TheBundledExampleWithRatiosNegativeExponentialsAndTheArithmeticMean) {
  RunSettings s;
  s.residuals = false;
  s.powerTransform = false;
  s.fitopt = kFitExpOrLine;
  s.meanopt = MeanMethod::kArithmetic;
  s.removeRadialGrowth = true;
  expectTheSameFiles({"ratios",
                      {"pine.rwl"},
                      true,
                      {{"Compute Indices by [R]atios", "R"},
                       {"Take out radial growth differences", "1"},
                       {"Opt <8> is default", "1"},
                       {"Robust is default", "1"}},
                      s});
}

TEST(SettingsRun, ARegionalCurveTruncatedAndTheFinalChronologyDetrended) {
  RunSettings s = regionalSettings();
  s.answers.truncation = 50;
  s.answers.finalDetrending = -50;
  expectTheSameFiles({"regional",
                      {"larch.rwl"},
                      true,
                      {{"Opt <8> is default", "-2"},
                       {"Truncate Regional Curve?", "T"},
                       {"in the estimation of the Regional model", "50"},
                       {"Final RCS chronology detrending?", "Y"},
                       {"Okay, enter spline detrending in years", "-50"}},
                      s});
}

TEST(SettingsRun, TheCa533CollectionWithTheDefaultsAndTheRegionalCurve) {
  if (!fs::exists(fs::path(SYLVANEX_SHARED_DATA) / "ca533.rwl")) GTEST_SKIP() << "no shared data";
  expectTheSameFiles({"ca533 defaults", {"ca533.rwl"}, false, {}, RunSettings{}});
  expectTheSameFiles(
      {"ca533 regional", {"ca533.rwl"}, false, {{"Opt <8> is default", "-2"}}, regionalSettings()});
}

}  // namespace
}  // namespace sylvanex::e2e
