// The command line: the program takes no arguments for its work but
// --graphs; --help and --version answer and exit without starting the
// dialogue; anything else is refused with the usage.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

// Outcome of one run; status stays -1 when the shell did not exit normally (e.g. killed by a
// signal), so a test expecting 0 or 5 fails instead of passing by accident.
struct Started {
  int status = -1;
  std::string out;
  std::string err;
};

// Starts the program in `dir` with `arguments`, standard input empty.
Started start(const Scratch& dir, const std::string& arguments) {
  // Unsetting DISPLAY keeps graph windows out of these runs, and reading standard input from
  // /dev/null means any question the program asks meets end of input at once rather than waiting;
  // both streams go to files in the scratch directory and are read back.
  const std::string command = "cd '" + dir.path().string() +
                              "' && env -u DISPLAY " SYLVANEX_BIN " " + arguments +
                              " < /dev/null > .out 2> .err";
  const int raw = std::system(command.c_str());
  Started s;
  // A run ended by a signal maps to -1, which no expectation below accepts.
  s.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  s.out = dir.read(".out");
  s.err = dir.read(".err");
  return s;
}

// Both usage lines: help must print them at the very start of standard output, and a refused
// argument must print them on standard error after its message and a line end.
constexpr std::string_view kUsage =
    "Usage: sylvanex [--graphs=screen|none|pdf|png|svg|ps]\n"
    "       sylvanex --help | --version\n";

TEST(CommandLine, HelpAndVersionAnswerAndExitWithoutTheDialogue) {
  Scratch dir;
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    const Started s = start(dir, help);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.err, "");
    // rfind with position 0 only matches at the start, so this checks that the output begins with
    // the usage.
    EXPECT_EQ(s.out.rfind(kUsage, 0), 0u) << s.out;
    // After the usage, the help text must mention list files, answer files, the README and two of
    // the graph choices.
    for (const char* told : {"list file", "sylvanex < answers.txt", "_answers.txt", "README",
                             "--graphs=none", "--graphs=png"})
      EXPECT_NE(s.out.find(told), std::string::npos) << told;
  }
  const Started v = start(dir, "--version");
  EXPECT_EQ(v.status, 0);
  // The version line is compared whole, line end included.
  EXPECT_EQ(v.out, "Sylvanex 1.0 (Sylvanex_Batch_MWRE)\n");
  // no banner, no question, no run-wide file
  EXPECT_FALSE(dir.exists("STD_Crns.txt"));
}

TEST(CommandLine, AnyOtherArgumentIsRefusedWithTheUsage) {
  Scratch dir;
  struct Case {
    const char* arguments;
    const char* message;
  };
  // Each message is checked as a prefix of standard error, so the last two cases only test its
  // beginning; "--help extra" names the extra word, and any two options together give the same
  // refusal.
  const Case cases[] = {
      {"example.lst", "sylvanex: unknown argument \"example.lst\""},
      {"--verbose", "sylvanex: unknown argument \"--verbose\""},
      {"--help extra", "sylvanex: unknown argument \"extra\""},
      {"--help --version", "sylvanex: one option at a time"},
      {"--graphs=pdf --help", "sylvanex: one option at a time"},
      {"--graphs", "sylvanex: \"--graphs\": --graphs takes one of screen, none, pdf, png, svg, ps"},
      {"--graphs=jpg", "sylvanex: \"--graphs=jpg\": --graphs takes one of"},
      {"--graphs=", "sylvanex: \"--graphs=\": --graphs takes one of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Started s = start(dir, c.arguments);
    // A refused command line exits with 5 and writes nothing on standard output.
    EXPECT_EQ(s.status, 5);
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(s.err.rfind(c.message, 0), 0u) << s.err;
    EXPECT_NE(s.err.find("\n" + std::string(kUsage)), std::string::npos);
  }
  // One scratch directory serves all eight cases, so this confirms that none of them began a run.
  EXPECT_FALSE(dir.exists("STD_Crns.txt"));
}

}  // namespace
}  // namespace sylvanex::e2e
