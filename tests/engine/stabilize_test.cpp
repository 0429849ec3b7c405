// Stages 3 and 5: running RBAR stabilization of both chronologies, and the
// spline stabilization loop with its question and menu.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/fatal.h"
#include "engine/harness.h"
#include "plot/plot_harness.h"

namespace sylvanex::testing {
namespace {

std::vector<std::string> plotTexts(const EngineHarness& h) {
  std::vector<std::string> texts;
  for (const CanvasCall& c : h.canvas.calls())
    if (c.op == "plmtex") texts.push_back(c.texts.at(1));
  return texts;
}

bool drawn(const EngineHarness& h, const std::string& text) {
  const auto texts = plotTexts(h);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A set that converges on the first call with option 2.
void stableSet(EngineHarness& h, int years = 0) {
  const synth::Settings s{.series = 20,
                          .firstYear = 1700,
                          .spread = years > 0 ? 0 : 60,
                          .minLength = years > 0 ? years : 150,
                          .maxLength = years > 0 ? years : 250,
                          .seed = 9};
  h.useTrees(synth::generate(s));
  h.settings = driverSettings(2);
}

TEST(Stabilize, RbarTablesAndGraphsForBothChronologies) {
  for (int window : {51, 101}) {
    SCOPED_TRACE(window);
    EngineHarness h("rbar");
    stableSet(h);
    h.settings.rbarwin = window;
    h.settings.stabopt = 0;
    h.run();
    ASSERT_EQ(h.calls, 1);
    const std::string w = std::to_string(window);
    EXPECT_EQ(readLines(h.path("_Std_RBAR.txt")).size(),
              static_cast<std::size_t>(h.data.nyr()) + 1);
    EXPECT_EQ(readLines(h.path("_Ssf_RBAR.txt")).size(),
              static_cast<std::size_t>(h.data.nyr()) + 1);
    // Each stage's RBAR and EPS graphs, named apart by what their y axes
    // show; the legends as the graphs write them (without the blanks that
    // lined them up).
    const auto texts = plotTexts(h);
    for (const char* title : {"Standard Indices Running Average Correlations (RBAR)",
                              "Standard Indices Running Average Correlations (EPS)",
                              "Signal Free Indices Running Correlations (RBAR)",
                              "Signal Free Indices Running Correlations (EPS)"})
      EXPECT_EQ(std::count(texts.begin(), texts.end(), title), 1) << title;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Running RBAR (" + w + " Yrs)"), 2);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Running EPS (" + w + " Yrs)"), 2);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Constant Sample RBAR"), 2);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Constant Sample EPS"), 2);
    EXPECT_TRUE(drawn(h, "Original vs. Running RBAR Stabilized Signal Free Indices"));
    const std::string console = h.consoleText();
    EXPECT_NE(console.find(" \n Perform standard indices running rbar calculations\n"),
              std::string::npos);
    EXPECT_NE(console.find(" \n Perform signal free indices running rbar calculations\n"),
              std::string::npos);
    // Without additional stabilization nothing is asked and no spline drawn.
    EXPECT_TRUE(h.decisions.asked.empty());
    EXPECT_FALSE(drawn(h, "Spline Detrending of Running RBAR Stabilized Indices"));
    // The stabilized signal-free chronology is the constant-sample version
    // of the last runbar, brought to mean 1 and to the spread of ssfcrn.
    EXPECT_NE(h.results.stbcrn(10, 1), h.results.ssfcrn(10, 0));
  }
}

