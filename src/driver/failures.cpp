/*
 * Turns the failures raised below the driver into a FatalStop: the console lines, an optional
 * pause prompt and an exit status. The ComputeError overload words each failure kind, takes its
 * figures from the error's numbers through two helpers, then names the series when the error
 * carries one. The Refusal overload puts a blank column before each of the refusal's lines and
 * adds a termination message and prompt only for missing values.
 */
#include "driver/failures.h"

#include <string>
#include <vector>

#include "common/fixedfmt.h"
#include "engine/sequence.h"

namespace sylvanex {

namespace {

// Number k truncated to an integer; an index past the end of the error's numbers gives 0, so a
// message with a figure missing still prints.
long long whole(const ComputeError& e, std::size_t k) {
  return k < e.numbers().size() ? static_cast<long long>(e.numbers()[k]) : 0;
}

double number(const ComputeError& e, std::size_t k) {
  return k < e.numbers().size() ? e.numbers()[k] : 0.0;
}

}  // namespace

FatalStop consoleStop(const ComputeError& e) {
  std::vector<std::string> lines;
  std::string pause;
  switch (e.failure()) {
    // Only the hint's first letter depends on the routine: "spline" gets lower-case "enlarge", any
    // other routine a capital.
    case ComputeFailure::kSeriesTooLongForSpline:
      lines = {"", " *** Series too long for spline subroutine ***",
               e.routine() == "spline" ? "  *** enlarge mxy parameter in subroutine ***"
                                       : "  *** Enlarge mxy parameter in subroutine ***",
               ""};
      break;
    case ComputeFailure::kMeanOfNoValues:
      // The xmean2 wording and its prompt differ from every other routine's, down to the prompt's
      // leading blank.
      if (e.routine() == "xmean2") {
        lines = {"", " error in xmean2: n=0"};
        pause = "Hit RETURN to Continue";
      } else {
        lines = {"", " Error in xmean: n=0"};
        pause = " Hit RETURN to Continue";
      }
      break;
    case ComputeFailure::kSimplexTooManyPoints:
      lines = {"", " in gamoff ne > nemax: " + fmtI(whole(e, 0), 10) + fmtI(whole(e, 1), 10)};
      pause = "bye.";
      break;
    case ComputeFailure::kSimplexNegativeAge:
      lines = {"", " in gamoff tmd ≤ 0 at xd." + fmtE(number(e, 0), 17, 10) +
                       fmtE(number(e, 1), 17, 10)};
      pause = "this is a fatal condition.";
      break;
    case ComputeFailure::kNoValuesForExponential:
      lines = {"", " *** n .le. 0 in sbr gexp ***", ""};
      pause = "Hit RETURN to Continue";
      break;
    case ComputeFailure::kNoUsableValuesForExponential:
      lines = {"", " *** n1 .le. 0 in sbr gexp ***", ""};
      pause = "Hit RETURN to Continue";
      break;
    // This case, the spline and the ROBSUM cases set no pause, so the stop gets an empty pause
    // string.
    case ComputeFailure::kNoRegionalModel:
      lines = {"", " Regional curve option " + std::to_string(whole(e, 0)) +
                       " is not a regional model: no regional curve fitted."};
      break;
    case ComputeFailure::kTooManySeriesForMean:
      // Number 0 is the count sent and number 1 the maximum, but the maximum is printed first.
      lines = {
          "", " Error in Sbr ROBSUM: Max number of series exceeded",
          " Maximum allowed:" + fmtI(whole(e, 1), 6) + "     Number sent:" + fmtI(whole(e, 0), 6),
          " *** Enlarge parameter MAXNUM in Sbr ROBSUM and try again! ***"};
      break;
    case ComputeFailure::kNoValuesInYear:
      lines = {" fatal error in biwgt: n is zero or negative"};
      pause = " Hit RETURN to stop";
      break;
    // The limit shown is number 1 minus one: a number 1 of 101 prints a limit of 100.
    case ComputeFailure::kTooManySeriesForCommonInterval:
      // "Commint" (sic): the program's own spelling, kept as it is.
      lines = {"",
               std::string(19, ' ') + " >> file contains more than program limit of" +
                   fmtI(whole(e, 1) - 1, 4) + " series",
               " too many series for subroutine Commint"};
      break;
  }
  // Added after every case's lines, so it follows any trailing blank line.
  if (!e.series().empty()) lines.push_back(" (while fitting series " + e.series() + ")");
  return FatalStop(std::move(lines), ExitStatus::kFatalCondition, std::move(pause));
}

FatalStop consoleStop(const Refusal& refusal) {
  std::vector<std::string> lines;
  // Missing values add no leading blank line but end with the termination message and a RETURN
  // prompt; other refusals start with a blank line and have no pause.
  if (refusal.kind == RefusalKind::kMissingValues) {
    for (const std::string& line : refusal.lines) lines.push_back(" " + line);
    lines.push_back(" Abnormal termination of program Sylvanex_ " + std::string(kVersionTag));
    lines.push_back("");
    return FatalStop(std::move(lines), ExitStatus::kDataError, " Hit RETURN to Quit");
  }
  lines.push_back("");
  for (const std::string& line : refusal.lines) lines.push_back(" " + line);
  return FatalStop(std::move(lines), ExitStatus::kDataError);
}

}  // namespace sylvanex
