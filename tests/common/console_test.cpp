#include "common/console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/fatal.h"
#include "common/pseudo_terminal.h"
#include "common/textfile.h"

namespace sylvanex {
namespace {

TEST(Console, QuestionPutsThePromptMarkAtItsColumn) {
  std::istringstream in("R\n");
  std::ostringstream out;
  Console con(in, out);
  EXPECT_EQ(con.ask("Compute Indices by [R]atios or residual<[S]>"), "R");
  EXPECT_EQ(out.str().find("==> "), 49u);  // column 50
  out.str("");
  std::istringstream in2("x.lst\n");
  Console con2(in2, out);
  con2.ask("Signal Free list file name", 45);
  EXPECT_EQ(out.str(), " Signal Free list file name" + std::string(17, ' ') + "==> ");
}

TEST(Console, DefaultsAreWrittenOverABlankStart) {
  std::istringstream in("\n 5\n12345678901234\n7\r\n");
  std::ostringstream out;
  Console con(in, out);
  EXPECT_EQ(con.askWithDefault("q", "50"), "50");
  EXPECT_EQ(con.askWithDefault("q", "0"), "05");
  EXPECT_EQ(con.askWithDefault("q", "0"), "1234567890");  // cut to the buffer
  EXPECT_EQ(con.askWithDefault("q", "0"), "7");           // Windows line end dropped
}

TEST(Console, EndOfInputAtAQuestionStopsTheRun) {
  std::istringstream in("");
  std::ostringstream out;
  Console con(in, out);
  try {
    con.ask("Enter your value, hit <RET> for 50");
    FAIL() << "no stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.status(), ExitStatus::kEndOfInput);
    ASSERT_FALSE(stop.lines().empty());
    EXPECT_NE(stop.lines()[0].find("Enter your value"), std::string::npos);
  }
}

TEST(Console, EndOfInputAtAPauseGoesOn) {
  std::istringstream in("");
  std::ostringstream out;
  Console con(in, out);
  con.pause(" Hit RETURN to Quit");
  con.pause(" again");
  EXPECT_EQ(out.str(), " Hit RETURN to Quit\n again\n");
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Console, EveryLineReadGoesToTheAnswerFileAsRead) {
  // Lines read before the file is given (the list file question) are held
  // and written first; answers, pauses and menu replies alike; a Windows
  // line end is not carried over; the end of input adds nothing.
  const auto path = std::filesystem::path(::testing::TempDir()) / "console_answers.txt";
  std::istringstream in("missing.lst\nrun.lst\n\n  S \r\n/\n");
  std::ostringstream out;
  Console con(in, out);
  con.ask("Signal Free list file name", 45);
  con.ask("Signal Free list file name", 45);
  OutputFile answers(path.string(), FileMode::kRecord);
  con.recordAnswersTo(answers);
  EXPECT_EQ(readFile(path), "missing.lst\nrun.lst\n");  // on disk at once
  con.pause(" Hit <RET> to continue");
  EXPECT_EQ(con.askWithDefault("Compute Indices", "S", 1), "S");  // the file keeps "  S "
  EXPECT_EQ(con.readLine(), "/");
  con.pause(" Hit RETURN to Quit");  // end of input
  EXPECT_EQ(readFile(path), "missing.lst\nrun.lst\n\n  S \n/\n");
  con.stopRecording();
  answers.close();
}

TEST(Console, TypeAheadIsThrownAwayOnlyAtATerminal) {
  std::istringstream in("kept\n");
  std::ostringstream out;
  Console con(in, out);
  EXPECT_FALSE(con.discardTypeAhead());  // no terminal: nothing is touched
  EXPECT_EQ(con.readLine(), "kept");

  testing::PseudoTerminal tty;
  ASSERT_TRUE(tty.isOpen());
  con.setTerminal(tty.terminal());
  EXPECT_FALSE(con.discardTypeAhead());  // nothing typed
  tty.type("typed\n\n");
  ASSERT_GT(tty.pending(), 0);
  EXPECT_TRUE(con.discardTypeAhead());
  EXPECT_EQ(tty.pending(), 0);
}

}  // namespace
}  // namespace sylvanex
