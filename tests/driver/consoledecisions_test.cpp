// The engine's questions as the console asks them: the texts, the checks of
// the answers and the answers handed back to the engine.
#include "driver/consoledecisions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "plot/recording_canvas.h"

namespace sylvanex {
namespace {

// A console on scripted answers (one per line), its output and a recording
// canvas behind the graphs.
struct Dialogue {
  // The decisions object is built from con and plots, which are declared above it, so they are
  // constructed first; reordering the members would hand it unbuilt objects.
  explicit Dialogue(const std::string& answers, bool afterRegionalRedo = false)
      : in(answers), decisions(con, plots, afterRegionalRedo) {}
  std::istringstream in;
  std::ostringstream out;
  Console con{in, out};
  RecordingCanvas canvas;
  PlotContext plots{canvas, con, "null"};
  ConsoleDecisions decisions;

  int count(const std::string& what) const {
    int n = 0;
    const std::string text = out.str();
    // Each search resumes one character past the last match, so overlapping occurrences are
    // counted as well.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // Returns the next unread line; an empty result shows that every scripted answer was consumed
  // and none was left over.
  std::string rest() {
    std::string line;
    std::getline(in, line);
    return line;
  }
};

// Three series A 1900-1999, B 1950-2010, C 1960-2010 and a regional curve.
struct RegionalCase {
  DataSet data;
  // These lengths match the three series: 100 years for A, 61 for B and 51 for C.
  std::vector<int> lengths{100, 61, 51};
  RegionalCurve curve;
  RegionalCase() {
    data.load({{"A", 1900, std::vector<float>(100, 1.0f)},
               {"B", 1950, std::vector<float>(61, 1.0f)},
               {"C", 1960, std::vector<float>(51, 1.0f)}},
              "abc.rwl");
  }
  RegionalStartShown shown() const { return {curve, data, lengths, 0}; }
};

TEST(ConsoleDecisions, RegionalStartAsksInTurnAndTruncatesAfterTheCommonInterval) {
  const RegionalCase rc;
  struct Case {
    const char* answers;
    RegionalChoice::Action action;
    int truncation;
    bool plotEveryTree;
    int questions;  // of the three
  };
  const Case cases[] = {
      {"\n\n\n", RegionalChoice::Action::kAccept, 0, false, 3},
      {"f\nF\nT\n", RegionalChoice::Action::kAccept, 0, true, 3},
      {"T\n", RegionalChoice::Action::kDifferentDetrending, 0, false, 1},
      {"yes\n", RegionalChoice::Action::kDifferentDetrending, 0, false, 1},
      // Blank lines and a word before the age are refused, each saying so.
      {"\nT\n\n\nfifty\n+50\n", RegionalChoice::Action::kTruncate, 50, false, 2},
      {"\nt\n0\n", RegionalChoice::Action::kTruncate, 0, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Dialogue d(c.answers);
    const RegionalChoice choice = d.decisions.regionalStart(rc.shown());
    EXPECT_EQ(choice.action, c.action);
    EXPECT_EQ(choice.truncation, c.truncation);
    EXPECT_EQ(choice.plotEveryTree, c.plotEveryTree);
    const std::string out = d.out.str();
    EXPECT_EQ(d.count(" \n Different RCS detrending? [T]rue or <[F]>alse   ==> "), 1);
    EXPECT_EQ(d.count(" \n Truncate Regional Curve?  [T]rue or <[F]>alse   ==> "),
              c.questions >= 2 ? 1 : 0);
    EXPECT_EQ(d.count(" \n Plot lots of tree rings?  [T]rue or <[F]>alse   ==> "),
              c.questions == 3 && c.action == RegionalChoice::Action::kAccept ? 1 : 0);
    if (c.action == RegionalChoice::Action::kTruncate) {
      // The common interval of the three series before the age is asked.
      EXPECT_NE(out.find(" **  Optimum common interval:  1960 to 1999"), std::string::npos);
      EXPECT_NE(out.find(" \n \n   Enter Biological Year beyond which not to use\n"
                         "   in the estimation of the Regional model       ==> "),
                std::string::npos);
    }
    EXPECT_EQ(d.rest(), "");
    if (c.truncation == 50) {
      EXPECT_EQ(d.count(" Not accepted: nothing was typed.\n"
                        " Enter the biological age in whole years.\n"),
                2);
      EXPECT_EQ(d.count(" Not accepted: \"fifty\" is not a whole number.\n"), 1);
      EXPECT_EQ(d.count("in the estimation of the Regional model       ==> "), 4);
    }
  }
}

TEST(ConsoleDecisions, StabilizationMenuChecksTheAnswersAndExplainsOthers) {
  struct Case {
    StabilizationStage stage;
    const char* answers;
    StabilizationAnswer answer;
    int menus;
    const char* explained;  // the text after an answer that is neither yes nor no
  };
  const Case cases[] = {
      {StabilizationStage::kStandard, "\n", {true, 0}, 0, nullptr},
      {StabilizationStage::kSignalFree, "y\n", {true, 0}, 0, nullptr},
      // Not happy; 5 and -3 are refused, saying what the menu takes; 20 is
      // accepted.
      {StabilizationStage::kStandard,
       "N\n5\n-3\n20\n",
       {false, 20},
       3,
       " Not accepted: \"-3\" is not an option of the menu.\n"
       " Enter 0 (none), 1 (age-dependent), 10 to 9001 (years) or -10 to -100 (percent) (<RET> for "
       "0), or / to stop.\n"},
      // A blank at the menu switches the stabilization off.
      {StabilizationStage::kSignalFree, "n\n\n", {false, 0}, 1, nullptr},
      {StabilizationStage::kStandard,
       "x\n\n",
       {true, 0},
       0,
       " \n Y or <RET> for Yes or N for No, okay?\n"},
      {StabilizationStage::kSignalFree,
       "maybe\ny\n",
       {true, 0},
       0,
       " \n Y or <RET> for Yes or N for no, okay?\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Dialogue d(c.answers);
    const StabilizationAnswer a = d.decisions.acceptStabilization(c.stage);
    EXPECT_EQ(a.accepted, c.answer.accepted);
    EXPECT_EQ(a.nextOption, c.answer.nextOption);
    EXPECT_EQ(d.count("Additional spline variance stabilization?"), c.menus);
    if (c.menus > 0) {
      EXPECT_NE(d.out.str().find("\n No additional spline stabilization   <0>\n"
                                 " Age-dependent spline stabilization    1\n"
                                 " Smoothing spline (percent N cutoff)  <-9\n"
                                 " Smoothing spline (fixed Yrs cutoff)  >+9        ==> "),
                std::string::npos);
    }
    if (c.explained != nullptr) {
      EXPECT_NE(d.out.str().find(c.explained), std::string::npos);
    }
    EXPECT_EQ(d.rest(), "");
  }
  // "/" at the menu stops the run.
  Dialogue d("N\n/\n");
  try {
    d.decisions.acceptStabilization(StabilizationStage::kStandard);
    FAIL() << "expected a stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.status(), ExitStatus::kUserStop);
  }
}

TEST(ConsoleDecisions, FinalDetrendingAsksTheWavelengthUntilOneOutsideMinusNineToNine) {
  // "y" asks for final detrending. "5" is too short and "x" is not a number, so the wavelength
  // prompt appears 3 times before "-25" is taken. The final "n" declines the result.
  Dialogue d("y\n5\nx\n-25\nn\n");
  const std::string takes =
      " Enter the spline in years (10 or more), or a percentage of the chronology's years (-10 or "
      "less).\n";
  EXPECT_TRUE(d.decisions.detrendFinalChronology());
  EXPECT_EQ(d.decisions.finalDetrendingWavelength(), -25);
  EXPECT_FALSE(d.decisions.acceptFinalDetrending());
  EXPECT_NE(d.out.str().find(" Final RCS chronology detrending? Y/<N>          ==> "),
            std::string::npos);
  EXPECT_EQ(d.count(" Okay, enter spline detrending in years\n"
                    " Smoothing spline (percent N cutoff)  <-9\n"
                    " Smoothing spline (fixed Yrs cutoff)  >+9        ==> "),
            3);
  EXPECT_EQ(d.count("Happy with the final RCS detrending? <Y>/N"), 1);
  // each refusal says why and what the question takes
  EXPECT_EQ(d.count(" Not accepted: \"5\" is too short for a spline.\n" + takes), 1);
  EXPECT_EQ(d.count(" Not accepted: \"x\" is not a whole number.\n" + takes), 1);
  // the end of input at the question stops the run
  Dialogue ended("7\n");
  try {
    ended.decisions.finalDetrendingWavelength();
    ADD_FAILURE() << "no stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.status(), ExitStatus::kEndOfInput);
  }
  for (const char* no : {"\n", "N\n", "yes\n"}) {
    Dialogue blank(no);
    // The default is no, so a blank or "N" gives false and only "yes" gives true.
    EXPECT_EQ(blank.decisions.detrendFinalChronology(), std::string(no) == "yes\n") << no;
  }
  Dialogue happy("\n");
  // Here the default is yes, so a blank accepts the final detrending.
  EXPECT_TRUE(happy.decisions.acceptFinalDetrending());
}

TEST(ConsoleDecisions, TheMeanSegmentLengthGraphIsNotShownAgainAfterARegionalRedo) {
  const std::vector<float> a(5, 1.0f), b(5, 2.0f);
  auto graph = [&](const std::string& title) {
    YearSeriesGraph g;
    g.a = a;
    g.b = b;
    g.n = 5;
    g.firstYear = 1900;
    g.texts = {"Years", "Years", title, "", ""};
    return Graph(g);
  };
  for (bool redo : {false, true}) {
    Dialogue d("\n\n", redo);
    d.decisions.show(graph(std::string(kMeanSegmentLengthTitle)));
    d.decisions.show(graph("Another graph"));
    // After a regional redo, the mean segment length graph is skipped, so only the other graph is
    // drawn and offered the plot options menu.
    EXPECT_EQ(d.canvas.passes().size(), redo ? 1u : 2u);
    EXPECT_EQ(d.count("plot options menu"), redo ? 1 : 2);
  }
}

}  // namespace
}  // namespace sylvanex
