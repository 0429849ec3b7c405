// The option dialogue and the run sequence, end to end: the answers a user
// gives, what the console shows, what the log records and which files exist.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

// Suffix of the per-data-set log: "site" + kLog is "site_out_vSylvanex_Batch_MWRE.txt".
const std::string kLog = "_out_vSylvanex_Batch_MWRE.txt";

// Every test gets a fresh scratch directory holding one synthetic data set, site.rwl, and a list
// file naming it.
class Dialogue : public ::testing::Test {
 protected:
  void SetUp() override {
    // Eight series, seed 5, lengths 90 to 140; later tests count blocks by the site header this
    // data carries.
    dir_.synth("--series 8 --seed 5 --min-length 90 --max-length 140 --spread 40 site.rwl");
    // The list file holds one data set name per line.
    dir_.write("site.lst", "site.rwl\n");
  }
  Scratch dir_;
};

TEST_F(Dialogue, AllDefaults) {
  // Only the list file question is given an answer here; the log lines checked below are what the
  // program writes for its default options.
  Conversation talk;
  talk.on("Signal Free list file name", "site.lst");
  RunResult result = talk.run(dir_);
  // ASSERT ends the test on failure so the reads below do not run against files a failed run never
  // wrote; the console is shown to explain why.
  ASSERT_EQ(result.status, 0) << result.console;
  std::string log = dir_.read("site" + kLog);
  // The lines are substrings of the log, spelled exactly as the program writes them.
  for (const char* line :
       {" TREE-RING INDICES ARE CALCULATED AS RESIDUALS FROM EXPECTED GROWTH",
        " ADAPTIVE POWER TRANSFORMATIONS APPLIED TO THE TREE-RING DATA",
        " RADIAL GRWOTH DIFFERENCES HAVE BEEN LEFT IN THE DATA.",
        " CURVE FIT OPTION AT THE BEGINNING:",
        " AGE-DEPENDENT SPLINE WITH END INCREASING ALLOWED AND START:  OPT    8   50 YEARS",
        " TUKEY ROBUST BIWEIGHT MEAN CHRONOLOGY CALCULATED:      2",
        " RUNNING RBAR WINDOW WIDTH FOR VARIANCE STABILIZATION:    51",
        " ADDITIONAL SPLINE VARIANCE STABILIZATION OPTION: AGE-DEPENDENT SPLINE",
        " TARVIK CONVERGENCE CRITERIA USED - SHOULD BE FASTER TO CONVERGE",
        " THE SERIES HAVE HAD ADAPTIVE POWER TRANSFORMATIONS APPLIED", "(<0.0001 CHANGE):"}) {
    // The failing line is printed with the failure, so one missing line does not hide the others.
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  for (const char* file : {"site_crns_col.txt", "site_crns_tuc.txt", "site_spectra.txt"})
    EXPECT_TRUE(dir_.exists(file)) << file;

  // The same answers from a plain answer file drive the same run.
  Scratch replay;
  // The replay runs in a separate directory with a copy of the same data, fed the recorded answers
  // as plain standard input; the column chronology must match byte for byte.
  replay.write("site.rwl", dir_.read("site.rwl"));
  replay.write("site.lst", "site.rwl\n");
  RunResult again = run(replay, talk.answerFile());
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(replay.read("site_crns_col.txt"), dir_.read("site_crns_col.txt"));
}

}  // namespace
}  // namespace sylvanex::e2e

