// Runs with --graphs: "none" asks no plot menu and draws nothing; a format
// saves every graph of the run in it, named by its data set, without a
// window or a menu; the answer file of such a run repeats it with the same
// option. And a data file named where the list file is asked runs as a list
// of itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

TEST(GraphsOption, AFormatSavesEveryGraphWithoutAMenuAndItsAnswerFileReplays) {
  // The same data set shown on the (null) screen: how many graphs it has.
  Scratch screen;
  screen.example("pine.rwl\n");
  Conversation plain;
  plain.on("Signal Free list file name", "run.lst");
  const RunResult shown = plain.run(screen);
  ASSERT_EQ(shown.status, 0) << shown.console;
  const int menus = shown.count("enter option number");

  Scratch dir;
  dir.example("pine.rwl\n");
  Conversation talk;
  talk.argument("--graphs=png").on("Signal Free list file name", "run.lst");
  const RunResult result = talk.run(dir);
  ASSERT_EQ(result.status, 0) << result.console;
  EXPECT_FALSE(result.contains("plot options menu"));
  EXPECT_FALSE(result.contains("Graph window"));
  // Every graph with a menu on the screen, and the three Original and
  // Final graphs that have none there.
  const std::vector<std::string> names = savedGraphNames(result.console);
  EXPECT_EQ(static_cast<int>(names.size()), menus + 3);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  for (const char* name : {"pine_first_and_final_measurements.png",
                           "pine_first_and_final_curves.png", "pine_first_and_final_indices.png",
                           "pine_power_spectra.png", "pine_power_spectra_10yr.png"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(name.starts_with("pine_") && name.ends_with(".png"));
    EXPECT_EQ(dir.read(name).rfind("\x89PNG", 0), 0u);
    EXPECT_FALSE(dir.exists(name + ".part"));
  }
  // The chronologies are those of the run on the screen.
  for (const char* file : {"pine_crns_col.txt", "STD_Crns.txt", "pine_Ssf_RBAR.txt"})
    EXPECT_EQ(dir.read(file), screen.read(file)) << file;

  // Its answer file, given back with the same option, repeats it.
  Scratch replay;
  replay.example("pine.rwl\n");
  const RunResult again = run(replay, dir.read("run_answers.txt"), 600, "--graphs=png");
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(again.console == result.console) << again.console;
  expectSameFiles(dir, replay);
}

TEST(GraphsOption, NoneAsksNoPlotMenuAndSavesNothing) {
  Scratch dir;
  dir.example("pine.rwl\nlarch.rwl\n");
  Conversation talk;
  talk.argument("--graphs=none")
      .on("Signal Free list file name", "run.lst")
      .on("Opt <8> is default", "-2", -1);
  const RunResult result = talk.run(dir);
  ASSERT_EQ(result.status, 0) << result.console;
  EXPECT_FALSE(result.contains("plot options menu"));
  EXPECT_FALSE(result.contains("Graph saved as"));
  for (const std::string& file : outputFiles(dir))
    EXPECT_FALSE(file.ends_with(".ps") || file.ends_with(".svg")) << file;
  EXPECT_TRUE(dir.exists("larch_RCScurves.txt"));
  // the summary figures are made all the same
  EXPECT_TRUE(dir.exists("pine_summary.pdf") && dir.exists("larch_summary.png"));
  const RunResult again = [&] {
    Scratch replay;
    replay.example("pine.rwl\nlarch.rwl\n");
    RunResult r = run(replay, dir.read("run_answers.txt"), 600, "--graphs=none");
    expectSameFiles(dir, replay);
    return r;
  }();
  EXPECT_EQ(again.status, 0);
}

TEST(GraphsOption, AnOldAnswerFileThatSavesAGraphStillSavesPostScript) {
  // An answer file as runs before the menu offered other formats wrote it:
  // "s" at the first plot menu (then RETURN at the menu shown again), RETURN
  // at every other question.
  const std::size_t before = answersBeforeFirstPlotMenu("pine.rwl\n");
  Scratch dir;
  dir.example("pine.rwl\n");
  const RunResult result =
      run(dir, "run.lst\n" + std::string(before - 1, '\n') + "s\n" + std::string(400, '\n'));
  ASSERT_EQ(result.status, 0) << result.console;
  EXPECT_EQ(savedGraphNames(result.console),
            (std::vector<std::string>{"pine_mean_segment_length_and_age.ps"}));
  EXPECT_EQ(dir.read("pine_mean_segment_length_and_age.ps").rfind("%!PS", 0), 0u);
}

TEST(ListQuestion, ADataFileNamedThereRunsAsAListOfItself) {
  Scratch dir;
  dir.example("pine.rwl\n");
  Conversation talk;
  talk.on("Signal Free list file name", "pine.rwl");
  const RunResult result = talk.run(dir);
  ASSERT_EQ(result.status, 0) << result.console;
  EXPECT_TRUE(
      result.contains(" pine.rwl is a data file (Tucson ring widths), not a list of data files:\n"
                      " it is run as a list that names this one file.\n"))
      << result.console;
  EXPECT_TRUE(dir.exists("pine_crns_col.txt"));
  EXPECT_TRUE(dir.exists("pine_answers.txt"));
  // One data set, the same chronology as listed in a list file.
  Scratch listed;
  listed.example("pine.rwl\n");
  Conversation plain;
  plain.on("Signal Free list file name", "run.lst");
  ASSERT_EQ(plain.run(listed).status, 0);
  EXPECT_EQ(dir.read("pine_crns_col.txt"), listed.read("pine_crns_col.txt"));
}

TEST(ListQuestion, AListWhoseFirstNameIsMissingStaysAList) {
  // Its first name is not a file, but the list does not read as ring widths
  // either: the usual message for the missing data file, nothing else.
  Scratch dir;
  dir.example("pine.rwl\n");
  dir.write("odd.lst", "# sites of 2024\n\nPINE 1998.rwl\npine.rwl\n");
  Conversation talk;
  talk.on("Signal Free list file name", "odd.lst");
  const RunResult result = talk.run(dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(result.contains("is a data file")) << result.console;
  EXPECT_TRUE(result.contains(" WTF! Error opening data file: PINE 1998.rwl")) << result.console;
}

}  // namespace
}  // namespace sylvanex::e2e
