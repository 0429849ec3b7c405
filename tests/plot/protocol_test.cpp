#include "plot/protocol.h"

#include <gtest/gtest.h>

#include "common/fatal.h"
#include "plot_harness.h"

namespace sylvanex {
namespace {

using testing::PlotHarness;
using testing::standardMenu;

// One simple drawing, so the tests see the protocol around it.
PlotOutcome draw(PlotHarness& h, PlotMenu menu = PlotMenu::kStandard,
                 std::string_view file = "fig11.ps") {
  return showPlot(h.ctx, menu, file, [](Canvas& c) {
    c.plssub(1, 1);
    c.plenv(0, 1, 0, 1, 0, 0);
  });
}

std::vector<std::string> passDevices(const PlotHarness& h) {
  std::vector<std::string> devices;
  for (const RecordedPass& p : h.canvas.passes()) devices.push_back(p.device + ":" + p.fileName);
  return devices;
}

TEST(PlotProtocol, EmptyReplyDrawsOnceOnTheScreenAndContinues) {
  PlotHarness h("\n");
  EXPECT_EQ(draw(h), PlotOutcome::kContinue);
  EXPECT_EQ(h.canvas.trace(), (std::vector<std::string>{
                                  "plsdev \"null\"",
                                  "plscol0 0 255 255 255",
                                  "plscol0 15 0 0 0",
                                  "plscolbg 255 255 255",
                                  "plinit",
                                  "plssub 1 1",
                                  "plenv 0 1 0 1 0 0",
                                  "plend",
                              }));
  EXPECT_EQ(h.out.str(), standardMenu());
}

TEST(PlotProtocol, AnswerSequencesGiveTheirPasses) {
  struct Case {
    const char* answers;
    std::vector<std::string> passes;  // device:file of each pass
    int menus;
  };
  const Case cases[] = {
      // a save draws once more, into the file, and shows the menu again
      {"s\nc\n", {"null:", "psc:fig11.ps"}, 2},
      {"S\n\n", {"null:", "psc:fig11.ps"}, 2},
      // a second save writes the same file again
      {"s\ns\nc\n", {"null:", "psc:fig11.ps", "psc:fig11.ps"}, 3},
      // replot draws on the screen again
      {"r\nc\n", {"null:", "null:"}, 2},
      {"R\nr\n\n", {"null:", "null:", "null:"}, 3},
      // replot after a save goes back to the screen
      {"s\nr\nc\n", {"null:", "psc:fig11.ps", "null:"}, 3},
      // anything else continues, "n" included where it is not offered
      {"c\n", {"null:"}, 1},
      {"y\n", {"null:"}, 1},
      {"n\n", {"null:"}, 1},
      {"x\n", {"null:"}, 1},
      {" s\n", {"null:"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    PlotHarness h(c.answers);
    EXPECT_EQ(draw(h), PlotOutcome::kContinue);
    EXPECT_EQ(passDevices(h), c.passes);
    std::string menus;
    for (int i = 0; i < c.menus; ++i) menus += standardMenu();
    EXPECT_EQ(h.out.str(), menus);
  }
}

TEST(PlotProtocol, SaveSelectsPostScriptBeforeThePassAndNotAgainInside) {
  PlotHarness h("s\nc\n");
  draw(h);
  const std::vector<std::string> trace = h.canvas.trace();
  const std::vector<std::string> betweenPasses(trace.begin() + 8, trace.begin() + 13);
  EXPECT_EQ(betweenPasses, (std::vector<std::string>{
                               "plsdev \"psc\"",
                               "plsfnam \"fig11.ps\"",
                               "plscol0 0 255 255 255",
                               "plscol0 15 0 0 0",
                               "plscolbg 255 255 255",
                           }));
  EXPECT_EQ(trace.at(13), "plinit");
}

TEST(PlotProtocol, NoMorePlotsIsOfferedAndAnsweredOnlyWhereAsked) {
  const std::string menu =
      "\n"
      " |************* plot options menu ***************|\n"
      " |-----------------------------------------------|\n"
      " | [s]ave  [c]ontinue  [r]eplot  [n]o more plots |\n"
      " |_______________________________________________|\n"
      "\n"
      " enter option number > ";
  for (const char* answer : {"n\n", "N\n"}) {
    PlotHarness h(answer);
    EXPECT_EQ(draw(h, PlotMenu::kWithNoMore, "fig1"), PlotOutcome::kNoMorePlots);
    EXPECT_EQ(h.out.str(), menu);
  }
  PlotHarness saved("s\nn\n");
  EXPECT_EQ(draw(saved, PlotMenu::kWithNoMore, "fig1"), PlotOutcome::kNoMorePlots);
  EXPECT_EQ(passDevices(saved), (std::vector<std::string>{"null:", "psc:fig1"}));
  PlotHarness goOn("\n");
  EXPECT_EQ(draw(goOn, PlotMenu::kWithNoMore, "fig1"), PlotOutcome::kContinue);
}

TEST(PlotProtocol, NoMenuDrawsOnceAndReadsNothing) {
  PlotHarness h("");  // any read would meet the end of input
  EXPECT_EQ(draw(h, PlotMenu::kNone, {}), PlotOutcome::kContinue);
  EXPECT_EQ(passDevices(h), (std::vector<std::string>{"null:"}));
  EXPECT_EQ(h.out.str(), "");
}

TEST(PlotProtocol, SaveThatCannotBeWrittenIsRefusedAndTheMenuComesBack) {
  // PLplot would retry the file and end the process; the save is refused first.
  PlotHarness h("s\nc\n");
  draw(h, PlotMenu::kStandard, "no-such-directory/graph.ps");
  EXPECT_EQ(passDevices(h), (std::vector<std::string>{"null:"}));
  EXPECT_TRUE(h.pass(0).find("plsfnam").empty());
  EXPECT_EQ(h.out.str(), standardMenu() +
                             " Cannot write the PostScript file no-such-directory/graph.ps; the "
                             "graph is not saved.\n" +
                             standardMenu());
}

TEST(PlotProtocol, EndOfInputAtTheMenuStopsTheRun) {
  PlotHarness h("");
  try {
    draw(h);
    FAIL() << "no stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.status(), ExitStatus::kEndOfInput);
  }
}

TEST(PlotProtocol, TitleFileNames) {
  struct Case {
    std::string title;
    std::string name;
  };
  const std::string letters58(58, 'x');
  const Case cases[] = {
      {"Standard Indices Running Average Correlations",
       "StandardIndicesRunningAverageCorrelations.ps"},
      {"  Original & Signal Free Chronology, Iter =  12   ",
       "Original&SignalFreeChronology,Iter=12.ps"},
      {"Mean Segment Length And Mean Tree Age" + std::string(23, ' '),
       "MeanSegmentLengthAndMeanTreeAge.ps"},
      // 58 to 60 characters without blanks keep them all
      {letters58, letters58 + ".ps"},
      {std::string(60, 'y'), std::string(60, 'y') + ".ps"},
      {"a " + letters58, "a" + letters58 + ".ps"},
      // the title field holds 60 characters
      {std::string(60, 'z') + "beyond", std::string(60, 'z') + ".ps"},
  };
  for (const Case& c : cases) EXPECT_EQ(titleFileName(c.title), c.name) << c.title;
}

}  // namespace
}  // namespace sylvanex