namespace sylvanex::e2e {
namespace {

// The search restarts one character after each hit, so overlapping matches count: "aa" in "aaa"
// gives 2.
int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Where the system does not say whether the program reads its input, the
// harness goes by the text: every question and pause of the dialogue
// (src/common/console.* and the texts written before each read) ends the way
// it recognises; the ends of ordinary output do not.
TEST(Harness, RecognisesEveryPromptAndPauseOfTheProgram) {
  // shown is the end of the console text when the program may be waiting, and waits is whether the
  // harness must treat it as a question or pause.
  struct Case {
    const char* shown;
    bool waits;
  };
  // The false cases show that a trailing line end, or a label ending in ": " that is followed by a
  // value, is not taken for a prompt, and that an empty console is not one either.
  const Case cases[] = {
      {" Signal Free list file name                     ==> ", true},
      {" enter  option  (x to start over)  ==> ", true},
      {"|_______________________________________________|\n\n enter option number > ", true},
      {" more <ret> or return to main program <m> ", true},
      {" more <ret>, read to end <e>, return to main program <m> ", true},
      {" [Program assumes Col_1 contains the X values] : ", true},
      {" pad the records [can not be spaces, if ******* enter *] : ", true},
      {" Enter a value between  [0-7]       : ", true},
      {"          enter [\\] to quit  : ", true},
      {" Hit <RET> to continue and signal free your heart away", true},
      {"                   Hit RETURN to Continue", true},
      {" Hit RETURN to Quit", true},
      {" Hit RETURN to stop", true},
      {" Hit Return to Continue", true},
      {" Hit return to continue ", true},
      {" Hit return to continue ...", true},
      {"  <Hit Return to continue>", true},
      {"          Hit return to enter a new file name or / to quit program.", true},
      {"          Hit RETURN and try again.", true},
      // Ordinary output, complete or cut where the output buffer ended.
      {" Okay, let us begin:\n", false},
      {" Hit RETURN to Continue\n Running RBAR window length:    51\n", false},
      {" Constant added to all measurements to aid convergence: ", false},
      {" Running RBAR window length: ", false},
      {" Spline filter in years (fixed .ge. 10)", false},
      {"", false},
  };
  // The shown text is printed with any mismatch, so each case is identified.
  for (const Case& c : cases) EXPECT_EQ(isPrompt(c.shown), c.waits) << c.shown;
}

// In strict mode every question the run asks must be named; empty answers take each default, so
// this list is the whole dialogue of a default run and unexpected stays empty.
TEST_F(Dialogue, StrictConversationNamesEveryQuestionOfADefaultRun) {
  Conversation talk;
  talk.strict()
      .on("Signal Free list file name", "site.lst")
      .on("Hit <RET> to continue and signal free your heart away", "")
      .on("or [Q]uit", "")
      .on("Compute Indices by [R]atios or residual<[S]>", "")
      .on("Power transform data?", "")
      .on("Take out radial growth differences", "")
      .on("Opt <8> is default", "")
      .on("hit <RET> for 50", "")
      .on("Force the spline to be non-increasing", "")
      .on("Robust is default", "")
      .on("Default window width is 51 years", "")
      .on("Smoothing spline (fixed Yrs cutoff)", "")
      .on("Roll Your Own", "")
      .on("enter option number > ", "", -1)
      .on("Happy with this spline stabilization? <Y>/N", "", -1)
      .on("Want to try a different curve fit option? y/<n>", "")
      .on("Detrend the next data set in the same way?", "")
      .on("Hit RETURN to Quit", "");
  RunResult result = talk.run(dir_);
  // unexpected holds the text of a question no entry matched; empty means every question was
  // named.
  EXPECT_EQ(result.unexpected, "");
  EXPECT_EQ(result.status, 0) << result.console;
}

// Only the first two questions are named, so the run stops at the third.
TEST_F(Dialogue, StrictConversationStopsAtTheFirstQuestionItDoesNotExpect) {
  Conversation talk;
  talk.strict()
      .on("Signal Free list file name", "site.lst")
      .on("Hit <RET> to continue and signal free your heart away", "");
  RunResult result = talk.run(dir_);
  // A stopped strict run reports -1, two answers were given, and the run ended before any
  // chronology file was written.
  EXPECT_EQ(result.status, -1);
  EXPECT_NE(result.unexpected.find("or [Q]uit"), std::string::npos) << result.unexpected;
  EXPECT_EQ(talk.answers().size(), 2u);
  EXPECT_FALSE(dir_.exists("site_crns_col.txt"));
}

// With "R" (ratios) the power transformation question is not asked at all, and the log records
// ratios with no power transformation line.
TEST_F(Dialogue, RatiosWithoutPowerTransformation) {
  Conversation talk;
  talk.on("Signal Free list file name", "site.lst")
      .on("Compute Indices by [R]atios or residual<[S]>", "R");
  RunResult result = talk.run(dir_);
  ASSERT_EQ(result.status, 0) << result.console;
  EXPECT_FALSE(result.contains("Power transform data?"));
  std::string log = dir_.read("site" + kLog);
  EXPECT_NE(log.find(" TREE-RING INDICES ARE CALCULATED AS RATIOS OF EXPECTED GROWTH"),
            std::string::npos);
  EXPECT_EQ(log.find("ADAPTIVE POWER"), std::string::npos);
  // These four files are written for a ratio run.
  for (const char* file : {"site_STD_RAW_Data.txt", "site_STD_RAW_Curves.txt",
                           "site_STD_RAW_Ratios.txt", "site_SSF_RAW_Ratios.txt"})
    EXPECT_TRUE(dir_.exists(file)) << file;
}

// Option 9 fits a spline whose stiffness is the median segment length printed on the console.
TEST_F(Dialogue, MedianSegmentLengthSpline) {
  Conversation talk;
  talk.on("Signal Free list file name", "site.lst").on("Opt <8> is default", "9");
  RunResult result = talk.run(dir_);
  ASSERT_EQ(result.status, 0) << result.console;
  // The median length printed in the segment statistics is the spline's stiffness.
  auto at = result.console.find("Segment length statistics:");
  ASSERT_NE(at, std::string::npos);
  // The console line from "Segment length statistics:" up to its line end.
  std::string line = result.console.substr(at, result.console.find('\n', at) - at);
  // The median sits in the six characters at column 41; stoi skips the leading spaces, so "    87"
  // gives 87.
  const int median = std::stoi(line.substr(29 + 12, 6));
  std::string log = dir_.read("site" + kLog);
  // The log prints the option value right-aligned in five characters: a median of 87 gives "OPT
  // 87", matching the default "OPT    8".
  EXPECT_NE(log.find(" SPLINE FILTER IN YEARS (FIXED) .GE. 10:  OPT" +
                     std::string(5 - std::to_string(median).size(), ' ') + std::to_string(median)),
            std::string::npos)
      << log;
}

// The same question is answered twice in order: 24 is refused as below 25 and asked again; 30 is
// accepted but raised to the odd width 31, which the log records.
TEST_F(Dialogue, RbarWindowChecks) {
  Conversation talk;
  talk.on("Signal Free list file name", "site.lst")
      .on("Default window width is 51 years", "24")
      .on("Default window width is 51 years", "30");
  RunResult result = talk.run(dir_);
  ASSERT_EQ(result.status, 0) << result.console;
  EXPECT_TRUE(result.contains(" Running RBAR window width must be .ge. 25"));
  EXPECT_TRUE(result.contains(" Running RBAR window width increased to make it odd:    31"));
  EXPECT_NE(
      dir_.read("site" + kLog).find(" RUNNING RBAR WINDOW WIDTH FOR VARIANCE STABILIZATION:    31"),
      std::string::npos);
}

// Option 0 averages the raw data, so the chronologies are named Raw and Adj instead of the
// standard names, and a raw RBAR file is written.
TEST_F(Dialogue, RawDataAverageNamesTheChronologiesRawAndAdj) {
  Conversation talk;
  talk.on("Signal Free list file name", "site.lst").on("Opt <8> is default", "0");
  RunResult result = talk.run(dir_);
  ASSERT_EQ(result.status, 0) << result.console;
  EXPECT_NE(dir_.read("site" + kLog).find(" NO DETRENDING (MEAN OF RAW DATA):  OPT    0"),
            std::string::npos);
  EXPECT_EQ(dir_.lines("site_crns_col.txt").at(0),
            "  Year  SSize  RawCrn  AdjCrn  RawSig  AdjSig  RawSee  AdjSee  RawStb  AdjStb");
  std::string tucson = dir_.read("site_crns_tuc.txt");
  for (const char* tag : {"rawcrn", "adjcrn", "rawstb", "adjstb"})
    EXPECT_NE(tucson.find(tag), std::string::npos) << tag;
  EXPECT_TRUE(dir_.exists("site_Raw_RBAR.txt"));
  // The spectra keep the standard names: the engine ran the option as 6.
  EXPECT_EQ(dir_.lines("site_spectra.txt").at(0), " FREQUENCY   POWER_STD_CRN   POWER_SSF_CRN");
}

// Option 5 is refused with a message and the question comes back; 3 is then accepted and logged as
// linear regression.
TEST_F(Dialogue, UnavailableCurveFitOptionIsAskedAgain) {
  Conversation talk;
  talk.on("Signal Free list file name", "site.lst")
      .on("Opt <8> is default", "5")
      .on("Opt <8> is default", "3");
  RunResult result = talk.run(dir_);
  ASSERT_EQ(result.status, 0) << result.console;
  EXPECT_TRUE(result.contains(" Curve fit option not available: 5"));
  EXPECT_NE(dir_.read("site" + kLog).find(" LINEAR REGRESSION ANY SLOPE:  OPT    3"),
            std::string::npos);
}

// Answering "y" to the different curve fit question makes the same data set be read again and its
// options be asked again, so the log shows two beginnings and a change line, while the long radial
// growth text appears only on the first pass.
TEST_F(Dialogue, RedoReadsTheDataAgain) {
  Conversation talk;
  talk.on("Signal Free list file name", "site.lst")
      .on("Want to try a different curve fit option?", "y")
      .on("Opt <8> is default", "4", 2);
  RunResult result = talk.run(dir_);
  ASSERT_EQ(result.status, 0) << result.console;
  EXPECT_TRUE(result.contains(" Data set number   1 has been read in again: site.rwl"));
  EXPECT_FALSE(result.contains("Data set number   2"));
  std::string log = dir_.read("site" + kLog);
  EXPECT_EQ(occurrences(log, " CURVE FIT OPTION AT THE BEGINNING:"), 2);
  EXPECT_NE(log.find(" SIGNAL FREE CURVE FIT OPTION CHANGED FOR DATA SET: site.rwl"),
            std::string::npos);
  // The long radial growth text only on the first pass.
  EXPECT_EQ(occurrences(result.console, "Truth or dare!"), 1);
}

// Only "y" asks for a redo; "yes" spelled out lets the run go on without reading the data again.
TEST_F(Dialogue, YesInFullIsNotARedo) {
  Conversation talk;
  talk.on("Signal Free list file name", "site.lst")
      .on("Want to try a different curve fit option?", "yes");
  RunResult result = talk.run(dir_);
  ASSERT_EQ(result.status, 0);
  EXPECT_FALSE(result.contains("has been read in again"));
}

// Two data sets: "n" declines carrying the options over, so the curve fit question is asked for
// each; "/" at the second one stops the run with status 3.
TEST_F(Dialogue, SlashStopsTheRunAndKeepsFinishedBlocks) {
  dir_.synth("--series 6 --seed 9 --min-length 90 --max-length 120 second.rwl");
  dir_.write("two.lst", "site.rwl\nsecond.rwl\n");
  Conversation talk;
  talk.on("Signal Free list file name", "two.lst")
      .on("This is your default now. So, Yes or No? <Y>/N", "n")
      .on("Opt <8> is default", "8")
      .on("Opt <8> is default", "/");
  RunResult result = talk.run(dir_);
  EXPECT_EQ(result.status, 3) << result.console;
  // The first data set's blocks are complete in every run-wide file.
  for (const char* name : {"STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt", "SSFSTB_Crns.txt"}) {
    std::string text = dir_.read(name);
    // Each block of a run-wide file carries the synthetic site header once, so one occurrence
    // means only the first data set's block was written, and written whole.
    EXPECT_EQ(occurrences(text, "SYNTH  1 Sylvanex synthetic site"), 1) << name;
    EXPECT_NE(text.find("site.r"), std::string::npos) << name;
  }
}

TEST_F(Dialogue, EndOfInputMidRunKeepsFinishedBlocks) {
  dir_.synth("--series 6 --seed 9 --min-length 90 --max-length 120 second.rwl");
  dir_.write("two.lst", "site.rwl\nsecond.rwl\n");
  Conversation first;
  first.on("Signal Free list file name", "two.lst");
  first.run(dir_);
  // Replay the answers up to the second data set's first question, then end the input.
  std::string script;
  // prompts()[i] is the question that answers()[i] replied to; the copy stops before the first
  // question about the second data set.
  for (std::size_t i = 0; i < first.answers().size(); ++i) {
    if (first.prompts()[i].find("Data set number   2") != std::string::npos) break;
    script += first.answers()[i] + "\n";
  }
  Scratch again;
  again.write("site.rwl", dir_.read("site.rwl"));
  again.write("second.rwl", dir_.read("second.rwl"));
  again.write("two.lst", "site.rwl\nsecond.rwl\n");
  // The input ends there, so the run exits with status 2, reports end of input, and the run-wide
  // file keeps exactly the first data set's block.
  RunResult result = run(again, script);
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(result.contains("End of input"));
  EXPECT_EQ(occurrences(again.read("STD_Crns.txt"), "SYNTH  1 Sylvanex synthetic site"), 1);
}

// Option 4 is chosen once: the option menu is shown a single time, the reuse message appears three
// times, the later data sets' logs record option 4, and each run-wide file has one block per data
// set.
TEST_F(Dialogue, SameWayCarriesTheOptionAndThreeDataSetsLeaveThreeBlocks) {
  dir_.synth("--series 6 --seed 9 --min-length 90 --max-length 120 second.rwl");
  dir_.synth("--series 7 --seed 10 --min-length 90 --max-length 120 third.rwl");
  dir_.write("three.lst", "site.rwl\nsecond.rwl\nthird.rwl\n");
  Conversation talk;
  talk.on("Signal Free list file name", "three.lst").on("Opt <8> is default", "4");
  RunResult result = talk.run(dir_);
  ASSERT_EQ(result.status, 0) << result.console;
  EXPECT_EQ(occurrences(result.console, "General Curve fit options:"), 1);
  EXPECT_EQ(occurrences(result.console, " Same signal free curve fit option used next:     4"), 3);
  for (const char* stem : {"second", "third"}) {
    EXPECT_NE(dir_.read(std::string(stem) + kLog).find(" LINEAR REGRESSION NEG SLOPE:  OPT    4"),
              std::string::npos)
        << stem;
  }
  for (const char* name : {"STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt", "SSFSTB_Crns.txt"})
    EXPECT_EQ(occurrences(dir_.read(name), "SYNTH  1 Sylvanex synthetic site"), 3) << name;
}

}  // namespace
}  // namespace sylvanex::e2e

