/*
 * The console's option dialogue: each question prints its text, reads the answer through
 * integerAnswer, freeIntegerAnswer or the answer's first character, and stores the accepted value
 * in RunSettings. An inadmissible answer is refused and the question is asked again; "/" throws
 * FatalStop with kUserStop. askIndexType, askRadialGrowth, askCurveFit, askChronology and
 * askConvergence take flags that decide whether the first-data-set questions or long texts are
 * shown. RunOptions carries state between passes and data sets: sameWay skips the curve fit menu,
 * regionalRedo turns option -2 into the regional menu, and it also keeps the pith offsets and
 * noincrAnswer, which restoreCarriedDefaults puts back.
 */
#include "driver/dialogue.h"

#include <optional>
#include <string>

#include "common/fatal.h"
#include "common/fieldread.h"
#include "common/fixedfmt.h"
#include "common/text.h"
#include "driver/context.h"
#include "driver/refusal.h"
#include "engine/fitoptions.h"
#include "engine/sequence.h"
#include "fit/fitcodes.h"
#include "fit/stabilize.h"

namespace sylvanex {

namespace {

// The line of fifty asterisks that frames the redo and same-way questions.
const std::string kStars50(50, '*');

// The lines are shown as given; the empty default stops with no message.
[[noreturn]] void userStop(std::vector<std::string> lines = {}) {
  throw FatalStop(std::move(lines), ExitStatus::kUserStop);
}

// An answer read as an integer: the text as read and its value, none when
// the text is not an integer (the caller says so and asks again).
struct IntegerAnswer {
  std::string text;
  // No value when answerToInt reads nothing; the text is kept so refuseAnswer can quote it.
  std::optional<long long> value;
};

// Reads an integer answer from a 10-character buffer with the default written
// over a blank start; "/" first stops the run.
IntegerAnswer integerAnswer(Console& con, std::string_view question, std::string_view defaultText,
                            int column = 50) {
  std::string answer = con.askWithDefault(question, defaultText, 10, column);
  // The "/" test comes before parsing, so a stop never reaches answerToInt.
  if (Console::first(answer) == '/') userStop();
  // A blank answer has the default written over it first, so <RET> on the alpha question reads
  // "7"; "  42" is shifted left and read as 42.
  std::optional<long long> value = answerToInt(answer);
  return {std::move(answer), value};
}

// Free-form integer (the first item of the line). An empty line is refused
// and the same question asked again (so the next line still answers it, as
// when blank lines were passed over); other text gives no value.
IntegerAnswer freeIntegerAnswer(Console& con, std::string_view question, int column,
                                std::string_view takes) {
  std::string answer = con.ask(question, column);
  // Blank lines never return: the same question is asked until a line with text arrives, and
  // firstFreeInt then reads its first item.
  while (trim(answer).empty()) {
    refuseAnswer(con, answer, "", takes);
    answer = con.ask(question, column);
  }
  std::optional<long long> value = firstFreeInt(answer);
  return {std::move(answer), value};
}

// --- curve fit follow-ups --------------------------------------------------

int askFriedmanAlpha(Console& con) {
  for (;;) {
    con.put();
    con.say("Enter the Friedman tweeter (alpha) 0-9");
    con.say("An alpha=7 is suggested to begin with.");
    con.say("Alpha sets how strongly the smoother is");
    con.say("pushed towards its stiffest span: alpha=9");
    con.say("and alpha=0 is the most flexible curve.");
    const IntegerAnswer a = integerAnswer(con, "Enter your value, hit <RET> for 7", "7");
    // Only 0 to 9 is kept; any other answer prints the range message and the whole explanation
    // again on the next turn of the loop.
    if (a.value && *a.value >= 0 && *a.value <= 9) return static_cast<int>(*a.value);
    con.say("Friedman tweeter not in admissible range");
    con.say("Enter a whole number from 0 to 9 (<RET> for 7), or / to stop.");
  }
}

// A spline stiffness in years. The spline's smoothing parameter is undefined
// for a wavelength of 0, and the age-dependent spline counts up from the
// start, so stiffnesses below one year are asked again.
int askStiffness(Console& con, const std::vector<const char*>& lines, std::string_view question,
                 std::string_view defaultText) {
  for (;;) {
    con.put();
    for (const char* line : lines) con.say(line);
    const IntegerAnswer a = integerAnswer(con, question, defaultText);
    // Accepted range is 1 to kMaxYears inclusive; the default text is the value <RET> gives.
    if (a.value && *a.value >= 1 && *a.value <= kMaxYears) return static_cast<int>(*a.value);
    const std::string takes = "Enter the stiffness in whole years, from 1 to " +
                              std::to_string(kMaxYears) + " (<RET> for " +
                              std::string(defaultText) + "), or / to stop.";
    // Three refusals: not an integer, below one year (with its own message and no quoting of the
    // answer), or beyond kMaxYears.
    if (!a.value)
      refuseAnswer(con, a.text, notAWholeNumber(a.text), takes);
    else if (*a.value < 1)
      con.say("The spline stiffness must be at least 1 year.");
    else
      refuseAnswer(con, a.text, "longer than any series can be", takes);
  }
}

// The series spline's stiffness question, with 50 years as the default.
int askSeriesStiffness(Console& con) {
  // "appears work well" (sic): the program's own wording, kept as it is.
  return askStiffness(
      con,
      {"For the age-dependent spline you must", "enter a starting spline stiffness. For",
       "detrending individual series, an initial", "value that appears work well is 50 yrs."},
      "Enter your value, hit <RET> for 50", "50");
}

int askRegionalStiffness(Console& con) {
  // The regional curve's stiffness question, with 10 years as the default.
  return askStiffness(
      con,
      {"For using the age-dependent spline with RCS", "enter an initial spline stiffness to smooth",
       "the mean biologically aged-aligned tree rings.",
       "A suggested initial value to try is 10 yrs."},
      "Enter your value, hit <RET> for 10", "10");
}

int askSplineEnd(Console& con) {
  for (;;) {
    con.put();
    con.say("The age-dependent spline follows the ring widths to the");
    con.say("very end of each series. When the last rings widen (release");
    con.say("after a disturbance, or a real rise of the growth trend) the");
    con.say("end of the spline rises with them and the last indices are");
    con.say("pulled down. Forcing the spline to be non-increasing keeps");
    con.say("the end flat where it starts to rise, which keeps such late");
    con.say("growth in the indices. Leave the choice at 0 unless you");
    con.say("think you know best. Choose your poison.");
    // "incease" (sic): the program's own spelling, kept as it is.
    con.say(Console::markedText("Allow the spline to incease at the end", 45, "<0>"));
    const IntegerAnswer a = integerAnswer(
        con, Console::markedText("Force the spline to be non-increasing", 46, "1"), "0");
    // Only 0 or 1 is returned; askCurveFit turns 1 into settings.noincr.
    if (a.value && (*a.value == 0 || *a.value == 1)) return static_cast<int>(*a.value);
    refuseAnswer(con, a.text, "neither 0 nor 1",
                 "Enter 0 to let the end rise or 1 to keep it from rising (<RET> for 0), or / to "
                 "stop.");
  }
}

// Curve fit codes the series fits can carry out. Codes outside the table
// (5, 7, -1, -3, -4, -6..-9) would leave each series' curve undefined, so
// they are asked again instead of giving meaningless indices.
bool seriesOptionAvailable(long long code) {
  // Every code at or below kFitPercentSplineMax or at or above kFitFixedSplineMin is accepted (the
  // spline cutoffs), along with the range kFitExpOrLine..kFitFallingLine and the single codes
  // named; askCurveFit also bounds the answer to -100..kMaxYears.
  return code <= kFitPercentSplineMax || code == kFitFriedman || code == kFitRegional ||
         code == kFitRawAverage || (code >= kFitExpOrLine && code <= kFitFallingLine) ||
         code == kFitMean || code == kFitAgeDependentSpline || code == kFitMedianLengthSpline ||
         code >= kFitFixedSplineMin;
}

void showCurveFitMenu(Console& con) {
  con.put();
  con.say("General Curve fit options:");
  con.put();
  for (const FitOptionName& option : seriesFitOptions()) {
    // Entries with no menu text are not printed; whether a code is accepted is decided by
    // seriesOptionAvailable, not by what the menu shows.
    if (option.menu.empty()) continue;
    con.say(option.mark.empty() ? std::string(option.menu)
                                : Console::markedText(option.menu, option.markColumn, option.mark));
  }
}

// --- regional curve dialogue -----------------------------------------------

void showRegionalMenu(Console& con) {
  con.put();
  con.say("Select RCS curve fit options:");
  con.put();
  for (const FitOptionName& option : regionalFitOptions())
    if (!option.menu.empty()) con.put("  " + std::string(option.menu));
}

// A blank line and three lines of explanation, shown before each window width question of the
// regional menu.
void windowLines(Console& con, const char* first, const char* second, const char* third) {
  con.put();
  con.say(first);
  con.say(second);
  con.say(third);
}

// The RCS menu after a different RCS detrending was asked for. Returns no
// value when the user typed something that is not an integer ("x": start
// over). The regional fits support these answers:
// - lowess (-4) takes its neighbourhood as a percentage of the curve length
//   (-1..-100, kept as the positive percentage); a fixed window cannot be
//   expressed before the curve length is known and returns to the menu;
// - running medians (-3) take a fixed odd window of 3 or more (percentages
//   are not available for them and return to the menu);
// - the codes of the menu only (the regional fitter has no model for others).
std::optional<int> askRegionalMenu(Console& con, RunSettings& settings) {
  for (;;) {
    showRegionalMenu(con);
    con.put();
    con.write(" enter  option  (x to start over)  ==> ");
    const std::string answer = con.readLine("enter  option  (x to start over)");
    // A blank answer is refused and the menu shown again, rather than taken as "start over".
    if (trim(answer).empty()) {
      refuseAnswer(con, answer, "",
                   "Enter the number of a regional curve option above, or x to start over.");
      continue;
    }
    auto code = firstFreeInt(answer);
    // Any text that is not an integer, "x" included, returns no value, and askCurveFit then
    // returns kStartOver.
    if (!code) return std::nullopt;
    const long long c = *code;
    if (c == kRegionalFriedman) {
      // Friedman, lowess, running medians and the age-dependent spline ask their own follow-up
      // here and still pass through the range check below before the code is returned.
      settings.alpha = askFriedmanAlpha(con);
    } else if (c == kRegionalLowess) {
      windowLines(
          con, "Enter the lowess window width",
          "as a percentage of the regional curve length:", "a negative integer from -1 to -100");
      const IntegerAnswer w =
          freeIntegerAnswer(con, "(e.g. -30 for 30 percent)", 45,
                            "Enter the window as a percentage from -1 to -100.");
      // Only -1 to -100 is kept; a refusal returns to the menu, so the option code must be entered
      // again.
      if (!w.value || *w.value < -100 || *w.value > -1) {
        // A positive answer above 2 gets the extra hint that a percentage is wanted here.
        if (w.value && *w.value > 2)
          con.say("The regional lowess takes a percentage of the curve length here.");
        refuseAnswer(con, w.text, w.value ? "not from -1 to -100" : notAWholeNumber(w.text),
                     "Enter the window as a percentage from -1 to -100; the menu follows again.");
        continue;
      }
      // Stored as the positive percentage: -30 gives 30.
      settings.lowessPercent = static_cast<int>(-*w.value);
    } else if (c == kRegionalRunningMedian) {
      windowLines(con, "Enter the median window width",
                  "in years, the same along the regional curve:", "an odd integer of 3 or more");
      const IntegerAnswer w =
          freeIntegerAnswer(con, "(e.g. 31)", 45, "Enter an odd window length of 3 or more.");
      // Only odd windows of 3 or more are kept: 31 is accepted, 30 and 1 are refused; an answer
      // from -1 to -100 also gets the hint that no percentage is taken.
      if (!w.value || *w.value < 3 || *w.value % 2 == 0) {
        if (w.value && *w.value < 0 && *w.value >= -100)
          con.say("Running medians take a fixed odd window length here.");
        refuseAnswer(con, w.text,
                     w.value ? "not an odd number of 3 or more" : notAWholeNumber(w.text),
                     "Enter an odd window length of 3 or more; the menu follows again.");
        continue;
      }
      settings.medianWindow = static_cast<int>(*w.value);
    } else if (c == kRegionalAgeDependentSpline) {
      settings.adsstart = askRegionalStiffness(con);
    } else if (!((c >= kRegionalExpOrLine && c <= kRegionalGeneralExpB1) ||
                 c >= kRegionalFixedSplineMin || c <= kRegionalPercentSplineMax)) {
      refuseAnswer(con, answer, "not an option of the menu",
                   "Enter the number of a regional curve option above, or x to start over.");
      continue;
    }
    // Spline codes that passed the menu test are still refused when beyond kMaxYears or below
    // -100.
    if (c > kMaxYears || c < -100) {  // no spline can have such a cutoff
      refuseAnswer(
          con, answer, "beyond every spline",
          "A spline takes 10 to " + std::to_string(kMaxYears) + " years, or -10 to -100 percent.");
      continue;
    }
    // The returned code becomes settings.fitopt, where it names a regional model.
    return static_cast<int>(c);
  }
}

// --- the first-data-set questions -------------------------------------------

void askMeanOption(Console& con, RunSettings& settings) {
  con.put();
  // Unlike the other questions, an inadmissible answer here is not asked again: it ends the run
  // with kDataError after the quit prompt.
  con.say("How to calculate the mean chronology (/ to stop):");
  con.say(Console::markedText("Non-robust arithmetic mean", 39, " 1 "));
  con.say(Console::markedText("Robust Tukey biweight mean", 39, "<2>"));
  std::string answer = con.askWithDefault("Robust is default, hit <RET> if you want it", "2");
  if (Console::first(answer) == '/') userStop();
  auto value = answerToInt(answer);
  if (value && (*value == 1 || *value == 2)) {
    // "1" gives the arithmetic mean; "2" or <RET>, whose default is "2", gives the biweight.
    settings.meanopt = *value == 1 ? MeanMethod::kArithmetic : MeanMethod::kBiweight;
    return;
  }
  throw FatalStop({" Mean index choice not admissible",
                   " Abnormal termination of program Sylvanex_ " + std::string(kVersionTag), ""},
                  ExitStatus::kDataError, " Hit RETURN to Quit");
}

void askRbarWindow(Console& con, RunSettings& settings) {
  for (;;) {
    con.put();
    con.say("Enter running RBAR window width for variance");
    con.say("stabilization. Must be .ge. 25 years and odd.");
    const IntegerAnswer a = integerAnswer(con, "Default window width is 51 years", "51");
    const std::string takes = "Enter an odd window width in years from 25 to " +
                              std::to_string(kMaxYears) + " (<RET> for 51), or / to stop.";
    if (!a.value) {
      refuseAnswer(con, a.text, notAWholeNumber(a.text), takes);
      continue;
    }
    // Below 25 only prints the rule and asks again, with no quoting of the answer.
    if (*a.value < 25) {
      con.say("Running RBAR window width must be .ge. 25");
      continue;
    }
    if (*a.value > kMaxYears) {  // no data set spans more years
      refuseAnswer(con, a.text, "wider than any data set", takes);
      continue;
    }
    settings.rbarwin = static_cast<int>(*a.value);
    // An even width is raised by one and reported: 50 becomes 51.
    if (settings.rbarwin % 2 == 0) {
      ++settings.rbarwin;
      con.say("Running RBAR window width increased to make it odd: " + fmtI(settings.rbarwin, 5));
    }
    return;
  }
}

void askStabilization(Console& con, RunSettings& settings) {
  for (;;) {
    con.put();
    con.say("Additional spline variance stabilization?");
    con.say(Console::markedText("No additional spline stabilization", 39, " 0 "));
    con.say(Console::markedText("Age-dependent spline stabilization", 39, "<1>"));
    con.say(Console::markedText("Smoothing spline (percent N cutoff)", 39, "<-9"));
    const IntegerAnswer a = integerAnswer(
        con, Console::markedText("Smoothing spline (fixed Yrs cutoff)", 39, ">+9"), "1");
    // admissibleStabilization decides the menu's valid codes; <RET> gives 1, the age-dependent
    // spline.
    if (a.value && admissibleStabilization(*a.value)) {
      settings.stabopt = static_cast<int>(*a.value);
      return;
    }
    refuseAnswer(con, a.text, a.value ? "not an option of the menu" : notAWholeNumber(a.text),
                 stabilizationTakes() + " (<RET> for 1), or / to stop.");
  }
}

void askConvergenceCriterion(Console& con, RunSettings& settings) {
  for (;;) {
    con.put();
    // "preceeding" (sic): the program's own spelling, kept as it is.
    for (const char* line :
         {"Enter the signal free convergence test", "based on minimizing the mean absolute",
          "differences between the current and", "preceeding chronologies:   ",
          "  Original Sennet setting   1  0.0005", "  Current default setting  <2> 0.0001"}) {
      con.say(line);
    }
    std::string answer = con.ask("  **** Roll Your Own ****   3  X.XXXX");
    const char c = Console::first(answer);
    if (c == '/') userStop();
    // Only the first character is tested: "1" gives 0.0005, "2" or a blank answer gives 0.0001.
    if (c == '1') {
      settings.convtol = 0.0005f;
      return;
    }
    if (c == '2' || c == ' ') {
      settings.convtol = 0.0001f;
      return;
    }
    if (c == '3') {
      const std::string own = con.ask("Okay, enter YOUR convergence test");
      // Any real number read as the first item is taken as the tolerance; text that is not a
      // number refuses and shows the menu again.
      if (auto value = firstFreeReal(own)) {
        settings.convtol = static_cast<float>(*value);
        return;
      }
      refuseAnswer(con, own, "not a number",
                   "Choose 3 again and enter a number such as 0.0002, or 1 or 2.");
      continue;
    }
    refuseAnswer(con, answer, "not 1, 2 or 3", "Enter 1, 2 (<RET>) or 3, or / to stop.");
  }
}

}  // namespace

void askIndexType(Console& con, RunSettings& settings, bool firstPassOfTheRun) {
  // After the run's first pass, the index type in settings is left as it is.
  if (!firstPassOfTheRun) return;
  // Both flags are cleared before asking, so "R" leaves ratios with no power transform.
  settings.residuals = false;
  settings.powerTransform = false;
  for (;;) {
    con.put();
    std::string answer = con.ask("Compute Indices by [R]atios or residual<[S]>");
    const char c = Console::first(answer);
    if (c == 'R' || c == 'r') return;
    if (c == 'S' || c == 's' || c == ' ') {
      settings.residuals = true;
      const char p = Console::first(con.ask("Power transform data? <[T]>rue or [F]alse"));
      // A blank answer counts as True here, as the brackets of the question show.
      settings.powerTransform = p == 'T' || p == 't' || p == ' ';
      return;
    }
    if (c == '/') userStop({" Program Terminating"});
    con.say("Error reading input [R] or [S]. Try again or enter / to exit");
  }
}

void askRadialGrowth(Console& con, RunSettings& settings, bool firstPassOfTheRun) {
  // The long explanation appears only on the run's first pass and, after a refusal, is not
  // repeated.
  bool longForm = firstPassOfTheRun;
  for (;;) {
    con.put();
    con.say("Remove radial growth differences between trees?");
    if (longForm) {
      for (const char* line :
           {"Trees of one site grow at different rates: fast growers",
            "make wide rings, slow growers narrow ones, and how fast a",
            "tree grows also decides how long it lives. When the fast",
            "growers die young and the slow growers survive (size-",
            "related mortality), the old part of a chronology rests on",
            "slow trees and the young part on a mix, so the mean growth",
            "declines back in time for reasons that have nothing to do",
            "with climate. Signal-free detrending is sensitive to such",
            "a declining mean: it reads it as a common signal and keeps",
            "it. Dividing every series by its own mean removes these",
            "level differences between trees before detrending, at the",
            "price of any real difference in growth level between the",
            "trees that lived at different times. Leaving them in keeps",
            "that information but trusts the mix of trees through time.",
            "Neither choice is right for every site: the data decide.", "Truth or dare!"}) {
        con.say(line);
      }
      con.put();
      con.say("So what now? If in doubt try both and compare!");
    }
    con.say("   Leave in radial growth differences  <0>");
    const IntegerAnswer a = integerAnswer(con, "   Take out radial growth differences   1 ", "0");
    if (a.value && (*a.value == 0 || *a.value == 1)) {
      settings.removeRadialGrowth = *a.value == 1;
      return;
    }
    refuseAnswer(con, a.text, "neither 0 nor 1",
                 "Enter 0 to leave them in or 1 to take them out (<RET> for 0), or / to stop.");
    longForm = false;
  }
}

CurveFitNext askCurveFit(Console& con, RunOptions& options, RunSettings& settings,
                         const DialoguePass& pass) {
  // With sameWay set, the menu and its follow-up questions are skipped and the fitopt already in
  // settings is used again.
  if (!options.sameWay) {
    for (;;) {
      showCurveFitMenu(con);
      const IntegerAnswer a = integerAnswer(con, "Opt <8> is default, hit <RET> for it", "8");
      if (!a.value) {
        refuseAnswer(con, a.text, notAWholeNumber(a.text),
                     "Enter the number of an option above (<RET> for 8, -2 for regional curve "
                     "standardization), or / to stop.");
        continue;
      }
      // The option table and the -100..kMaxYears bound must both hold.
      if (!seriesOptionAvailable(*a.value) || *a.value > kMaxYears || *a.value < -100) {
        con.say("Curve fit option not available: " + std::to_string(*a.value));
        con.say(
            "Enter the number of an option above (<RET> for 8, -2 for regional curve "
            "standardization), or / to stop.");
        continue;
      }
      settings.fitopt = static_cast<int>(*a.value);
      // Regional standardization is the choice of this data set, not of the
      // run: a series option detrends series by series (in regional mode the
      // same code would name a regional model).
      settings.rcs = settings.fitopt == kFitRegional;
      break;
    }
    if (settings.fitopt == kFitFriedman) {
      settings.alpha = askFriedmanAlpha(con);
    } else if (settings.fitopt == kFitAgeDependentSpline) {
      settings.adsstart = askSeriesStiffness(con);
      // The answer is also kept in options, so restoreCarriedDefaults can restore it on the next
      // pass.
      settings.noincr = askSplineEnd(con) == 1;
      options.noincrAnswer = settings.noincr;
    } else if (settings.fitopt == kFitMedianLengthSpline) {
      // The code is replaced by the spline that medianLengthSplineOption derives from the data
      // set's median series length, so settings.fitopt never keeps kFitMedianLengthSpline.
      settings.fitopt = medianLengthSplineOption(pass.medianLength);
    }
  }

  if (settings.fitopt == kFitRegional) {
    settings.rcs = true;
    if (!options.regionalRedo) {
      // On the first regional choice, the stiffness is asked and pithy reads the age offsets from
      // the data file; they are kept in options only when pithok is nonzero, and cleared
      // otherwise.
      settings.adsstart = askRegionalStiffness(con);
      PithOffsets pith = pithy(con, pass.dfile, pass.nser);
      options.pith = {};
      if (pith.pithok != 0) options.pith = {std::move(pith.pith), std::move(pith.report)};
    } else {
      // After a request for a different regional detrending, the regional menu chooses the model;
      // the offsets kept from the first choice are reused and the engine runs at once, without the
      // remaining questions.
      auto code = askRegionalMenu(con, settings);
      if (!code) return CurveFitNext::kStartOver;
      settings.fitopt = *code;
      settings.pith = options.pith;
      return CurveFitNext::kRunAtOnce;
    }
  }
  // The age offsets of the data set go with its regional curve only.
  settings.pith = settings.rcs ? options.pith : AgeOffsets{};
  return CurveFitNext::kTheRest;
}

void askChronology(Console& con, RunSettings& settings, bool firstDataSet) {
  // Later data sets ask nothing here and keep the mean, RBAR window and stabilization already in
  // settings.
  if (!firstDataSet) return;
  askMeanOption(con, settings);
  askRbarWindow(con, settings);
  askStabilization(con, settings);
}

void askConvergence(Console& con, RunSettings& settings, bool firstDataSet) {
  // Reset on every call, so any data set after the first runs with 0.0001 whatever the first one
  // chose.
  settings.convtol = 0.0001f;
  if (firstDataSet) askConvergenceCriterion(con, settings);
}

bool askRedo(Console& con) {
  con.put();
  con.say(kStars50);
  std::string answer = con.ask("Want to try a different curve fit option? y/<n>");
  con.say(kStars50);
  // The first four characters, padded with blanks, must be exactly "y" or "Y": "yes" and " y" both
  // count as no.
  std::string head = answer.substr(0, 4);
  head.resize(4, ' ');
  return head == "y   " || head == "Y   ";
}

void askSameWay(Console& con, RunOptions& options) {
  con.put();
  con.say(kStars50);
  con.say("Detrend the next data set in the same way?");
  con.say("=> BE SURE TO PROCEED IN THE WAY YOU WANT!");
  const char c = Console::first(con.ask("This is your default now. So, Yes or No? <Y>/N"));
  // A blank is yes; any answer but Y and N prints nothing and counts as no.
  options.sameWay = c == ' ' || c == 'Y' || c == 'y';
  if (options.sameWay) {
    con.say(kStars50);
    // The code shown is the one kept in options.settings, not the one in the current pass's
    // settings.
    con.say("Same signal free curve fit option used next: " + fmtI(options.settings.fitopt, 5));
    con.say(kStars50);
  } else if (c == 'N' || c == 'n') {
    con.say("Different signal free curve fit option used next");
    con.say(kStars50);
  }
}

void restoreCarriedDefaults(const RunOptions& options, RunSettings& settings) {
  settings.noincr = options.noincrAnswer;
  // The stabilization returns to 1, the default of its menu.
  settings.stabopt = 1;
}

}  // namespace sylvanex
