/*
 * Tests the interactive pith offset reader `pithy` by feeding it a script of answers and checking
 * both the offsets it returns and the text it writes to the console. `run` builds a new
 * ScriptedConsole on each call, so every case starts with fresh input and an empty transcript.
 * `runStops` expects a FatalStop to escape from the reader. Offset files are written into a
 * ScratchFolder by `offsetFile`, from the fixed sequence that `firstOffsets` produces. Answers
 * follow the prompt order: whether to use a file, the file name, the read method, the number of
 * header lines, and a format when method 2 is chosen.
 */
#include "input/pithy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/limits.h"
#include "scripted_console.h"

namespace sylvanex {
namespace {

using testing::ScratchFolder;
using testing::ScriptedConsole;

// Keeps the result together with the whole console transcript, so the checks can look at both
// after the scripted session is gone.
struct PithRun {
  PithOffsets result;
  std::string console;
  bool shows(const std::string& s) const { return console.find(s) != std::string::npos; }
};

// `dfile` defaults to "site.rwl", the name that the reader echoes back in its note about record
// order.
PithRun run(const std::string& answers, int nser, const std::string& dfile = "site.rwl") {
  ScriptedConsole session(answers);
  PithRun r;
  r.result = pithy(session.con, dfile, nser);
  r.console = session.text();
  return r;
}

// Returns the FatalStop that the reader throws. If nothing is thrown, the test is marked failed
// and a stop with kNormal status is returned, so the caller's status checks still run and fail
// too.
FatalStop runStops(const std::string& answers, int nser) {
  try {
    run(answers, nser);
  } catch (const FatalStop& stop) {
    return stop;
  }
  ADD_FAILURE() << "the run did not stop";
  return FatalStop({}, ExitStatus::kNormal);
}

std::vector<int> firstOffsets(int count) {
  std::vector<int> v;
  // Multiplying by 37 modulo 250 gives varied values in 0..249, such as 0, 37, 74 and, for k = 7,
  // 259 % 250 = 9. Offsets read in the wrong order or from the wrong columns therefore show up.
  for (int k = 0; k < count; ++k) v.push_back((k * 37) % 250);
  return v;
}

// Offsets right aligned in `width` columns after `lead` other characters.
std::string offsetFile(const std::vector<int>& offsets, const std::string& header, int width,
                       const std::string& lead = "") {
  std::string out = header;
  for (int v : offsets) {
    std::string f = std::to_string(v);
    // Each value is padded on the left to `width`. With width 3 and lead "ab", the value 37
    // becomes "ab 37", which the format (2x,i3) reads by skipping two columns and taking three.
    out += lead + std::string(static_cast<std::size_t>(width) - f.size(), ' ') + f + "\n";
  }
  return out;
}

TEST(Pithy, NoFileMeansEveryOffsetIsZero) {
  // An empty answer takes the default, false, shown in angle brackets; "F" and "f" also decline.
  for (const char* answer : {"\n", "F\n", "f\n"}) {
    auto r = run(answer, 5);
    EXPECT_EQ(r.result.pith, std::vector<int>(5, 0));
    EXPECT_EQ(r.result.pithok, 0);
    EXPECT_TRUE(r.shows(Console::promptLine("Use a pith offset file? [T]rue or <[F]>alse")));
  }
}

TEST(Pithy, ReadsFortyOffsetsAfterTwoHeaderLinesWithEitherMethod) {
  ScratchFolder folder("pith_methods");
  const auto offsets = firstOffsets(40);
  const std::string header = "Pith offsets of site\nseries in file order\n";
  const std::string inColumns = folder.file("p1.txt", offsetFile(offsets, header, 4));
  const std::string userFormat = folder.file("p2.txt", offsetFile(offsets, header, 3, "ab"));
  // The first script picks method 1 with 2 header lines. The second picks method 2 with 2 header
  // lines and then supplies the format.
  for (const auto& [answers, name] :
       {std::pair<std::string, std::string>{"T\n" + inColumns + "\n1\n2\n", inColumns},
        {"T\n" + userFormat + "\n2\n2\n(2x,i3)\n", userFormat}}) {
    SCOPED_TRACE(answers);
    auto r = run(answers, 40);
    EXPECT_EQ(r.result.pithok, 1);
    EXPECT_EQ(r.result.pith, offsets);
    EXPECT_TRUE(
        r.shows("\n NOTE: the order of pith offsets must follow the order\n"
                " of the file raw ring width records: site.rwl\n"));
    EXPECT_TRUE(r.shows(" Reading offset file: " + name + "\n"));
    EXPECT_TRUE(
        r.shows("\n 1Title Line: Pith offsets of site\n 2Title Line: series in file order\n"));
    EXPECT_TRUE(
        r.shows("==> \n\n Select method to read the offset information:\n"
                " Single column offset i.e.  <i4>   [1]\n"
                " User defined fortran format       [2]\n"));
    EXPECT_FALSE(r.shows("WARNING"));
  }
  // A separate run checks the prompt that asks for the format, which only method 2 shows.
  auto withFormat = run("T\n" + userFormat + "\n2\n2\n(2x,i3)\n", 40);
  EXPECT_TRUE(
      withFormat.shows(" Enter format to read just the \n offset values (within parentheses)\n"));
  EXPECT_TRUE(withFormat.shows(Console::promptLine("[e.g.,(2x,i3)]")));
}

TEST(Pithy, AReadErrorAsksWhetherToTryAgain) {
  ScratchFolder folder("pith_error");
  const std::string name = folder.file("p.txt", "5   \n7   \n9x  \n");
  // Another format that reads the first column only succeeds on the retry.
  auto r = run("T\n" + name + "\n1\n0\n\n2\n0\n(i1)\n", 3);
  EXPECT_EQ(r.result.pith, (std::vector<int>{5, 7, 9}));
  EXPECT_TRUE(
      r.shows("\n          There was an error reading the pith offset \n"
              "          values in file  : " +
              name +
              "\n"
              "          at line 3: 9x\n"
              "          Do you want to try again? or quit?\n"
              "          enter [\\] to quit  : "));
  // Different first and last positions prove the method menu was shown twice, so a retry starts
  // again at method selection.
  EXPECT_NE(r.console.find("Select method to read"), r.console.rfind("Select method to read"));

  // A backslash ends the run.
  auto stop = runStops("T\n" + name + "\n1\n0\n\\\n", 3);
  EXPECT_EQ(stop.status(), ExitStatus::kUserStop);
  EXPECT_EQ(stop.lines().back(), "          Program Terminating ");

  // A format text this reader cannot use is a read error too.
  auto badFormat = run("T\n" + name + "\n2\n0\n(2q4)\n\n1\n0\n\n2\n0\n(i1)\n", 3);
  EXPECT_TRUE(badFormat.shows("There was an error reading the pith offset"));
  EXPECT_EQ(badFormat.result.pith, (std::vector<int>{5, 7, 9}));
}

TEST(Pithy, AMissingFileAndAWrongMethodAreAskedAgain) {
  ScratchFolder folder("pith_again");
  const std::string name = folder.file("p.txt", "  10\n  20\n");
  // The missing file and the folder path are each followed by a return before the next name is
  // given. Method 3 is refused before method 1 is accepted.
  auto r = run("T\n" + folder.path("nosuch.txt") + "\n\n" + folder.path("") + "\n\n" + name +
                   "\n3\n0\n\n1\nx\n-1\n\n",
               2);
  EXPECT_EQ(r.result.pith, (std::vector<int>{10, 20}));
  EXPECT_TRUE(r.shows("\n\n          File > "));
  EXPECT_TRUE(
      r.shows(" < not found\n          Hit return to enter a new file name or / to quit program."));
  std::size_t notes = 0;
  for (auto p = r.console.find("NOTE: the order"); p != std::string::npos;
       p = r.console.find("NOTE: the order", p + 1))
    ++notes;
  EXPECT_EQ(notes, 3u);  // a missing file and a folder name are asked again
  EXPECT_TRUE(r.shows("==>           Please enter 1 or 2 \n          Hit RETURN and try again."));

  // A "/" at the file name prompt ends the run with the user-stop status.
  auto quit = runStops("T\n/\n", 2);
  EXPECT_EQ(quit.status(), ExitStatus::kUserStop);
}

TEST(Pithy, FewerOrMoreOffsetsThanSeries) {
  ScratchFolder folder("pith_count");
  const std::string three = folder.file("p.txt", "   1\n   2\n   3\n");
  // Fewer: the missing offsets are 0 and a warning says how many.
  auto fewer = run("T\n" + three + "\n1\n0\n", 5);
  EXPECT_EQ(fewer.result.pith, (std::vector<int>{1, 2, 3, 0, 0}));
  EXPECT_TRUE(
      fewer.shows(" WARNING: the pith offset file holds 3 offsets for 5 series;\n"
                  "          the offsets of the last 2 series are missing and set to 0.\n"));
  // More: the extra ones are ignored with a note.
  auto more = run("T\n" + three + "\n1\n0\n", 2);
  EXPECT_EQ(more.result.pith, (std::vector<int>{1, 2}));
  EXPECT_TRUE(
      more.shows(" WARNING: the pith offset file holds 3 offsets for 2 series;\n"
                 "          the last 1 offsets are ignored.\n"));
  // Offsets that are all 0 (the file of another data set, or one written
  // before the offsets were counted) are read, with a warning.
  const std::string zeros = folder.file("z.txt", "   0\n   0\n");
  auto allZero = run("T\n" + zeros + "\n1\n0\n", 2);
  EXPECT_EQ(allZero.result.pithok, 1);
  EXPECT_TRUE(allZero.shows(" WARNING: every offset in " + zeros +
                            " is 0: the series are aligned as if every\n"))
      << allZero.console;
  EXPECT_FALSE(fewer.shows("is 0: the series"));
  // Header lines beyond the end of the file leave no offsets at all.
  auto headersOnly = run("T\n" + three + "\n1\n9\n", 2);
  EXPECT_EQ(headersOnly.result.pith, (std::vector<int>{0, 0}));
  EXPECT_EQ(headersOnly.result.pithok, 1);
}

// What was read is shown, so offsets read from the wrong columns are seen at
// once; a file of more offsets than any data set can have is read like any
// file with extra offsets.
TEST(Pithy, WhatWasReadIsShownAndExtraOffsetsAreIgnored) {
  ScratchFolder folder("pith_limit");
  // The expected 3006 is kMaxSeries + 5, and the 2966 ignored offsets are 3006 minus the 40
  // series.
  const std::string over = folder.file("over.txt", offsetFile(firstOffsets(kMaxSeries + 5), "", 4));
  auto r = run("T\n" + over + "\n1\n0\n", 40);
  EXPECT_EQ(r.result.pith, firstOffsets(40));
  EXPECT_TRUE(
      r.shows(" WARNING: the pith offset file holds 3006 offsets for 40 series;\n"
              "          the last 2966 offsets are ignored.\n"));
  const auto all = firstOffsets(kMaxSeries + 5);
  std::string first;
  // The summary lists the first ten values read. Its smallest and largest values are taken over
  // every offset in the file, not just the 40 that are kept.
  for (int k = 0; k < 10; ++k) first += " " + std::to_string(all[static_cast<std::size_t>(k)]);
  EXPECT_TRUE(r.shows(" Pith offsets read: 3006 from " + over + "\n First offsets:" + first +
                      " ...; smallest " +
                      std::to_string(*std::min_element(all.begin(), all.end())) + ", largest " +
                      std::to_string(*std::max_element(all.begin(), all.end())) + "\n"))
      << r.console.substr(0, 3000);
}

}  // namespace
}  // namespace sylvanex
