// Runs repeated from their answer files: a run answered question by question
// leaves <list stem>_answers.txt, and that file on standard input in a fresh
// folder with the same list and data files gives the same console text and
// byte-identical output files, the answer file included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

namespace fs = std::filesystem;

// Runs the answer file of `original` in a fresh folder prepared the same way
// and checks that it repeats the run.
void expectRepeatedFromAnswerFile(const Scratch& original, const RunResult& first,
                                  const std::string& dataFiles) {
  ASSERT_TRUE(original.exists("run_answers.txt"));
  Scratch replay;
  replay.example(dataFiles);
  const RunResult again = run(replay, original.read("run_answers.txt"));
  EXPECT_EQ(again.status, first.status);
  EXPECT_TRUE(again.console == first.console) << again.console;
  expectSameFiles(original, replay);
}

TEST(Replay, DefaultRunWithASavedGraph) {
  Scratch dir;
  dir.example("pine.rwl\nlarch.rwl\n");
  Conversation talk;
  talk.on("Signal Free list file name", "run.lst")
      .on("enter option number", "s")  // the first graph, saved as PostScript
      .on("Want to try a different curve fit option?", "y");  // and one redo
  const RunResult result = talk.run(dir);
  ASSERT_EQ(result.status, 0) << result.console;
  // every line read, as read, the last RETURN (at "Hit RETURN to Quit") too
  EXPECT_EQ(dir.read("run_answers.txt"), talk.answerFile());
  EXPECT_TRUE(dir.exists("pine_mean_segment_length_and_age.ps"));
  expectRepeatedFromAnswerFile(dir, result, "pine.rwl\nlarch.rwl\n");
}

TEST(Replay, RegionalRunWithAPithOffsetFile) {
  Scratch dir;
  dir.example("larch.rwl\n");
  Conversation talk = larchRegionalWithPith();
  const RunResult result = talk.run(dir);
  ASSERT_EQ(result.status, 0) << result.console;
  ASSERT_TRUE(dir.exists("larch_RCScurves.txt"));
  EXPECT_EQ(dir.read("run_answers.txt"), talk.answerFile());
  expectRepeatedFromAnswerFile(dir, result, "larch.rwl\n");
}

TEST(Replay, RunStoppedWithSlashStopsAtTheSamePlace) {
  Scratch dir;
  dir.example("pine.rwl\n");
  Conversation talk;
  talk.on("Signal Free list file name", "run.lst").on("Default window width is 51", "/");
  const RunResult result = talk.run(dir);
  ASSERT_EQ(result.status, 3) << result.console;
  const std::vector<std::string> answers = dir.lines("run_answers.txt");
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(answers.back(), "/");
  expectRepeatedFromAnswerFile(dir, result, "pine.rwl\n");
}

TEST(Replay, InterruptedRunIsRepeatedToItsEndAndContinuedByHand) {
  // A run cut off by the end of its input after 10 answers...
  Scratch cut;
  cut.example("pine.rwl\n");
  Conversation talk;
  talk.on("Signal Free list file name", "run.lst");
  const RunResult stopped = talk.run(cut, 600, 10);
  ASSERT_EQ(stopped.status, 2) << stopped.console;
  EXPECT_EQ(cut.lines("run_answers.txt").size(), 10u);
  expectRepeatedFromAnswerFile(cut, stopped, "pine.rwl\n");

  // ...and continued from its answer file: the rest answered by RETURN gives
  // the run answered by RETURN throughout.
  Scratch continued, whole;
  continued.example("pine.rwl\n");
  whole.example("pine.rwl\n");
  const Script rest = Script().returns(400);
  ASSERT_EQ(run(continued, cut.read("run_answers.txt") + rest.text()).status, 0);
  ASSERT_EQ(run(whole, Script().answer("run.lst").returns(400)).status, 0);
  expectSameFiles(whole, continued);
}

TEST(Replay, AnswerFileIsNamedAfterTheListFileAndLandsInTheCurrentFolder) {
  Scratch dir;
  dir.synth("--example .");
  fs::create_directories(dir / "lists");
  dir.write("lists/site.v2.lst", "pine.rwl\n");
  const RunResult result =
      run(dir, Script().answer("nothing.lst").answer("lists/site.v2.lst").returns(400));
  ASSERT_EQ(result.status, 0) << result.console;
  ASSERT_TRUE(dir.exists("site_answers.txt"));
  const std::vector<std::string> answers = dir.lines("site_answers.txt");
  ASSERT_GE(answers.size(), 2u);
  // the name that was not found was read too, so it is in the file
  EXPECT_EQ(answers[0], "nothing.lst");
  EXPECT_EQ(answers[1], "lists/site.v2.lst");
}

TEST(Replay, RepeatingARunFromItsOwnAnswerFileInItsOwnFolder) {
  // The new answer file replaces the old one without cutting short the file
  // being read (a file longer than what standard input reads ahead: a long
  // line typed at the first pause).
  Scratch dir;
  dir.example("pine.rwl\n");
  const Script script =
      Script().answer("run.lst").answer(std::string(20000, 'x'), "at the first pause").returns(400);
  ASSERT_EQ(run(dir, script).status, 0);
  const std::string answers = dir.read("run_answers.txt");
  const std::string table = dir.read("pine_crns_col.txt");
  const std::string command = "cd '" + dir.path().string() +
                              "' && env -u DISPLAY " SYLVANEX_BIN
                              " < run_answers.txt > .console 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(dir.read("run_answers.txt"), answers);
  EXPECT_EQ(dir.read("pine_crns_col.txt"), table);
}

}  // namespace
}  // namespace sylvanex::e2e
