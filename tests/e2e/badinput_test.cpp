// Inputs a user may really produce, and what the program must do with them:
// a clear message (naming the file and line where one applies), the right
// exit status, the run-wide files of an earlier run intact unless a data set
// was finished, no crash and no hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

// These four run-wide files get a marker line before each run, to see whether the run replaced
// them.
const char* kRunWide[] = {"STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt", "SSFSTB_Crns.txt"};

// Builds one fixed-column decade line. resize pads or cuts the id to 8 characters. The year is
// right-aligned in 4 columns and each value in 6, and wider numbers overrun their field instead of
// being cut. Example: ("N1", 1990, {100}) gives "N1" plus six spaces, "1990", then "   100".
std::string tucsonLine(const std::string& id, int year, const std::vector<int>& values) {
  std::string line = id;
  line.resize(8, ' ');
  std::string y = std::to_string(year);
  line += std::string(4 - std::min<std::size_t>(4, y.size()), ' ') + y;
  for (int v : values) {
    std::string f = std::to_string(v);
    line += std::string(6 - std::min<std::size_t>(6, f.size()), ' ') + f;
  }
  return line + "\n";
}

// Writes the data file and a list file naming it, the usual setup for one data set.
void dataFile(const Scratch& dir, const std::string& content) {
  dir.write("data.rwl", content);
  dir.write("list.lst", "data.rwl\n");
}

