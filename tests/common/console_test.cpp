#include "common/console.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/fatal.h"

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

}  // namespace
}  // namespace sylvanex
