#include "plot/protocol.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "common/fatal.h"
#include "common/pseudo_terminal.h"
#include "common/textfile.h"
#include "plot_harness.h"

namespace sylvanex {
namespace {

using testing::PlotHarness;
using testing::standardMenu;

// One simple drawing, so the tests see the protocol around it.
PlotOutcome draw(PlotHarness& h, PlotMenu menu = PlotMenu::kStandard,
                 std::string_view file = "fig11") {
  return showPlot(h.ctx, menu, GraphId{"Ages", std::string(file)}, [](Canvas& c) {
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
  EXPECT_EQ(h.out.str(), standardMenu("Ages"));
}

TEST(PlotProtocol, AnswerSequencesGiveTheirPasses) {
  struct Case {
    const char* answers;
    std::vector<std::string> passes;  // device:file of each pass
  };
  const Case cases[] = {
      // a save draws once more, into the file, and shows the menu again
      {"s\nc\n", {"null:", "psc:fig11.ps"}},
      {"S\n\n", {"null:", "psc:fig11.ps"}},
      // a second save of the same graph writes its file again
      {"s\ns\nc\n", {"null:", "psc:fig11.ps", "psc:fig11.ps"}},
      // replot draws on the screen again
      {"r\nc\n", {"null:", "null:"}},
      {"R\nr\n\n", {"null:", "null:", "null:"}},
      // replot after a save goes back to the screen
      {"s\nr\nc\n", {"null:", "psc:fig11.ps", "null:"}},
      // anything else continues, "n" included where it is not offered
      {"c\n", {"null:"}},
      {"y\n", {"null:"}},
      {"n\n", {"null:"}},
      {"x\n", {"null:"}},
      {" s\n", {"null:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    PlotHarness h(c.answers);
    EXPECT_EQ(draw(h), PlotOutcome::kContinue);
    EXPECT_EQ(passDevices(h), c.passes);
    // after each pass the menu, after a save first the name of the file
    std::string console;
    for (const std::string& pass : c.passes) {
      if (pass.starts_with("psc:")) console += " Graph saved as fig11.ps\n";
      console += standardMenu("Ages");
    }
    EXPECT_EQ(h.out.str(), console);
  }
}

TEST(PlotProtocol, SaveSelectsUprightPostScriptBeforeThePassAndNotAgainInside) {
  PlotHarness h("s\nc\n");
  draw(h);
  const std::vector<std::string> trace = h.canvas.trace();
  const std::vector<std::string> betweenPasses(trace.begin() + 8, trace.begin() + 14);
  EXPECT_EQ(betweenPasses, (std::vector<std::string>{
                               "plsdev \"psc\"",
                               "plsfnam \"fig11.ps\"",
                               "plsori 1",
                               "plscol0 0 255 255 255",
                               "plscol0 15 0 0 0",
                               "plscolbg 255 255 255",
                           }));
  EXPECT_EQ(trace.at(14), "plinit");
  EXPECT_EQ(h.pass(0).orientation, 0);  // the screen keeps PLplot's landscape
  EXPECT_EQ(h.pass(1).orientation, 1);
}

TEST(PlotProtocol, SavesNeverReplaceADifferentGraphOfTheRun) {
  // One context for the run: the graphs below follow each other, each
  // answered with a save (twice for the third) and then RETURN. The names
  // begin with the data set's stem and a number tells apart the graphs of
  // one routine, whatever format each was saved in.
  PlotHarness h("s\n\npdf\n\nPNG\nsvg\n\ns\n\ns\n\ns\n\n");
  h.ctx.fileStem = "pine";
  draw(h, PlotMenu::kStandard, "fig11");
  draw(h, PlotMenu::kStandard, "fig11");
  draw(h, PlotMenu::kStandard, "fig1");  // saved twice: its own name again
  draw(h, PlotMenu::kStandard, "fig1");
  draw(h, PlotMenu::kStandard, "fig11");
  h.ctx.fileStem = "oak";  // the next data set of the list
  draw(h, PlotMenu::kStandard, "fig11");
  EXPECT_EQ(passDevices(h), (std::vector<std::string>{
                                "null:",
                                "psc:pine_fig11.ps",  //
                                "null:",
                                "pdfcairo:pine_fig11_2.pdf",  //
                                "null:",
                                "pngcairo:pine_fig1.png",
                                "svg:pine_fig1.svg",  //
                                "null:",
                                "psc:pine_fig1_2.ps",  //
                                "null:",
                                "psc:pine_fig11_3.ps",  //
                                "null:",
                                "psc:oak_fig11.ps",
                            }));
  std::vector<std::string> said;  // (the menu reply is not echoed: it shares the line)
  const std::string text = h.out.str(), saved = "Graph saved as ";
  for (std::size_t at = text.find(saved); at != std::string::npos; at = text.find(saved, at + 1))
    said.push_back(text.substr(at + saved.size(), text.find('\n', at) - at - saved.size()));
  EXPECT_EQ(said, (std::vector<std::string>{"pine_fig11.ps", "pine_fig11_2.pdf", "pine_fig1.png",
                                            "pine_fig1.svg", "pine_fig1_2.ps", "pine_fig11_3.ps",
                                            "oak_fig11.ps"}));
}

TEST(PlotProtocol, MenuAnswersThatSave) {
  // "s" and anything beginning with it save PostScript, as old answer files
  // expect; the other formats are typed by name, "svg" before "s".
  struct Case {
    const char* answer;
    const char* device;  // of the second pass; "" for none
  };
  const Case cases[] = {
      {"s", "psc"},        {"S", "psc"},         {"save", "psc"}, {"pdf", "pdfcairo"},
      {"PDF", "pdfcairo"}, {"png ", "pngcairo"}, {"svg", "svg"},  {"Svg", "svg"},
      {"ps", ""},          {"pd", ""},           {"p", ""},       {"jpg", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    PlotHarness h(std::string(c.answer) + "\n\n");
    draw(h);
    const std::size_t passes = std::string_view(c.device).empty() ? 1 : 2;
    ASSERT_EQ(h.canvas.passes().size(), passes);
    if (passes == 2) {
      EXPECT_EQ(h.pass(1).device, c.device);
    }
  }
}

TEST(PlotProtocol, SavedNamesHoldOnlyPortableCharactersAndStayBesideTheData) {
  struct Case {
    std::string stem, file, base;
  };
  const Case cases[] = {
      {"", "fig1", "fig1"},
      {"pine", "fig1", "pine_fig1"},
      {"my site, 2&3", "fig1b", "mysite23_fig1b"},
      // the folder of the data set is kept as it is: the graphs go beside it
      {"../data dir/site:a", "fig11", "../data dir/sitea_fig11"},
      {"sub/ca533", "Regional", "sub/ca533_Regional"},
  };
  for (const Case& c : cases) {
    PlotHarness h;
    h.ctx.fileStem = c.stem;
    EXPECT_EQ(graphFileBase(h.ctx, c.file), c.base) << c.stem;
  }
}

TEST(PlotProtocol, UnsavedFileNames) {
  struct Case {
    std::set<std::string> saved;
    const char* name;
    const char* chosen;
  };
  const Case cases[] = {
      {{}, "fig11", "fig11"},
      {{"fig1b"}, "fig11", "fig11"},
      {{"fig11"}, "fig11", "fig11_2"},
      {{"fig11", "fig11_2", "fig11_4"}, "fig11", "fig11_3"},
      {{"pine_fig1"}, "pine_fig1", "pine_fig1_2"},
  };
  for (const Case& c : cases) EXPECT_EQ(unsavedFileName(c.saved, c.name), c.chosen) << c.name;
}

TEST(PlotProtocol, AWindowSaysHowToGoOnBeforeItWaits) {
  // Screen passes in a window show the hint before plend; the file pass
  // does not, and neither does the null device (the tests above).
  PlotHarness h("r\ns\n\n");
  h.ctx.screenDevice = "xcairo";
  draw(h);
  const std::string hint = " " + std::string(kWindowHint) + "\n";
  EXPECT_EQ(h.out.str(), hint + standardMenu("Ages") + hint + standardMenu("Ages") +
                             " Graph saved as fig11.ps\n" + standardMenu("Ages"));
  EXPECT_EQ(passDevices(h), (std::vector<std::string>{"xcairo:", "xcairo:", "psc:fig11.ps"}));
}

TEST(PlotProtocol, AWindowOfSeveralPagesSaysSo) {
  PlotHarness h("\n");
  h.ctx.screenDevice = "xcairo";
  showPlot(h.ctx, PlotMenu::kStandard, GraphId{"Pages", "pages", 3}, [](Canvas& c) {
    for (int page = 0; page < 3; ++page) c.pladv(0);
  });
  EXPECT_EQ(h.out.str().rfind(" " + std::string(kWindowHint) +
                                  "\n This graph has 3 pages: press RETURN in the window after "
                                  "each.\n",
                              0),
            0u)
      << h.out.str();
}

TEST(PlotProtocol, KeysTypedIntoTheTerminalDuringAWindowDoNotAnswerTheMenu) {
  // The terminal is a pseudo-terminal; the menu answers come from the
  // console's own input. Keys typed at the terminal before the window is
  // acknowledged are thrown away (and said so) only when a window was shown.
  testing::PseudoTerminal tty;
  ASSERT_TRUE(tty.isOpen());
  const std::string ignored = " What was typed in this terminal while the graph was shown";
  for (const char* device : {"xcairo", "null"}) {
    SCOPED_TRACE(device);
    PlotHarness h("\n");
    h.ctx.screenDevice = device;
    h.con.setTerminal(tty.terminal());
    tty.type("\n");  // RETURN typed in the terminal
    ASSERT_GT(tty.pending(), 0);
    draw(h);
    const bool window = std::string(device) == "xcairo";
    EXPECT_EQ(h.out.str().find(ignored) != std::string::npos, window);
    EXPECT_EQ(tty.pending() == 0, window);
    tty.clear();
  }
}

TEST(PlotProtocol, NoMorePlotsIsOfferedAndAnsweredOnlyWhereAsked) {
  const std::string menu =
      "\n"
      " Graph: Ages\n"
      " |************* plot options menu ***************|\n"
      " |-----------------------------------------------|\n"
      " | [s]ave  [c]ontinue  [r]eplot  [n]o more plots |\n"
      " |  [s]ave is PostScript; or type pdf, png, svg  |\n"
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
  EXPECT_EQ(passDevices(saved), (std::vector<std::string>{"null:", "psc:fig1.ps"}));
  PlotHarness goOn("\n");
  EXPECT_EQ(draw(goOn, PlotMenu::kWithNoMore, "fig1"), PlotOutcome::kContinue);
}

TEST(PlotProtocol, RunsWithoutWindowsAskNothing) {
  // --graphs=none draws nothing; --graphs=<format> draws once, into the
  // file the menu would have named, and reads nothing either.
  PlotHarness none("");  // any read would meet the end of input
  none.ctx.mode = GraphMode::kNone;
  EXPECT_EQ(draw(none), PlotOutcome::kContinue);
  EXPECT_TRUE(none.canvas.passes().empty());
  EXPECT_EQ(none.out.str(), "");

  PlotHarness files("");
  files.ctx.mode = GraphMode::kFiles;
  files.ctx.fileFormat = GraphFormat::kPng;
  files.ctx.fileStem = "pine";
  EXPECT_EQ(draw(files, PlotMenu::kWithNoMore, "fig1"), PlotOutcome::kContinue);
  EXPECT_EQ(draw(files, PlotMenu::kWithNoMore, "fig1"), PlotOutcome::kContinue);
  // a graph without a menu on the screen is saved all the same
  EXPECT_EQ(draw(files, PlotMenu::kNone, "Raw"), PlotOutcome::kContinue);
  EXPECT_EQ(passDevices(files),
            (std::vector<std::string>{"pngcairo:pine_fig1.png", "pngcairo:pine_fig1_2.png",
                                      "pngcairo:pine_Raw.png"}));
  EXPECT_EQ(files.out.str(),
            " Graph saved as pine_fig1.png\n Graph saved as pine_fig1_2.png\n"
            " Graph saved as pine_Raw.png\n");
}

TEST(PlotProtocol, AWindowIsTitledWithItsGraphAndDataSet) {
  PlotHarness h("r\ns\n\n");
  h.ctx.screenDevice = "xcairo";
  h.ctx.dataSet = "pine.rwl";
  draw(h);
  std::vector<std::string> windows;
  for (const std::string& line : h.canvas.trace())
    if (line.starts_with("plwindow")) windows.push_back(line);
  // both screen passes, not the file pass
  EXPECT_EQ(windows, (std::vector<std::string>(2, "plwindow \"Sylvanex: pine.rwl: Ages\"")));
}

TEST(PlotProtocol, NoMenuDrawsOnceAndReadsNothing) {
  PlotHarness h("");  // any read would meet the end of input
  EXPECT_EQ(draw(h, PlotMenu::kNone), PlotOutcome::kContinue);
  EXPECT_EQ(passDevices(h), (std::vector<std::string>{"null:"}));
  EXPECT_EQ(h.out.str(), "");
}

TEST(PlotProtocol, SaveThatCannotBeWrittenIsRefusedAndTheMenuComesBack) {
  // PLplot would retry the file and end the process; the save is refused first.
  PlotHarness h("s\nc\n");
  h.ctx.fileStem = "no-such-directory/site";
  draw(h);
  EXPECT_EQ(passDevices(h), (std::vector<std::string>{"null:"}));
  EXPECT_TRUE(h.pass(0).find("plsfnam").empty());
  // The reason and what to do.
  EXPECT_EQ(h.out.str(), standardMenu("Ages") +
                             " Cannot write the PostScript file no-such-directory/site_fig11.ps (" +
                             std::strerror(ENOENT) + "): the graph is not saved.\n " +
                             writeAdvice(ENOENT) + "\n" + standardMenu("Ages"));
}

TEST(PlotProtocol, WithoutADisplayTheFirstGraphSaysSoOnceAndTheMenusStay) {
  struct Case {
    GraphMode mode;
    const char* screen;
    bool said;
  };
  for (const Case& c :
       {Case{GraphMode::kScreen, "null", true}, Case{GraphMode::kScreen, "xcairo", false},
        Case{GraphMode::kFiles, "null", false}, Case{GraphMode::kNone, "null", false}}) {
    PlotHarness h("\n\n");
    h.ctx.toldNoDisplay = false;
    h.ctx.mode = c.mode;
    h.ctx.screenDevice = c.screen;
    draw(h);
    draw(h);
    const std::string out = h.out.str();
    const std::size_t at = out.find("graphs are not shown.");
    EXPECT_EQ(at != std::string::npos, c.said) << c.screen;
    if (!c.said) continue;
    EXPECT_EQ(out.find("graphs are not shown.", at + 1), std::string::npos);  // once
    EXPECT_NE(out.find(" To keep a graph, type pdf, png, svg or s (PostScript) at its menu;\n"
                       " to save every graph, run the program with --graphs=pdf.\n"),
              std::string::npos);
    EXPECT_EQ(h.canvas.passes().size(), 2u);
    EXPECT_LT(at, out.find("plot options menu"));  // before the first menu
  }
  EXPECT_EQ(noDisplayNote(nullptr)[0], "No display (DISPLAY is not set): graphs are not shown.");
  EXPECT_EQ(noDisplayNote(":0")[0],
            "No window device of the plot library is installed: graphs are not shown.");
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
       "StandardIndicesRunningAverageCorrelations"},
      {"  Robust Original & Signal Free Chronology, Iter =  12   ",
       "RobustOriginalSignalFreeChronologyIter12"},
      {"Mean Segment Length And Mean Tree Age" + std::string(23, ' '),
       "MeanSegmentLengthAndMeanTreeAge"},
      {"Ring-Width 1.5 (mm/yr): a_b", "Ring-Width1.5mmyra_b"},
      // 58 to 60 characters without blanks keep them all
      {letters58, letters58},
      {std::string(60, 'y'), std::string(60, 'y')},
      {"a " + letters58, "a" + letters58},
      // the title field holds 60 characters
      {std::string(60, 'z') + "beyond", std::string(60, 'z')},
      // a title of nothing portable still names a file
      {"& , :", "graph"},
  };
  for (const Case& c : cases) EXPECT_EQ(titleFileBase(c.title), c.name) << c.title;
}

}  // namespace
}  // namespace sylvanex
