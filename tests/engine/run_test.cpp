// A data set from settings alone: the results handed back, the files through
// the sink, no state kept between runs, settings that cannot be run refused,
// and a run the caller stops at a checkpoint.
#include "engine/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/fatal.h"
#include "common/parallel.h"
#include "engine/harness.h"

namespace sylvanex::testing {
namespace {

namespace fs = std::filesystem;

DataSetInput evenTrees(const std::string& fileName) {
  return inputOfTrees(synth::generate({.series = 12,
                                       .firstYear = 1700,
                                       .spread = 40,
                                       .minLength = 150,
                                       .maxLength = 200,
                                       .seed = 9}),
                      fileName);
}

bool same(const Matrix<float>& a, const Matrix<float>& b) {
  return a.rows() == b.rows() && a.cols() == b.cols() &&
         std::equal(a.data().begin(), a.data().end(), b.data().begin());
}

TEST(RunDataSet, ResultsAndFilesWithoutAQuestionAndTheSameOnASecondRun) {
  TempDir dir("settingsrun");
  const DataSetInput input = evenTrees("trees.rwl");
  const DataSet& data = input.data;
  RunSettings settings;
  settings.fitopt = kFitExpOrFallingLine;

  FileSink files(dir.path.string());
  std::vector<std::string> messages;
  const DataSetRun first = runFromSettings(input, settings, files, {}, &messages);
  files.closeCollections();
  ASSERT_EQ(first.outcome, DataSetOutcome::kFinished);
  const EngineResults& r = first.results;
  EXPECT_GE(r.niter, 1);
  EXPECT_EQ(r.converged, r.constant == 0.0f || r.niter < kMaxIterations);
  EXPECT_FALSE(r.stdRbarstat.empty());
  EXPECT_FALSE(r.rbarstat.empty());
  // The console lines came back; none is a question.
  EXPECT_NE(std::find(messages.begin(), messages.end(), " Okay, let us begin:"), messages.end());
  for (const std::string& line : messages) EXPECT_EQ(line.find("==>"), std::string::npos);
  // The files of a data set, named after it, in the sink's folder.
  for (const char* name :
       {"trees_out_vSylvanex_Batch_MWRE.txt", "trees_crns_col.txt", "trees_crns_tuc.txt",
        "trees_spectra.txt", "trees_STD_PTR_Resids.txt", "trees_SSF_PTR_Resids.txt",
        "trees_Std_RBAR.txt", "trees_Ssf_RBAR.txt", "STD_Crns.txt", "SSFSTB_Crns.txt"})
    EXPECT_TRUE(fs::exists(dir.path / name)) << name;
  // The indices of the delivered iteration are what its index file holds
  // (thousandths), each series from its first year.
  const auto blocks = readMwFile(dir.file("trees_SSF_PTR_Resids.txt"));
  ASSERT_EQ(static_cast<int>(blocks.size()), data.nser);
  for (int i = 0; i < data.nser; i += 5) {
    const auto& values = blocks[static_cast<std::size_t>(i)].values;
    ASSERT_EQ(static_cast<int>(values.size()), data.length(i));
    for (int t = 0; t < data.length(i); t += 7)
      EXPECT_NEAR(r.ssfIndices(t, i) * 1000.0f,
                  static_cast<float>(values[static_cast<std::size_t>(t)]), 0.5f);
    if (data.length(i) < r.ssfIndices.rows()) {
      EXPECT_EQ(r.ssfIndices(data.length(i), i), kMissing) << "below the series";
    }
  }

  // Again in the same process, into no files: the same numbers.
  NullSink none;
  const DataSetRun second = runFromSettings(input, settings, none);
  EXPECT_TRUE(same(second.results.stdcrn, r.stdcrn));
  EXPECT_TRUE(same(second.results.ssfcrn, r.ssfcrn));
  EXPECT_TRUE(same(second.results.stbcrn, r.stbcrn));
  EXPECT_TRUE(same(second.results.ssfIndices, r.ssfIndices));
  EXPECT_EQ(second.results.depth, r.depth);
  EXPECT_EQ(second.results.niter, r.niter);
}

TEST(RunDataSet, SettingsThatCannotBeRunAreRefusedByName) {
  const DataSetInput input = evenTrees("refused.rwl");
  struct Case {
    const char* what;  // in the message
    std::function<void(RunSettings&)> change;
    const char* also = "";  // a contradiction names both settings
  };
  const Case cases[] = {
      {"fitopt 5", [](RunSettings& s) { s.fitopt = 5; }},
      {"fitopt 9", [](RunSettings& s) { s.fitopt = 9; }},
      {"fitopt 0 is not a regional", [](RunSettings& s) { s.rcs = true, s.fitopt = 0; }},
      {"rbarwin", [](RunSettings& s) { s.rbarwin = 30; }},
      {"rbarwin", [](RunSettings& s) { s.rbarwin = 23; }},
      {"stabopt 5", [](RunSettings& s) { s.stabopt = 5; }},
      {"convtol", [](RunSettings& s) { s.convtol = 0.0f; }},
      {"adsstart", [](RunSettings& s) { s.adsstart = 0; }},
      {"final detrending", [](RunSettings& s) { s.answers.finalDetrending = 5; }},
      {"pith",
       [](RunSettings& s) {
         s.fitopt = kFitRegional, s.rcs = true, s.pith.offsets = {1, 2};
       }},
      {"alpha", [](RunSettings& s) { s.fitopt = kFitFriedman, s.alpha = 10; }},
      {"lowessPercent", [](RunSettings& s) { s.fitopt = -4, s.rcs = true, s.lowessPercent = 0; }},
      {"medianWindow", [](RunSettings& s) { s.fitopt = -3, s.rcs = true, s.medianWindow = 30; }},
      // Settings that contradict each other, each refused naming both.
      {"powerTransform", [](RunSettings& s) { s.residuals = false; }, "residuals false"},
      {"pith", [](RunSettings& s) { s.pith.offsets.assign(12, 3); }, "rcs false"},
      {"truncation", [](RunSettings& s) { s.answers.truncation = 50; }, "rcs false"},
      {"final detrending",
       [](RunSettings& s) { s.fitopt = kFitMean, s.rbarwin = 0, s.answers.finalDetrending = 30; },
       "rbarwin 0"},
      {"final detrending", [](RunSettings& s) { s.answers.finalDetrending = 30; }, "fitopt 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSettings s;
    c.change(s);
    TempDir dir("refused");
    FileSink files(dir.path.string());
    const DataSetRun run = runFromSettings(input, s, files);
    EXPECT_EQ(run.outcome, DataSetOutcome::kRefused);
    EXPECT_EQ(run.refusal.kind, RefusalKind::kSettings);
    const std::string text = run.refusal.text();
    EXPECT_NE(text.find(c.what), std::string::npos) << text;
    EXPECT_NE(text.find(c.also), std::string::npos) << text;
    // Refused before any file is made.
    EXPECT_TRUE(fs::is_empty(dir.path));
  }
  // The defaults and the odd window of 25 are fine, and so is a final
  // detrending of the mean line, the model it is asked for.
  RunSettings s;
  s.rbarwin = 25;
  NullSink none;
  EXPECT_EQ(runFromSettings(input, s, none).outcome, DataSetOutcome::kFinished);
  s.fitopt = kFitMean;
  s.answers.finalDetrending = 30;
  EXPECT_EQ(runFromSettings(input, s, none).outcome, DataSetOutcome::kFinished);
}

TEST(RunDataSet, ADataSetWithoutItsFileNameIsRefusedBeforeAnyFile) {
  // Made by hand, not by the factory: series, but no file name to name its
  // files (and its chronologies' identifiers) after.
  DataSetInput input;
  input.data.load({{"A", 1900, std::vector<float>(60, 1.0f)}}, "");
  TempDir dir("unnamed");
  FileSink files(dir.path.string());
  const DataSetRun run = runFromSettings(input, RunSettings{}, files);
  EXPECT_EQ(run.outcome, DataSetOutcome::kRefused);
  EXPECT_EQ(run.refusal.kind, RefusalKind::kUnnamed);
  EXPECT_TRUE(fs::is_empty(dir.path));
  // The factory names every data set after its file.
  EXPECT_THROW(dataSetInput(LoadResult{}, {}, " "), std::invalid_argument);
}

// The regional fit of the run: its curve by biological age (the initial fit).
std::vector<float> regionalFit(const DataSetInput& data, const RunSettings& s) {
  NullSink none;
  const DataSetRun run = runFromSettings(data, s, none);
  EXPECT_EQ(run.outcome, DataSetOutcome::kFinished);
  const auto fitted = run.results.rchist.column(1);
  return std::vector<float>(fitted.begin(), fitted.end());
}

// Sum of squared second differences of the values that are not missing: how
// rough a curve is.
double roughness(const std::vector<float>& y) {
  double sum = 0.0;
  for (std::size_t k = 2; k < y.size(); ++k) {
    if (y[k] == kMissing || y[k - 1] == kMissing || y[k - 2] == kMissing) continue;
    const double d = double(y[k]) - 2.0 * y[k - 1] + y[k - 2];
    sum += d * d;
  }
  return sum;
}

TEST(RunDataSet, EachRegionalModelReadsItsOwnParameter) {
  const DataSetInput data = inputOfTrees(synth::generate(cycleTrees(6)), "own.rwl");
  struct Case {
    const char* model;
    int fitopt;
    std::function<void(RunSettings&)> flexible, stiff;  // its own parameter
    std::function<void(RunSettings&)> another;          // another model's parameter
  };
  const Case cases[] = {
      {"running medians", kRegionalRunningMedian, [](RunSettings& s) { s.medianWindow = 5; },
       [](RunSettings& s) { s.medianWindow = 41; }, [](RunSettings& s) { s.alpha = 0; }},
      {"lowess", kRegionalLowess, [](RunSettings& s) { s.lowessPercent = 10; },
       [](RunSettings& s) { s.lowessPercent = 60; }, [](RunSettings& s) { s.medianWindow = 7; }},
      {"super smoother", kRegionalFriedman, [](RunSettings& s) { s.alpha = 0; },
       [](RunSettings& s) { s.alpha = 9; }, [](RunSettings& s) { s.lowessPercent = 90; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    RunSettings s;
    s.rcs = true;
    s.rbarwin = 0;
    s.fitopt = c.fitopt;
    c.flexible(s);
    const std::vector<float> flexible = regionalFit(data, s);
    // Another model's parameter does not reach it; its own makes the curve
    // smoother.
    c.another(s);
    EXPECT_EQ(regionalFit(data, s), flexible);
    c.stiff(s);
    EXPECT_LT(roughness(regionalFit(data, s)), roughness(flexible));
  }
}

TEST(RunDataSet, TheCheckpointIsCalledInsideTheLoopsAndAThrowStopsTheRun) {
  TempDir dir("stoppedrun");
  const DataSetInput data = evenTrees("stopped.rwl");
  struct Interrupted {};
  // Called also inside the loops over series, rows and windows: at least
  // once per series in the first pass and in every iteration, not only
  // before the attempt and each iteration.
  long long calls = 0;
  RunContext counting;
  counting.checkpoint = [&] { ++calls; };
  NullSink none;
  const DataSetRun finished = runFromSettings(data, RunSettings{}, none, counting);
  ASSERT_EQ(finished.outcome, DataSetOutcome::kFinished);
  EXPECT_GE(calls, static_cast<long long>(finished.results.niter + 1) * data.data.nser);

  int stopAt = 0;
  RunContext context;
  context.checkpoint = [&] {
    if (++stopAt == 3) throw Interrupted{};
  };
  {
    FileSink files(dir.path.string());
    EXPECT_THROW(runFromSettings(data, RunSettings{}, files, context), Interrupted);
  }
  EXPECT_EQ(stopAt, 3);
  // The log records the run up to the stop; no file is left half written.
  const std::string log = readFile(dir.file("stopped_out_vSylvanex_Batch_MWRE.txt"));
  EXPECT_NE(log.find("Data set number   1 being processed: stopped.rwl"), std::string::npos);
  for (const auto& entry : fs::directory_iterator(dir.path))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
  EXPECT_FALSE(fs::exists(dir.path / "stopped_crns_col.txt"));
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = readFile(entry.path().string());
  return files;
}

// A run on its own pool of `threads` threads, its files in `folder`.
DataSetRun runOnItsOwnPool(const DataSetInput& data, const RunSettings& settings,
                           const fs::path& folder, int threads) {
  ThreadPool pool(threads);
  RunContext context;
  context.pool = &pool;
  FileSink files(folder.string());
  DataSetRun run = runFromSettings(data, settings, files, context);
  files.closeCollections();
  return run;
}

TEST(RunDataSet, TwoDataSetsAtOnceOnTwoThreadsGiveWhatEachGivesAlone) {
  // Two data sets of different shapes and models, so that their loops and
  // work storage differ in size and in time.
  const DataSetInput individual = evenTrees("alone.rwl");
  const DataSetInput regional = inputOfTrees(synth::generate({.series = 20,
                                                              .firstYear = 1600,
                                                              .spread = 120,
                                                              .minLength = 120,
                                                              .maxLength = 260,
                                                              .seed = 4}),
                                             "other.rwl");
  RunSettings series;
  RunSettings rcs;
  rcs.fitopt = kFitRegional;
  rcs.rcs = true;
  rcs.adsstart = 10;

  TempDir dir("twothreads");
  for (const char* folder : {"a", "b", "a2", "b2"}) fs::create_directory(dir.path / folder);
  const DataSetRun a = runOnItsOwnPool(individual, series, dir.path / "a", 2);
  const DataSetRun b = runOnItsOwnPool(regional, rcs, dir.path / "b", 2);

  // Pools of different sizes, several times over, so that the runs overlap
  // in every order: each run's loops must stay on its own pool.
  DataSetRun a2, b2;
  for (int round = 0; round < 3; ++round) {
    std::thread first([&] { a2 = runOnItsOwnPool(individual, series, dir.path / "a2", 3); });
    std::thread second([&] { b2 = runOnItsOwnPool(regional, rcs, dir.path / "b2", 2); });
    first.join();
    second.join();
  }
  // A run on this thread afterwards finds no pool of the others left behind.
  NullSink none;
  EXPECT_TRUE(same(runFromSettings(individual, series, none).results.ssfcrn, a.results.ssfcrn));

  for (const auto& [alone, together] : {std::pair{&a, &a2}, std::pair{&b, &b2}}) {
    ASSERT_EQ(together->outcome, DataSetOutcome::kFinished);
    EXPECT_TRUE(same(together->results.ssfcrn, alone->results.ssfcrn));
    EXPECT_TRUE(same(together->results.stbcrn, alone->results.stbcrn));
    EXPECT_TRUE(same(together->results.rbarstat, alone->results.rbarstat));
    EXPECT_EQ(together->results.niter, alone->results.niter);
  }
  EXPECT_EQ(filesIn(dir.path / "a2"), filesIn(dir.path / "a"));
  EXPECT_EQ(filesIn(dir.path / "b2"), filesIn(dir.path / "b"));
  EXPECT_GT(filesIn(dir.path / "b").size(), 10u);
}

}  // namespace
}  // namespace sylvanex::testing