// Without a valid RBAR window (two series have one pair, fewer than three
// correlations) the tables read -99.9; the graphs leave those years out
// instead of drawing them, and their y axis spans only valid values.
TEST(Stabilize, YearsWithoutAValidWindowAreLeftOutOfTheRbarAndEpsGraphs) {
  EngineHarness h("norbar");
  synth::Settings s;
  s.series = 2;
  s.spread = 0;
  s.minLength = s.maxLength = 120;
  h.useTrees(synth::generate(s));
  h.settings = driverSettings(2);
  h.settings.rbarwin = 51;
  h.settings.stabopt = 0;
  h.run();
  ASSERT_EQ(h.outcome, EngineOutcome::kFinished);
  EXPECT_EQ(h.results.rbarstat(60, 1), -99.9f);
  int graphs = 0;
  for (const RecordedPass& pass : h.canvas.passes()) {
    const PageContents page = contents(pass);
    const std::string title = page.texts.empty() ? std::string() : page.texts.front().text;
    if (!title.ends_with("(RBAR)") && !title.ends_with("(EPS)")) continue;
    ++graphs;
    SCOPED_TRACE(title);
    ASSERT_EQ(page.frames.size(), 1u);
    EXPECT_EQ(page.frames[0].ymin, 0.0);
    EXPECT_EQ(page.frames[0].ymax, 1.0);
    for (const PageCurve& line : page.curves) {
      if (line.panel != 0) continue;
      for (float v : line.y) EXPECT_EQ(v, 0.85f) << "only the EPS threshold line is drawn";
    }
  }
  EXPECT_EQ(graphs, 4);  // RBAR and EPS of both chronologies
}

TEST(Stabilize, AnotherOptionChosenStaysForTheCall) {
  EngineHarness h("menu");
  stableSet(h);
  h.settings.rbarwin = 51;
  h.settings.stabopt = 1;
  // Not happy with the age-dependent spline, a 20-year spline instead; then
  // happy in both stages.
  h.decisions.stabilization = {{false, 20}};
  h.run();
  ASSERT_EQ(h.calls, 1);
  EXPECT_EQ(h.results.stabilization, 20);
  EXPECT_EQ(h.settings.stabopt, 1);  // the settings as given
  EXPECT_EQ(h.decisions.asked,
            (std::vector<std::string>{"stabilization standard", "stabilization standard",
                                      "stabilization signal free"}));
  EXPECT_TRUE(drawn(h, "Age-Dependent Spline"));
  EXPECT_TRUE(drawn(h, "Spline in Yrs: 20"));
  EXPECT_TRUE(drawn(h, "RBAR Only Vs. Detrended RBAR Stabilized Standard Indices"));
  EXPECT_TRUE(drawn(h, "RBAR Only Vs. Detrended RBAR Stabilized Sig Free Indices"));
  const std::string log = h.logText();
  const std::string stars(55, '*');
  EXPECT_NE(
      log.find("\n\n " + stars +
               "\n\n DEFAULT SPLINE VARIANCE STABILIZATION CHANGED TO:    20\n\n " + stars + "\n"),
      std::string::npos);
  EXPECT_EQ(count(log, "DEFAULT AGE-DEPENDENT SPLINE VARIANCE STABILIZATION APPLIED"), 2);
}

TEST(Stabilize, BlankAtTheMenuSwitchesTheStabilizationOffForTheRestOfTheCall) {
  EngineHarness h("menuoff");
  stableSet(h);
  h.settings.rbarwin = 51;
  h.settings.stabopt = 1;
  h.decisions.stabilization = {{false, 0}};
  h.run();
  EXPECT_EQ(h.results.stabilization, 0);
  EXPECT_EQ(h.decisions.asked, std::vector<std::string>{"stabilization standard"});
  EXPECT_FALSE(drawn(h, "Spline Detrending of RBAR Stabilized Signal Free Indices"));
}

TEST(Stabilize, PercentageOptionShowsTheYearsItStandsFor) {
  EngineHarness h("percent");
  stableSet(h, 300);
  ASSERT_EQ(h.data.nyr(), 300);
  h.settings.rbarwin = 51;
  h.settings.stabopt = -50;
  h.run();
  EXPECT_TRUE(drawn(h, "Spline in Yrs: 150"));
  EXPECT_EQ(h.results.stabilization, -50);
}

}  // namespace
}  // namespace sylvanex::testing
