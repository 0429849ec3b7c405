#include "driver/dialogue.h"

#include <optional>
#include <string>

#include "common/fatal.h"
#include "common/fieldread.h"
#include "common/fixedfmt.h"
#include "common/text.h"
#include "driver/context.h"
#include "engine/fitoptions.h"
#include "engine/sequence.h"
#include "fit/fitcodes.h"
#include "fit/stabilize.h"

namespace sylvanex {

namespace {

const std::string kStars50(50, '*');

[[noreturn]] void userStop(std::vector<std::string> lines = {}) {
  throw FatalStop(std::move(lines), ExitStatus::kUserStop);
}

// Reads an integer answer from a 10-character buffer with the default written
// over a blank start; "/" first stops the run. No value when the text is not
// an integer (the caller asks again).
std::optional<long long> integerAnswer(Console& con, std::string_view question,
                                       std::string_view defaultText, int column = 50) {
  std::string answer = con.askWithDefault(question, defaultText, 10, column);
  if (Console::first(answer) == '/') userStop();
  return answerToInt(answer);
}

// Free-form integer: blank lines are passed over; no value for a text that is
// not an integer.
std::optional<long long> freeIntegerAnswer(Console& con, std::string_view question, int column) {
  std::string answer = con.ask(question, column);
  while (trim(answer).empty()) answer = con.readLine(question);
  return firstFreeInt(answer);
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
    auto value = integerAnswer(con, "Enter your value, hit <RET> for 7", "7");
    if (value && *value >= 0 && *value <= 9) return static_cast<int>(*value);
    con.say("Friedman tweeter not in admissible range");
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
    auto value = integerAnswer(con, question, defaultText);
    if (value && *value >= 1 && *value <= kMaxYears) return static_cast<int>(*value);
    if (value) con.say("The spline stiffness must be at least 1 year.");
  }
}

int askSeriesStiffness(Console& con) {
  // "appears work well" (sic): the program's own wording, kept as it is.
  return askStiffness(
      con,
      {"For the age-dependent spline you must", "enter a starting spline stiffness. For",
       "detrending individual series, an initial", "value that appears work well is 50 yrs."},
      "Enter your value, hit <RET> for 50", "50");
}

int askRegionalStiffness(Console& con) {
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
    auto value = integerAnswer(
        con, Console::markedText("Force the spline to be non-increasing", 46, "1"), "0");
    if (value && (*value == 0 || *value == 1)) return static_cast<int>(*value);
  }
}

// Curve fit codes the series fits can carry out. Codes outside the table
// (5, 7, -1, -3, -4, -6..-9) would leave each series' curve undefined, so
// they are asked again instead of giving meaningless indices.
bool seriesOptionAvailable(long long code) {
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
    std::string answer = con.readLine("enter  option  (x to start over)");
    while (trim(answer).empty()) answer = con.readLine("enter  option  (x to start over)");
    auto code = firstFreeInt(answer);
    if (!code) return std::nullopt;
    const long long c = *code;
    if (c == kRegionalFriedman) {
      settings.alpha = askFriedmanAlpha(con);
    } else if (c == kRegionalLowess) {
      windowLines(
          con, "Enter the lowess window width",
          "as a percentage of the regional curve length:", "a negative integer from -1 to -100");
      auto w = freeIntegerAnswer(con, "(e.g. -30 for 30 percent)", 45);
      if (!w || *w < -100 || *w > -1) {
        if (w && *w > 2)
          con.say("The regional lowess takes a percentage of the curve length here.");
        continue;
      }
      settings.lowessPercent = static_cast<int>(-*w);
    } else if (c == kRegionalRunningMedian) {
      windowLines(con, "Enter the median window width",
                  "in years, the same along the regional curve:", "an odd integer of 3 or more");
      auto w = freeIntegerAnswer(con, "(e.g. 31)", 45);
      if (!w || *w < 3 || *w % 2 == 0) {
        if (w && *w < 0 && *w >= -100)
          con.say("Running medians take a fixed odd window length here.");
        continue;
      }
      settings.medianWindow = static_cast<int>(*w);
    } else if (c == kRegionalAgeDependentSpline) {
      settings.adsstart = askRegionalStiffness(con);
    } else if (!((c >= kRegionalExpOrLine && c <= kRegionalGeneralExpB1) ||
                 c >= kRegionalFixedSplineMin || c <= kRegionalPercentSplineMax)) {
      continue;
    }
    if (c > kMaxYears || c < -100) continue;  // no spline can have such a cutoff
    return static_cast<int>(c);
  }
}