TEST(BadInputs, Table) {
  const std::vector<PreparedRun> cases = {
      {"empty list file",
       [](const Scratch& d) { d.write("list.lst", ""); },
       {},
       1,
       {" The list file list.lst names no data file.",
        " No data set was processed: this run has no results."}},
      {"list line naming a folder",
       [](const Scratch& d) {
         // A folder named as a data file cannot be opened as one.
         std::filesystem::create_directory(d / "site");
         d.write("list.lst", "site\n");
       },
       {},
       1,
       {" WTF! Error opening data file: site"}},
      {"empty data file",
       [](const Scratch& d) { dataFile(d, ""); },
       {},
       1,
       {"No series could be read from data file data.rwl", " Data set skipped",
        " Data sets processed: 0 of 1; skipped:",
        "   line 1 of list.lst: data.rwl: no series could be read from data.rwl",
        " No data set was processed: this run has no results."}},
      {"binary data file",
       [](const Scratch& d) {
         std::string junk;
         // A fixed sequence of 3000 bytes, the same on every run. Only the skip message is
         // expected.
         for (int k = 0; k < 3000; ++k) junk += static_cast<char>((k * 7919 + 13) % 256);
         dataFile(d, junk);
       },
       {},
       1,
       {" Data set skipped"}},
      {"tabs in a Tucson file",
       [](const Scratch& d) { dataFile(d, "SITE 1 title\nT1\t1990\t100\t110\t120\t999\n"); },
       {},
       1,
       {"WARNING: line 2 of data.rwl: tab characters in the fixed columns", " Data set skipped"}},
      {"series lacking its end marker",
       [](const Scratch& d) {
         // N1 has ten values and no 999, so N2's line falls inside N1. It is only a warning, and
         // the run still ends with status 0.
         dataFile(d, tucsonLine("N1", 1990, {100, 110, 120, 130, 140, 150, 160, 170, 180, 190}) +
                         tucsonLine("N2", 1990, {100, 110, 120, 130, 140, 150, 160, 170, 999}));
       },
       {},
       0,
       {"WARNING: line 2 of data.rwl: identifier N2 inside series N1 (is an end marker missing?)"}},
      {"year field of text inside a series",
       [](const Scratch& d) {
         // The middle line's year field "20x0" is not a number, so the whole line is dropped. The
         // next line's year 2010 then leaves 2000 to 2009 as missing values, and the run ends with
         // status 1.
         dataFile(d,
                  tucsonLine("Y1", 1990, {100, 110, 120, 130, 140, 150, 160, 170, 180, 190}) +
                      "Y1      20x0   100   110   120   130   140   150   160   170   180   190\n" +
                      tucsonLine("Y1", 2010, {100, 110, 999}));
       },
       {},
       1,
       {"WARNING: line 2 of data.rwl: cannot be read as data inside series Y1; its years are "
        "missing.",
        "WARNING: line 3 of data.rwl: year 2010 where 2000 was expected in series Y1; the years "
        "2000 to 2009 are missing.",
        " Series Y1       has  10 missing (negative) values in 2000 to 2009"}},
      {"negative value",
       [](const Scratch& d) {
         // A negative width inside the data ends in abnormal termination.
         dataFile(d, tucsonLine("N1", 1990, {100, 110, -5, 999}));
       },
       {},
       1,
       {" Series N1       has   1 missing (negative) values", "Abnormal termination"}},
      {"3002 series",
       [](const Scratch& d) {
         std::string text;
         // 3002 short series. Only the file name and the count 3001 are expected in the output.
         for (int i = 0; i < 3002; ++i)
           text += tucsonLine("S" + std::to_string(i), 1990, {100, 110, 999});
         dataFile(d, text);
       },
       {},
       1,
       {"data.rwl", "3001"}},
      {"series of 9002 values",
       [](const Scratch& d) {
         std::string text;
         // One series LONG written decade by decade from year -990, ten values of 100 per line.
         // The 8020 line holds two values and the end marker.
         for (int decade = -990; decade < 8030; decade += 10) {
           std::vector<int> v(10, 100);
           if (decade == 8020) v = {100, 100, 999};
           text += tucsonLine("LONG", decade, v);
         }
         dataFile(d, text);
       },
       {},
       1,
       {"data.rwl", "9001"}},
      {"pith file with fewer offsets than series",
       [](const Scratch& d) {
         d.synth("--series 6 --min-length 80 --max-length 90 --seed 8 data.rwl");
         // Two offsets for six synthetic series.
         d.write("data.pth", "   3\n   5\n");
         d.write("list.lst", "data.rwl\n");
       },
       {{"Opt <8> is default", "-2"},
        {"Use a pith offset file?", "T"},
        {"enter pith offset file name here", "data.pth"},
        {"Enter option number", "1"}},
       0,
       {" WARNING: the pith offset file holds 2 offsets for 6 series;",
        "the offsets of the last 4 series are missing and set to 0."}},
      {"pith file with more offsets than series",
       [](const Scratch& d) {
         d.synth("--series 3 --min-length 80 --max-length 90 --seed 8 data.rwl");
         // Five offsets for three series: the extra two are ignored with a warning, and the run
         // still ends with status 0.
         d.write("data.pth", "   3\n   5\n   1\n   2\n   2\n");
         d.write("list.lst", "data.rwl\n");
       },
       {{"Opt <8> is default", "-2"},
        {"Use a pith offset file?", "T"},
        {"enter pith offset file name here", "data.pth"},
        {"Enter option number", "1"}},
       0,
       {" WARNING: the pith offset file holds 5 offsets for 3 series;",
        "the last 2 offsets are ignored."}},
  };
  // Each case gets a fresh scratch folder, so no case sees another's files.
  for (const PreparedRun& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    for (const char* name : kRunWide) dir.write(name, "a block of an earlier run\n");
    runPrepared(c, dir);
    // Only a run that finished a data set replaces them.
    for (const char* name : kRunWide)
      EXPECT_EQ(dir.read(name) == "a block of an earlier run\n", c.status != 0) << name;
  }
}