namespace sylvanex::e2e {
namespace {

// Twenty series with pith offsets: option -2 is the regional curve, "T" accepts the pith file, and
// its name, a format option and zero header lines follow; the other regional questions are asked
// and left at their defaults.
TEST(DialogueRcs, RegionalCurveWithPithOffsets) {
  Scratch dir;
  dir.synth(
      "--series 20 --seed 21 --min-length 120 --max-length 200 --max-pith 25 "
      "--pith-file rcs.pth rcs.rwl");
  dir.write("rcs.lst", "rcs.rwl\n");
  Conversation talk;
  talk.on("Signal Free list file name", "rcs.lst")
      .on("Opt <8> is default", "-2")
      .on("Use a pith offset file?", "T")
      .on("Okay? So enter pith offset file name here", "rcs.pth")
      .on("Enter option number", "1")
      .on("Enter number of header lines to skip", "0");
  RunResult result = talk.run(dir);
  ASSERT_EQ(result.status, 0) << result.console;
  EXPECT_TRUE(result.contains("Different RCS detrending? [T]rue or <[F]>alse"));
  EXPECT_TRUE(result.contains("Truncate Regional Curve?  [T]rue or <[F]>alse"));
  EXPECT_TRUE(result.contains("Final RCS chronology detrending? Y/<N>"));
  EXPECT_TRUE(dir.exists("rcs_RCScurves.txt"));
  auto history = dir.lines("rcs_RCScurves.txt");
  ASSERT_GT(history.size(), 2u);
  // The regional curve file begins with a " Bio Year " column header.
  EXPECT_EQ(history[0].substr(0, 10), " Bio Year ");
  // The log has no curve fit echo line for the regional option.
  std::string log = dir.read("rcs_out_vSylvanex_Batch_MWRE.txt");
  EXPECT_NE(log.find(" CURVE FIT OPTION AT THE BEGINNING:"), std::string::npos);
  EXPECT_NE(log.find("SIGNAL FREE CONVERGENCE STATISTICS"), std::string::npos);
}

}  // namespace
}  // namespace sylvanex::e2e
