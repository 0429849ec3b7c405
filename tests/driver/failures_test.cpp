// The console's words for a computation that cannot go on: each condition
// keeps the lines and the pause the program has always shown for it, and
// the series is named when the error knows it.
#include "driver/failures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sylvanex {
namespace {

// Each case gives a ComputeError (failure kind, routine name, empty text, optional numbers) and
// the exact lines and pause text consoleStop must give for it; the same kind under another routine
// name can change capitals and words, as the spline/spline1 and xmean/xmean2 pairs show, so whole
// strings are compared.
TEST(ConsoleStop, TheLinesAndPauseOfEveryCondition) {
  struct Case {
    ComputeError error;
    // Most cases start with an empty string, a blank line before the message; the biwgt case has
    // none.
    std::vector<std::string> lines;
    // An empty pause text means the stop waits for no RETURN, while the others are compared
    // character for character, leading blank included.
    std::string pause;
  };
  const Case cases[] = {
      {{ComputeFailure::kSeriesTooLongForSpline, "spline", "", {9002}},
       {"", " *** Series too long for spline subroutine ***",
        "  *** enlarge mxy parameter in subroutine ***", ""},
       ""},
      {{ComputeFailure::kSeriesTooLongForSpline, "spline1", "", {9002}},
       {"", " *** Series too long for spline subroutine ***",
        "  *** Enlarge mxy parameter in subroutine ***", ""},
       ""},
      {{ComputeFailure::kMeanOfNoValues, "xmean2", ""},
       {"", " error in xmean2: n=0"},
       "Hit RETURN to Continue"},
      {{ComputeFailure::kMeanOfNoValues, "xmean", ""},
       {"", " Error in xmean: n=0"},
       " Hit RETURN to Continue"},
      {{ComputeFailure::kSimplexTooManyPoints, "gamoff", "", {3, 2}},
       {"", " in gamoff ne > nemax:          3         2"},
       "bye."},
      {{ComputeFailure::kSimplexNegativeAge, "gamoff", "", {-1.5, 1.0}},
       {"", " in gamoff tmd ≤ 0 at xd.-0.1500000000E+01 0.1000000000E+01"},
       "this is a fatal condition."},
      {{ComputeFailure::kNoValuesForExponential, "gexp", ""},
       {"", " *** n .le. 0 in sbr gexp ***", ""},
       "Hit RETURN to Continue"},
      {{ComputeFailure::kNoUsableValuesForExponential, "gexp", ""},
       {"", " *** n1 .le. 0 in sbr gexp ***", ""},
       "Hit RETURN to Continue"},
      {{ComputeFailure::kNoRegionalModel, "detrend2", "", {9}},
       {"", " Regional curve option 9 is not a regional model: no regional curve fitted."},
       ""},
      {{ComputeFailure::kTooManySeriesForMean, "robsum", "", {9002, 9001}},
       {"", " Error in Sbr ROBSUM: Max number of series exceeded",
        " Maximum allowed:  9001     Number sent:  9002",
        " *** Enlarge parameter MAXNUM in Sbr ROBSUM and try again! ***"},
       ""},
      {{ComputeFailure::kNoValuesInYear, "biwgt", ""},
       {" fatal error in biwgt: n is zero or negative"},
       " Hit RETURN to stop"},
      {{ComputeFailure::kTooManySeriesForCommonInterval, "comint", "", {9002, 9001}},
       {"", std::string(19, ' ') + " >> file contains more than program limit of9000 series",
        " too many series for subroutine Commint"},
       ""},
      {ComputeError(ComputeFailure::kMeanOfNoValues, "xmean", "").forSeries("TREE07"),
       {"", " Error in xmean: n=0", " (while fitting series TREE07)"},
       " Hit RETURN to Continue"},
  };
  for (const Case& c : cases) {
    // Naming the trace after what() tells which of the cases failed, since all of them run in one
    // loop.
    SCOPED_TRACE(c.error.what());
    const FatalStop stop = consoleStop(c.error);
    // Every compute failure here, of any kind, ends with kFatalCondition; the refused data sets in
    // the next test end with kDataError instead.
    EXPECT_EQ(stop.status(), ExitStatus::kFatalCondition);
    // The last case shows forSeries appending a line naming the series after the routine's own
    // lines.
    EXPECT_EQ(stop.lines(), c.lines);
    EXPECT_EQ(stop.pauseText(), c.pause);
  }
}

// A Refusal's kind picks the layout: its lines are given without the console's leading blank
// column, and consoleStop adds the column and any closing lines.
TEST(ConsoleStop, ARefusedDataSetStopsTheRunInTheConsolesLayout) {
  // Missing values end with the abnormal termination and wait for RETURN.
  const FatalStop gaps =
      consoleStop(Refusal{RefusalKind::kMissingValues,
                          {"Missing (negative) values encountered:         3",
                           "Run the data set through Morvek to fill the gaps and save the data."},
                          {}});
  EXPECT_EQ(gaps.status(), ExitStatus::kDataError);
  // The two given lines come back with one blank column in front, followed by the abnormal
  // termination line and an empty line.
  EXPECT_EQ(gaps.lines(),
            (std::vector<std::string>{
                " Missing (negative) values encountered:         3",
                " Run the data set through Morvek to fill the gaps and save the data.",
                " Abnormal termination of program Sylvanex_ Sylvanex_Batch_MWRE", ""}));
  EXPECT_EQ(gaps.pauseText(), " Hit RETURN to Quit");
  // The limits and settings: a blank line, then the words after the
  // console's blank column.
  const FatalStop limits = consoleStop(Refusal{
      RefusalKind::kBeyondLimits, limitLines("big.rwl", "more than 3001 series (3002 read)"), {}});
  // The limits refusal ends with the same kDataError status as missing values, though its layout
  // differs.
  EXPECT_EQ(limits.status(), ExitStatus::kDataError);
  // Here consoleStop puts a blank line first, after the three lines that limitLines built from the
  // file name and the reason.
  EXPECT_EQ(limits.lines(),
            (std::vector<std::string>{"", " Data file big.rwl exceeds the limits of the program:",
                                      " more than 3001 series (3002 read)",
                                      " Split the file into smaller data sets."}));
  // Unlike missing values, a data set beyond the limits does not wait for RETURN.
  EXPECT_TRUE(limits.pauseText().empty());
}

}  // namespace
}  // namespace sylvanex
