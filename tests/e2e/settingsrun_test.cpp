// One road for a data set: the console's dialogue (the program, answered)
// and a program with settings (runDataSet with SettingsDecisions) run the
// same data through the same entry, and write byte for byte the same files:
// the log (its head, the reader's warnings, the age offsets read), the
// diagnostic files, the tables, the spectra and the run-wide chronology
// files. Only the answer file, which records the dialogue's answers, and the
// summary figures, which a program without graphs does not draw, have no
// counterpart. A data set the console refuses is refused in the same words
// by the settings road.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "e2e/harness.h"
#include "engine/input.h"
#include "engine/run.h"
#include "engine/sink.h"
#include "input/loaddat.h"
#include "input/pithy.h"
#include "input/readreport.h"

namespace sylvanex::e2e {
namespace {

namespace fs = std::filesystem;

// Runs code in `dir` (the files the program reads are named as the list
// file names them), then returns to the folder before.
class InFolder {
 public:
  explicit InFolder(const fs::path& dir) : before_(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(before_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path before_;
};

// A data file read as the dialogue reads it (the format menu answered with
// RETURN: Tucson ring widths), made into the entry's data set by the one
// factory, with the reader's warnings.
DataSetInput readAsTheDialogueDoes(const Scratch& dir, const std::string& dfile) {
  std::ifstream file(dir / dfile, std::ios::binary);
  std::istringstream menu("\n");
  std::ostringstream shown;
  Console con(menu, shown);
  ConsoleReport report(con);
  LoadResult read = loaddat(con, file, dfile, report);
  return dataSetInput(std::move(read), report.warnings(), dfile);
}

// The files a run wrote in `dir`, leaving out those it was given, the
// summary figures (stem + "_summary.pdf" and ".png": the program draws
// those from the run's values after the entry, and a run from settings
// draws no graph) and empty files (the program opens the run-wide files at
// its start, a sink when it writes a block).
std::set<std::string> written(const Scratch& dir, const std::set<std::string>& given) {
  std::set<std::string> names;
  for (const std::string& name : outputFiles(dir))
    if (!given.contains(name) && name.find("_summary.") == std::string::npos &&
        !dir.read(name).empty())
      names.insert(name);
  return names;
}

struct Choice {
  const char* name;
  // Prepares the data files in a folder (the bundled example, the shared
  // data or a file of the test's own).
  std::function<void(const Scratch&)> prepare;
  std::vector<std::string> dataFiles;
  // The dialogue's answers, by question (the others RETURN) ...
  std::vector<std::pair<std::string, std::string>> answers;
  // ... and the same choices as settings.
  RunSettings settings;
  // A pith offset file the settings road reads with the reader (its name as
  // the dialogue was given it, four columns, no header lines).
  std::string pithFile = {};
  // What the settings road's runs end with, the last data set's first.
  DataSetOutcome outcome = DataSetOutcome::kFinished;
  int status = 0;  // the program's exit status
};

RunSettings regionalSettings() {
  RunSettings s;
  s.fitopt = kFitRegional;
  s.rcs = true;
  s.adsstart = 10;  // the default of the regional stiffness question
  return s;
}

void example(const Scratch& dir) {
  dir.synth("--example .");
}

// What both roads gave: the settings road's runs, and the files the two
// wrote alike (by name).
struct BothRoads {
  std::vector<DataSetRun> runs;
  std::map<std::string, std::string> files;
};

// Runs the dialogue and the settings on the same data and compares every
// file the two wrote.
BothRoads expectTheSameFiles(const Choice& c) {
  SCOPED_TRACE(c.name);
  Scratch dialogue, settings;
  c.prepare(dialogue);
  c.prepare(settings);
  std::set<std::string> given = {"run.lst"};
  for (const std::string& f : outputFiles(dialogue)) given.insert(f);
  std::string list;
  for (const std::string& f : c.dataFiles) list += f + "\n";
  dialogue.write("run.lst", list);

  Conversation talk;
  talk.on("Signal Free list file name", "run.lst");
  for (const auto& [question, answer] : c.answers) talk.on(question, answer);
  const RunResult result = talk.run(dialogue, 600);
  EXPECT_EQ(result.status, c.status) << result.console.substr(0, 4000);
  given.insert("run_answers.txt");
  given.insert("run_runlog.txt");  // the run log has no counterpart either

  std::vector<DataSetRun> runs;
  {
    FileSink sink(settings.path().string());
    for (std::size_t k = 0; k < c.dataFiles.size(); ++k) {
      const DataSetInput input = readAsTheDialogueDoes(settings, c.dataFiles[k]);
      RunSettings s = c.settings;
      if (!c.pithFile.empty()) {
        const InFolder there(settings.path());
        const PithRead read = readPithOffsets(c.pithFile, {}, input.data.nser);
        EXPECT_TRUE(read.ok);
        s.pith = {read.offsets.pith, read.offsets.report};
      }
      std::vector<std::string> messages;
      SettingsDecisions decisions(s.answers, &messages);
      RunContext context;
      context.number = static_cast<int>(k) + 1;
      runs.push_back(runDataSet(input, s, decisions, sink, context));
      // What the console would have shown, without a question.
      for (const std::string& line : messages) EXPECT_EQ(line.find("==>"), std::string::npos);
      if (runs.back().outcome == DataSetOutcome::kRefused) break;  // the console's run stops
    }
    sink.closeCollections();
  }
  EXPECT_EQ(runs.back().outcome, c.outcome);

  const std::set<std::string> names = written(dialogue, given);
  EXPECT_EQ(written(settings, given), names);
  BothRoads both{runs, {}};
  for (const std::string& name : names) {
    EXPECT_TRUE(settings.exists(name) && settings.read(name) == dialogue.read(name)) << name;
    both.files[name] = dialogue.read(name);
  }
  return both;
}

TEST(OneRoad, TheBundledExampleWithTheDefaults) {
  // Both data sets; the second is detrended "the same way" (the default).
  expectTheSameFiles({"defaults", example, {"pine.rwl", "larch.rwl"}, {}, RunSettings{}});
}

TEST(OneRoad, TheBundledExampleWithRatiosNegativeExponentialsAndTheArithmeticMean) {
  RunSettings s;
  s.residuals = false;
  s.powerTransform = false;
  s.fitopt = kFitExpOrLine;
  s.meanopt = MeanMethod::kArithmetic;
  s.removeRadialGrowth = true;
  expectTheSameFiles({"ratios",
                      example,
                      {"pine.rwl"},
                      {{"Compute Indices by [R]atios", "R"},
                       {"Take out radial growth differences", "1"},
                       {"Opt <8> is default", "1"},
                       {"Robust is default", "1"}},
                      s});
}

TEST(OneRoad, ARegionalCurveTruncatedAndTheFinalChronologyDetrended) {
  RunSettings s = regionalSettings();
  s.answers.truncation = 50;
  s.answers.finalDetrending = -50;
  expectTheSameFiles({"regional",
                      example,
                      {"larch.rwl"},
                      {{"Opt <8> is default", "-2"},
                       {"Truncate Regional Curve?", "T"},
                       {"in the estimation of the Regional model", "50"},
                       {"Final RCS chronology detrending?", "Y"},
                       {"Okay, enter spline detrending in years", "-50"}},
                      s});
}

TEST(OneRoad, ARegionalCurveWithAPithOffsetFile) {
  // The log holds how the offsets were read, where the dialogue read them.
  const BothRoads both = expectTheSameFiles({"pith offsets",
                                             example,
                                             {"larch.rwl"},
                                             {{"Opt <8> is default", "-2"},
                                              {"Use a pith offset file?", "T"},
                                              {"enter pith offset file name", "larch.pth"},
                                              {"Enter option number", "1"},
                                              {"header lines to skip", "0"}},
                                             regionalSettings(),
                                             "larch.pth"});
  ASSERT_EQ(both.runs.size(), 1u);
  const std::string& log = both.files.at("larch_out_vSylvanex_Batch_MWRE.txt");
  // As many offsets as the bundled larch has series, one per line of the file.
  const std::string expected =
      " PITH OFFSETS READ: " + std::to_string(both.runs[0].data.nser) + " FROM larch.pth\n";
  const std::size_t read = log.find("\n" + expected);
  EXPECT_NE(read, std::string::npos);
  EXPECT_LT(read, log.find(" CURVE FIT OPTION AT THE BEGINNING:"));
  EXPECT_GT(both.runs[0].results.rchist.rows(), 0);
}

// Tucson ring widths in thousandths: `series` trees of `rings` rings, tree i
// from firstYear(i); the first `withoutMarker` trees lack their end marker.
std::string tucsonFile(int series, int rings, const std::function<int(int)>& firstYear,
                       int withoutMarker = 0, int negativeAt = -1) {
  std::string text = "SITE01 1 A site of the test's own\nSITE01 2\nSITE01 3 thousandths\n";
  for (int i = 0; i < series; ++i) {
    const std::string id = "TREE" + std::to_string(10 + i);
    const int first = firstYear(i);
    std::vector<int> values;
    for (int t = 0; t < rings; ++t)
      values.push_back(600 + (t * 37 + i * 53) % 400 + 800 * (rings - t) / rings);
    if (i == 0 && negativeAt >= 0) values[static_cast<std::size_t>(negativeAt)] = -9990;
    int year = first;
    std::size_t t = 0;
    while (t < values.size()) {
      std::string line = id;
      line.resize(8, ' ');
      const std::string y = std::to_string(year);
      line += std::string(4 - y.size(), ' ') + y;
      do {
        const std::string v = std::to_string(values[t++]);
        line += std::string(6 - v.size(), ' ') + v;
        ++year;
      } while (t < values.size() && year % 10 != 0);
      const bool last = t == values.size();
      if (last && i >= withoutMarker) {
        if (year % 10 == 0) {
          text += line + "\n";
          line = id;
          line.resize(8, ' ');
          const std::string y2 = std::to_string(year);
          line += std::string(4 - y2.size(), ' ') + y2;
        }
        line += " -9999";
      }
      text += line + "\n";
    }
  }
  return text;
}

TEST(OneRoad, ADataFileWhoseReadingGaveWarnings) {
  // The first series lacks its end marker: the reader warns, and the log of
  // both roads keeps the warning after its title line.
  const auto prepare = [](const Scratch& dir) {
    dir.write("warn.rwl", tucsonFile(
                              8, 95, [](int i) { return 1801 + 3 * i; }, 1));
  };
  const BothRoads both =
      expectTheSameFiles({"reader warnings", prepare, {"warn.rwl"}, {}, RunSettings{}});
  Scratch look;
  prepare(look);
  const DataSetInput input = readAsTheDialogueDoes(look, "warn.rwl");
  ASSERT_FALSE(input.warnings.empty());
  const std::string& log = both.files.at("warn_out_vSylvanex_Batch_MWRE.txt");
  const std::size_t warning = log.find("\n " + input.warnings.front() + "\n");
  EXPECT_NE(warning, std::string::npos) << input.warnings.front();
  EXPECT_LT(log.find(" DATA TITLE: "), warning);
  EXPECT_LT(warning, log.find("TOTAL SERIES READ IN:"));
}

TEST(OneRoad, AMissingValueIsRefusedTheSameWayByBothRoads) {
  // Six series, one width of -9.99 mm: the console stops the run; the
  // settings road refuses the data set naming the series and its year.
  const auto prepare = [](const Scratch& dir) {
    dir.write("gap.rwl", tucsonFile(
                             6, 80, [](int i) { return 1901 + i; }, 0, 11));
  };
  Choice c{"missing value", prepare, {"gap.rwl"}, {}, RunSettings{}};
  c.outcome = DataSetOutcome::kRefused;
  c.status = 1;
  const BothRoads both = expectTheSameFiles(c);
  const Refusal& r = both.runs.back().refusal;
  EXPECT_EQ(r.kind, RefusalKind::kMissingValues);
  ASSERT_EQ(r.gaps.size(), 1u);
  EXPECT_EQ(r.gaps[0].id, "TREE10");
  EXPECT_EQ(r.gaps[0].count, 1);
  EXPECT_EQ(r.gaps[0].years, "1912");
  EXPECT_EQ(r.text(),
            "Missing (negative) values encountered:         1\n"
            "Run the data set through Morvek to fill the gaps and save the data.");
}

TEST(OneRoad, YearsNoSeriesCoversSkipTheDataSetTheSameWayInBothRoads) {
  // Three series ending in 1925 and three starting in 1960: the console
  // skips the data set and goes on; the settings road skips it in the same
  // words, and both logs say why.
  const auto prepare = [](const Scratch& dir) {
    dir.write("apart.rwl", tucsonFile(6, 60, [](int i) { return i < 3 ? 1866 : 1960; }));
  };
  Choice c{"uncovered years", prepare, {"apart.rwl"}, {}, RunSettings{}};
  c.outcome = DataSetOutcome::kSkipped;
  c.status = 1;  // the run's only data set was skipped: it processed none
  const BothRoads both = expectTheSameFiles(c);
  const Refusal& r = both.runs.back().refusal;
  EXPECT_EQ(r.kind, RefusalKind::kUncoveredYears);
  EXPECT_EQ(r.text(),
            "no series covers the years 1926 to 1959 of apart.rwl; series ending before them: "
            "TREE10 TREE11 TREE12; series starting after them: TREE13 TREE14 TREE15");
  EXPECT_NE(
      both.files.at("apart_out_vSylvanex_Batch_MWRE.txt").find(" DATA SET SKIPPED: NO SERIES"),
      std::string::npos);
}

TEST(OneRoad, TheCa533CollectionWithTheDefaultsAndTheRegionalCurve) {
  if (!fs::exists(fs::path(SYLVANEX_SHARED_DATA) / "ca533.rwl")) GTEST_SKIP() << "no shared data";
  const auto ca533 = [](const Scratch& dir) {
    fs::copy_file(fs::path(SYLVANEX_SHARED_DATA) / "ca533.rwl", dir / "ca533.rwl");
  };
  expectTheSameFiles({"ca533 defaults", ca533, {"ca533.rwl"}, {}, RunSettings{}});
  expectTheSameFiles(
      {"ca533 regional", ca533, {"ca533.rwl"}, {{"Opt <8> is default", "-2"}}, regionalSettings()});
}

}  // namespace
}  // namespace sylvanex::e2e