// --- the first-data-set questions -------------------------------------------

void askMeanOption(Console& con, RunSettings& settings) {
  con.put();
  con.say("How to calculate the mean chronology (/ to stop):");
  con.say(Console::markedText("Non-robust arithmetic mean", 39, " 1 "));
  con.say(Console::markedText("Robust Tukey biweight mean", 39, "<2>"));
  std::string answer = con.askWithDefault("Robust is default, hit <RET> if you want it", "2");
  if (Console::first(answer) == '/') userStop();
  auto value = answerToInt(answer);
  if (value && (*value == 1 || *value == 2)) {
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
    auto value = integerAnswer(con, "Default window width is 51 years", "51");
    if (!value) continue;
    if (*value < 25) {
      con.say("Running RBAR window width must be .ge. 25");
      continue;
    }
    if (*value > kMaxYears) continue;  // no data set spans more years
    settings.rbarwin = static_cast<int>(*value);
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
    auto value = integerAnswer(
        con, Console::markedText("Smoothing spline (fixed Yrs cutoff)", 39, ">+9"), "1");
    if (!value) continue;
    if (admissibleStabilization(*value)) {
      settings.stabopt = static_cast<int>(*value);
      return;
    }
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
    if (c == '1') {
      settings.convtol = 0.0005f;
      return;
    }
    if (c == '2' || c == ' ') {
      settings.convtol = 0.0001f;
      return;
    }
    if (c == '3') {
      auto value = firstFreeReal(con.ask("Okay, enter YOUR convergence test"));
      if (value) {
        settings.convtol = static_cast<float>(*value);
        return;
      }
    }
  }
}

}  // namespace

void askIndexType(Console& con, RunSettings& settings, bool firstPassOfTheRun) {
  if (!firstPassOfTheRun) return;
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
      settings.powerTransform = p == 'T' || p == 't' || p == ' ';
      return;
    }
    if (c == '/') userStop({" Program Terminating"});
    con.say("Error reading input [R] or [S]. Try again or enter / to exit");
  }
}

void askRadialGrowth(Console& con, RunSettings& settings, bool firstPassOfTheRun) {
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
    auto value = integerAnswer(con, "   Take out radial growth differences   1 ", "0");
    if (value && (*value == 0 || *value == 1)) {
      settings.removeRadialGrowth = *value == 1;
      return;
    }
    longForm = false;
  }
}

CurveFitNext askCurveFit(Console& con, RunOptions& options, RunSettings& settings,
                         const DialoguePass& pass) {
  if (!options.sameWay) {
    for (;;) {
      showCurveFitMenu(con);
      auto value = integerAnswer(con, "Opt <8> is default, hit <RET> for it", "8");
      if (!value) continue;
      if (!seriesOptionAvailable(*value) || *value > kMaxYears || *value < -100) {
        con.say("Curve fit option not available: " + std::to_string(*value));
        continue;
      }
      settings.fitopt = static_cast<int>(*value);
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
      settings.noincr = askSplineEnd(con) == 1;
      options.noincrAnswer = settings.noincr;
    } else if (settings.fitopt == kFitMedianLengthSpline) {
      settings.fitopt = medianLengthSplineOption(pass.medianLength);
    }
  }

  if (settings.fitopt == kFitRegional) {
    settings.rcs = true;
    if (!options.regionalRedo) {
      settings.adsstart = askRegionalStiffness(con);
      PithOffsets pith = pithy(con, pass.dfile, pass.nser);
      options.pith = {};
      if (pith.pithok != 0) options.pith = {std::move(pith.pith), std::move(pith.report)};
    } else {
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
  if (!firstDataSet) return;
  askMeanOption(con, settings);
  askRbarWindow(con, settings);
  askStabilization(con, settings);
}

void askConvergence(Console& con, RunSettings& settings, bool firstDataSet) {
  settings.convtol = 0.0001f;
  if (firstDataSet) askConvergenceCriterion(con, settings);
}

bool askRedo(Console& con) {
  con.put();
  con.say(kStars50);
  std::string answer = con.ask("Want to try a different curve fit option? y/<n>");
  con.say(kStars50);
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
    con.say("Same signal free curve fit option used next: " + fmtI(options.settings.fitopt, 5));
    con.say(kStars50);
  } else if (c == 'N' || c == 'n') {
    con.say("Different signal free curve fit option used next");
    con.say(kStars50);
  }
}

void restoreCarriedDefaults(const RunOptions& options, RunSettings& settings) {
  settings.noincr = options.noincrAnswer;
  settings.stabopt = 1;
}

}  // namespace sylvanex