// Every numeric question of the dialogue answered out of range first: each
// is asked again and the run completes with the answers that follow.
TEST(BadInputs, OutOfRangeAnswersAreAskedAgain) {
  Scratch dir;
  dir.synth("--series 6 --min-length 80 --max-length 90 --seed 8 data.rwl");
  dir.write("list.lst", "data.rwl\n");
  Conversation talk;
  // A prompt listed twice gets its answers in order, the out-of-range one first. The rejected
  // answers are "8" (outside 0 to 7), "X", "2", "-7", "12" and "3".
  talk.on("Signal Free list file name", "list.lst")
      .on("or [Q]uit", "8")
      .on("Compute Indices by", "X")
      .on("Take out radial growth differences", "2")
      .on("Opt <8> is default", "-7")
      .on("Opt <8> is default", "-5")
      .on("hit <RET> for 7", "12")
      .on("Robust is default", "2")
      .on("Default window width is 51 years", "3")
      .on("Smoothing spline (fixed Yrs cutoff)", "5")
      .on("Roll Your Own", "9");
  RunResult result = talk.run(dir);
  EXPECT_EQ(result.status, 0) << result.console;
  for (const char* text :
       {"WARNING: You must enter a value between 0 and 7",
        "Error reading input [R] or [S]. Try again or enter / to exit",
        "Curve fit option not available: -7", "Friedman tweeter not in admissible range",
        "Running RBAR window width must be .ge. 25"}) {
    EXPECT_TRUE(result.contains(text)) << text;
  }
  // A prompt shown at least twice proves the bad answer made it be asked again.
  EXPECT_GE(result.count("Remove radial growth differences between trees?"), 2);
  EXPECT_GE(result.count("Additional spline variance stabilization?"), 2);
  EXPECT_GE(result.count("Enter the signal free convergence test"), 2);
  // The log shows alpha 7, the default offered after "12" was rejected, together with option -5.
  EXPECT_NE(dir.read("data_out_vSylvanex_Batch_MWRE.txt")
                .find(" FRIEDMAN VARIABLE SPAN SMOOTHER AND ALPHA:  OPT   -5    7"),
            std::string::npos);
}

// A file with Windows line ends gives exactly the results of the same file
// with plain line ends.
TEST(BadInputs, WindowsLineEndsReadLikePlainOnes) {
  Scratch plain, windows;
  // Only plain is generated. windows gets the same bytes with each "\n" turned into "\r\n".
  plain.synth("--series 6 --min-length 80 --max-length 90 --seed 8 data.rwl");
  std::string crlf;
  for (char c : plain.read("data.rwl")) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  windows.write("data.rwl", crlf);
  for (const Scratch* dir : {&plain, &windows}) {
    // Both list files end in "\r\n", so the two folders differ only in the data file.
    dir->write("list.lst", "data.rwl\r\n");
    Conversation talk;
    talk.on("Signal Free list file name", "list.lst");
    ASSERT_EQ(talk.run(*dir).status, 0);
  }
  // The chronology tables must match byte for byte.
  EXPECT_EQ(windows.read("data_crns_col.txt"), plain.read("data_crns_col.txt"));
}

// End of input at each question of a default run: the run stops with the
// end-of-input message and status 2, never loops, and each run-wide file
// is either the earlier run's, as it was, or (stopped after the data set's
// blocks) the whole file of the complete run: never empty or cut short.
TEST(BadInputs, EndOfInputAtEveryQuestion) {
  Scratch dir;
  dir.synth("--series 5 --min-length 60 --max-length 70 --seed 8 data.rwl");
  dir.write("list.lst", "data.rwl\n");
  Conversation talk;
  talk.on("Signal Free list file name", "list.lst");
  // A full default run records every prompt shown and every answer given, which the loop below
  // replays.
  ASSERT_EQ(talk.run(dir).status, 0);
  const auto& prompts = talk.prompts();
  // Every recorded prompt but the last is tried.
  for (std::size_t k = 0; k + 1 < prompts.size(); ++k) {
    // Pauses go on at the end of input; every question stops the run.
    const std::string& shown = prompts[k];
    // A prompt with neither "==> " nor "enter option number >" counts as a pause and is skipped.
    const bool pause = shown.find("==> ") == std::string::npos &&
                       shown.find("enter option number >") == std::string::npos;
    if (pause) continue;
    SCOPED_TRACE("end of input at answer " + std::to_string(k) + ": " +
                 shown.substr(shown.size() > 80 ? shown.size() - 80 : 0));
    std::string script;
    // The script holds only the first k answers, so input ends while prompt k waits.
    for (std::size_t i = 0; i < k; ++i) script += talk.answers()[i] + "\n";
    Scratch again;
    again.write("data.rwl", dir.read("data.rwl"));
    again.write("list.lst", "data.rwl\n");
    for (const char* name : kRunWide) again.write(name, "a block of an earlier run\n");
    RunResult result = run(again, script, 120);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.contains("End of input while waiting for an answer"));
    for (const char* name : kRunWide) {
      const std::string text = again.read(name);
      // Each run-wide file must be either untouched or identical to the complete run's file, never
      // empty or partial.
      EXPECT_TRUE(text == "a block of an earlier run\n" || text == dir.read(name)) << name;
    }
  }
}

}  // namespace
}  // namespace sylvanex::e2e
