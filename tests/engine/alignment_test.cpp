// Stage 1: mean segment length and tree age, the initial regional curve with
// its dialogue, and the check of the pith offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "common/fatal.h"
#include "engine/harness.h"

namespace sylvanex::testing {
namespace {

namespace fs = std::filesystem;

synth::Tree tree(const std::string& id, int first, int n, double level, int pith = 0) {
  synth::Tree t;
  t.id = id;
  t.firstYear = first;
  t.pithOffset = pith;
  for (int k = 0; k < n; ++k)
    t.widths.push_back(static_cast<float>(level * (1.0 + 0.3 * std::sin(0.7 * (first + k)))));
  return t;
}

int countTitle(const EngineHarness& h, const std::string& title) {
  int n = 0;
  for (const std::string& t : h.graphTitles()) n += t == title ? 1 : 0;
  return n;
}

TEST(MeanSegmentLength, GraphShowsTheMeanLengthAndRingCountOfEveryYear) {
  EngineHarness h("msl");
  // A 1900-1949, B 1910-1979, C 1930-1959; C has 20 rings to its pith, which
  // the ring count does not see.
  const std::vector<synth::Tree> trees = {tree("A", 1900, 50, 1.0), tree("B", 1910, 70, 2.0),
                                          tree("C", 1930, 30, 1.5, 20)};
  h.useTrees(trees);
  h.settings = driverSettings(6);
  h.settings.rbarwin = 0;
  h.run();
  const auto lines = h.graphLines("Mean Segment Length And Mean Tree Age");
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(static_cast<int>(lines[0].size()), 80);
  for (int k = 0; k < 80; ++k) {
    const int year = 1900 + k;
    double len = 0, age = 0;
    int m = 0;
    for (const auto& t : trees) {
      const int n = static_cast<int>(t.widths.size());
      if (year < t.firstYear || year >= t.firstYear + n) continue;
      len += n;
      age += year - t.firstYear + 1;
      ++m;
    }
    EXPECT_FLOAT_EQ(lines[0][static_cast<std::size_t>(k)], static_cast<float>(len / m)) << year;
    EXPECT_FLOAT_EQ(lines[1][static_cast<std::size_t>(k)], static_cast<float>(age / m)) << year;
  }
  // Individual mode: no regional-curve question, no regional graph.
  EXPECT_EQ(h.decisions.timesAsked("regional start"), 0);
  EXPECT_EQ(countTitle(h, "Initial RC and MVF fit"), 0);
}

TEST(MeanSegmentLength, GraphOfTheAttemptWithoutConstantOnly) {
  EngineHarness h("mslretry");
  h.useTrees({tree("A", 1900, 50, 1.0), tree("B", 1910, 70, 2.0), tree("C", 1930, 30, 1.5)});
  h.settings = driverSettings(6);
  h.settings.rbarwin = 0;
  h.call(1);
  EXPECT_EQ(countTitle(h, "Mean Segment Length And Mean Tree Age"), 0);
  h.call(0);
  EXPECT_EQ(countTitle(h, "Mean Segment Length And Mean Tree Age"), 1);
}

// Trees whose rings all fall with age, for the regional curve.
std::vector<synth::Tree> regionalTrees(int maxPith = 12) {
  const synth::Settings s{.series = 12,
                          .firstYear = 1800,
                          .spread = 30,
                          .minLength = 80,
                          .maxLength = 120,
                          .maxPith = maxPith,
                          .seed = 21};
  return synth::generate(s);
}

EngineHarness& regional(EngineHarness& h, const std::vector<synth::Tree>& trees, int option = -2) {
  h.useTrees(trees);
  h.settings = driverSettings(option);
  h.settings.rcs = true;
  h.settings.pith.offsets = pithOf(trees);
  h.settings.rbarwin = 0;
  return h;
}

TEST(InitialRegionalCurve, DifferentDetrendingEndsTheCallAtOnce) {
  EngineHarness h("rcsredo");
  regional(h, regionalTrees());
  h.results.niter = -7;
  h.decisions.regional = {{RegionalChoice::Action::kDifferentDetrending}};
  h.run();
  EXPECT_EQ(h.outcome, EngineOutcome::kRedoRegionalChoice);
  EXPECT_EQ(h.calls, 1);
  EXPECT_EQ(h.results.niter, -7);  // no result is written
  EXPECT_TRUE(h.results.stdcrn.empty());
  EXPECT_EQ(countTitle(h, "Initial RC and MVF fit"), 1);
  EXPECT_FALSE(fs::exists(h.path("_SSF_RAW_Data.txt")));
  EXPECT_EQ(h.decisions.timesAsked("regional start"), 1);
}

TEST(InitialRegionalCurve, TruncationAgeZeroFitsTheSameCurveAndAsksAgain) {
  EngineHarness h("rcstrunc0");
  regional(h, regionalTrees());
  h.decisions.regional = {{RegionalChoice::Action::kTruncate, 0}};
  h.run();
  EXPECT_EQ(h.outcome, EngineOutcome::kFinished);
  EXPECT_EQ(countTitle(h, "Initial RC and MVF fit"), 2);
  EXPECT_EQ(h.decisions.timesAsked("regional start"), 2);
  // The same curve both times.
  const auto& passes = h.canvas.passes();
  std::vector<std::vector<float>> fits;
  for (std::size_t p = 0; p < passes.size(); ++p)
    if (h.graphTitles()[p] == "Initial RC and MVF fit")
      fits.push_back(passes[p].find("plline")[1]->y);
  ASSERT_EQ(fits.size(), 2u);
  EXPECT_EQ(fits[0], fits[1]);
}

TEST(InitialRegionalCurve, TruncationAgeHoldsTheCurveFlatForTheWholeCall) {
  EngineHarness h("rcstrunc50");
  regional(h, regionalTrees());
  h.settings.answers.truncation = 50;
  h.run();
  ASSERT_EQ(h.outcome, EngineOutcome::kFinished);
  // Fitted whole, then with the truncation age, as the dialogue does.
  EXPECT_EQ(countTitle(h, "Initial RC and MVF fit"), 2);
  // The last regional fit of the iterations: flat beyond age omin + 50.
  const std::vector<float> fitted = h.lastRegionalFit();
  const int omin = h.firstRegionalAge() - 1;
  const float held = fitted[static_cast<std::size_t>(omin + 49)];
  for (int a = omin + 50; a < static_cast<int>(fitted.size()); ++a)
    EXPECT_EQ(fitted[static_cast<std::size_t>(a)], held);
  EXPECT_NE(fitted[static_cast<std::size_t>(omin + 48)], held);
}

TEST(InitialRegionalCurve, ACurveThatGoesNegativeIsReportedOnceAndTheCallGoesOn) {
  EngineHarness h("rcssouth");
  // A straight line through a steeply falling mean curve crosses zero.
  const auto trees = treesOf(
      "S", 6, 150, [](int i) { return 1800 + i; },
      [](int i, int k) {
        const int a = k + 1;
        return 3.0 * std::exp(-0.05 * a) + 0.05 + 0.01 * ((a + i) % 3);
      });
  regional(h, trees, 4);
  h.run();
  const std::string expected =
      " \n"
      "   **************** WARNING ****************\n"
      "       Regional Curve goes south (negative) \n"
      "    Suggest choosing another RCS configuration.\n"
      " \n"
      "   **************** WARNING ****************\n" +
      std::string(19, ' ') + "Hit RETURN to Continue";
  const std::string console = h.consoleText();
  ASSERT_NE(console.find(expected), std::string::npos);
  // One warning for the initial fit; the iterations do not repeat it.
  EXPECT_EQ(count(console, "Regional Curve goes south"), 1);
}

TEST(InitialRegionalCurve, PithOffsetsBeyondTheLastBiologicalAgeStopBeforeAnythingIsDone) {
  EngineHarness h("rcsage");
  auto trees = regionalTrees();
  regional(h, trees);
  h.settings.pith.offsets[3] = 9001 - h.data.length(3) + 1;  // its last ring at age 9002
  std::string refused;
  try {
    h.run();
    FAIL() << "expected a refusal";
  } catch (const RefusedError& e) {
    EXPECT_EQ(e.refusal().kind, RefusalKind::kSettings);
    refused = e.what();
    EXPECT_NE(refused.find(trees[3].id), std::string::npos);
    EXPECT_NE(refused.find("9002"), std::string::npos);
  }
  EXPECT_TRUE(h.consoleText().empty());
  EXPECT_TRUE(h.canvas.passes().empty());
  EXPECT_FALSE(fs::exists(h.path("_STD_RAW_Data.txt")));

  // The run's entry refuses the same offsets in the same words before any
  // file is made.
  TempDir dir("rcsageentry");
  FileSink files(dir.path.string());
  const DataSetRun run = runFromSettings(inputOfTrees(trees, "rcsage.rwl"), h.settings, files);
  EXPECT_EQ(run.outcome, DataSetOutcome::kRefused);
  EXPECT_EQ(run.refusal.text(), refused);
  EXPECT_TRUE(fs::is_empty(dir.path));
}

}  // namespace
}  // namespace sylvanex::testing
