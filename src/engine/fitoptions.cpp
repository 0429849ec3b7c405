/*
 * Two constant tables, one per menu, map a fit code or an open range of codes to its menu text,
 * log echo, R name, wording and the kind of parameter it names. Every lookup goes through
 * findFitOption, which scans the table chosen by the regional flag in menu order and takes the
 * first entry that covers the code. curveFitLogLine and modelInWords both start from that entry
 * and fill in its parameter from RunSettings through parameterValue. A series code and a regional
 * code with the same number can mean different models, so a code is only meaningful together with
 * the table it was looked up in.
 */
#include "engine/fitoptions.h"

#include <array>

#include "common/fixedfmt.h"

namespace sylvanex {

namespace {

using R = CodeRange;
using P = FitParameter;

// The series spline's log line when its end is forced not to rise.
constexpr std::string_view kSplineWithoutRise =
    "AGE-DEPENDENT SPLINE WITH NO END INCREASING ALLOWED AND START:";

// The curve fit menu, in its order.
constexpr std::array<FitOptionName, 11> kSeries{{
    {kFitPercentSplineMax, R::kAtMost, "Spline percent N filter (variable)  .le.  -10", "", 0,
     "SPLINE PCT N FILTER (VARIABLE) .LE. -10:", "", "spline, # % of series length", P::kMinusCode},
    {kFitFriedman, R::kOne, "Friedman variable span smoother", "-5", 45,
     "FRIEDMAN VARIABLE SPAN SMOOTHER AND ALPHA:", "friedman", "super smoother, alpha #",
     P::kAlpha},
    {kFitRawAverage, R::kOne, "Raw data average, followed by Opt 6", "0", 46,
     "NO DETRENDING (MEAN OF RAW DATA):", "raw", "no detrending (raw data average)", P::kNone},
    {kFitExpOrLine, R::kOne, "Neg Expon/linear any slope", "1", 46,
     "NEG EXPON/LINEAR ANY SLOPE:", "negexp", "negative exponential or straight line", P::kNone},
    {kFitExpOrFallingLine, R::kOne, "Neg Expon/linear neg slope", "2", 46,
     "NEG EXPON/LINEAR NEG SLOPE:", "negexp-falling", "negative exponential, falling line or mean",
     P::kNone},
    {kFitLine, R::kOne, "Linear regression any slope", "3", 46,
     "LINEAR REGRESSION ANY SLOPE:", "line", "straight line", P::kNone},
    {kFitFallingLine, R::kOne, "Linear regression neg slope", "4", 46,
     "LINEAR REGRESSION NEG SLOPE:", "line-falling", "falling straight line or mean", P::kNone},
    {kFitMean, R::kOne, "Horizontal line through mean", "6", 46,
     "HORIZONTAL LINE THROUGH MEAN:", "mean", "mean line", P::kNone},
    {kFitAgeDependentSpline, R::kOne, "Age-dependent spline smoothing", "<8>", 45,
     "AGE-DEPENDENT SPLINE WITH END INCREASING ALLOWED AND START:", "age-dependent-spline",
     "age-dependent spline, # years", P::kStiffness},
    {kFitMedianLengthSpline, R::kOne, "Median segment length spline", "9", 46,
     "MEDIAN SEGMENT LENGTH SPLINE:", "median-length-spline", "median segment length spline",
     P::kNone},
    {kFitFixedSplineMin, R::kAtLeast, "Spline filter in years (fixed .ge. 10)", "", 0,
     "SPLINE FILTER IN YEARS (FIXED) .GE. 10:", "", "spline, # years", P::kCode},
}};

// The RCS menu, in its order (first differences, -1, is not offered).
// The age-dependent spline (-2), the curve fit menu's way into the regional
// curve, has no echo in the log.
constexpr std::array<FitOptionName, 15> kRegional{{
    {kRegionalFriedman, R::kOne,
     "  -5:  friedman super smoother        lower alpha (0-9) gives more local fit", "", 0,
     "RCS FRIEDMAN SUPER SMOOTHER AND ALPHA:", "friedman", "super smoother, alpha #", P::kAlpha},
    {kRegionalLowess, R::kOne,
     "  -4:  robust lowess smoother         window in percent of the curve length", "", 0,
     "RCS ROBUST LOWESS SMOOTHER, PERCENT OF AGES:", "lowess", "lowess, # % of ages",
     P::kLowessPercent},
    {kRegionalRunningMedian, R::kOne,
     "  -3:  median smoothing               odd window length of 3 or more", "", 0,
     "RCS MEDIAN SMOOTHING, WINDOW IN YEARS:", "median", "running medians, # years",
     P::kMedianWindow},
    {kRegionalAgeDependentSpline, R::kOne, "  -2:  age-dependent spline smoothing", "", 0, "",
     "age-dependent-spline", "age-dependent spline, # years", P::kStiffness},
    {kRegionalDifferences, R::kOne, "", "", 0, "RCS FIRST DIFFERENCES:", "", "first differences",
     P::kNone},
    {kRegionalExpOrLine, R::kOne,
     "   1:  neg expon curve, no = opt 4    f(i) = a*exp(-b*t(i)) + d    (d>0)", "", 0,
     "RCS NEG EXPON CURVE, ELSE LINE ANY SLOPE:", "negexp", "negative exponential or straight line",
     P::kNone},
    {kRegionalExpOrFallingLine, R::kOne,
     "   2:  neg expon curve, no = opt 5    f(i) = a*exp(-b*t(i)) + d    (d>0)", "", 0,
     "RCS NEG EXPON CURVE, ELSE LINE NEG SLOPE:", "negexp-falling",
     "negative exponential, falling line or mean", P::kNone},
    {kRegionalGeneralExp, R::kOne,
     "   3:  neg expon curve  (general)     f(i) = a*exp(-b*t(i+p)) + d (any d)", "", 0,
     "RCS GENERAL NEG EXPON CURVE:", "general-negexp", "general negative exponential", P::kNone},
    {kRegionalLine, R::kOne, "   4:  linear regression (any slope)  f(i) = +/-c*t(i) + d", "", 0,
     "RCS LINEAR REGRESSION ANY SLOPE:", "line", "straight line", P::kNone},
    {kRegionalFallingLine, R::kOne, "   5:  linear regression (neg slope)  f(i) = -c*t(i) + d   ",
     "", 0, "RCS LINEAR REGRESSION NEG SLOPE:", "line-falling", "falling straight line or mean",
     P::kNone},
    {kRegionalMean, R::kOne, "   6:  horizontal line through mean   f(i) = mean(y(i)) = d", "", 0,
     "RCS HORIZONTAL LINE THROUGH MEAN:", "mean", "mean line", P::kNone},
    {kRegionalHugershoff, R::kOne,
     "   7:  hugershoff growth function     f(i) = a*t(i+p)**b * exp(-c*t(i+p)) + d", "", 0,
     "RCS HUGERSHOFF GROWTH FUNCTION:", "hugershoff", "Hugershoff curve", P::kNone},
    {kRegionalGeneralExpB1, R::kOne,
     "   8:  general exponential (b = 1)    f(i) = a*t(i+p)**b * exp(-c*t(i+p)) + d", "", 0,
     "RCS GENERAL EXPONENTIAL (B = 1):", "hugershoff-b1", "general exponential, b = 1", P::kNone},
    {kRegionalFixedSplineMin, R::kAtLeast,
     "  >9: cubic smoothing spline         fixed 50 pct variance cutoff", "", 0,
     "RCS SPLINE FILTER IN YEARS (FIXED) .GE. 10:", "", "spline, # years", P::kCode},
    {kRegionalPercentSplineMax, R::kAtMost,
     " <-9: cubic smoothing spline         pct n 50 pct variance cutoff", "", 0,
     "RCS SPLINE PCT N FILTER (VARIABLE) .LE. -10:", "", "spline, # % of ages", P::kMinusCode},
}};

// kAtMost and kAtLeast make an entry cover an open range: an entry of range kAtMost covering the
// percentage splines (<= -10) matches code -25, and a kAtLeast entry for the splines in years (>=
// 10) matches 100.
bool covers(const FitOptionName& e, int code) {
  switch (e.range) {
    case CodeRange::kOne:
      return code == e.code;
    case CodeRange::kAtMost:
      return code <= e.code;
    case CodeRange::kAtLeast:
      return code >= e.code;
  }
  // Reached only for a range value outside the three enumerators, which then covers no code.
  return false;
}

// The value of an entry's parameter for `code`.
int parameterValue(const FitOptionName& e, const RunSettings& s, int code) {
  // kCode hands back the code itself and kMinusCode its negation, so the percentage spline code
  // -30 yields 30; kNone falls through to 0.
  switch (e.parameter) {
    case FitParameter::kAlpha:
      return s.alpha;
    case FitParameter::kStiffness:
      return s.adsstart;
    case FitParameter::kLowessPercent:
      return s.lowessPercent;
    case FitParameter::kMedianWindow:
      return s.medianWindow;
    case FitParameter::kCode:
      return code;
    case FitParameter::kMinusCode:
      return -code;
    case FitParameter::kNone:
      break;
  }
  return 0;
}

}  // namespace

std::span<const FitOptionName> seriesFitOptions() {
  return kSeries;
}

std::span<const FitOptionName> regionalFitOptions() {
  return kRegional;
}

// The first entry in menu order that covers the code wins; a code no entry covers gives nullptr,
// which both callers below handle.
const FitOptionName* findFitOption(int code, bool regional) {
  for (const FitOptionName& e : regional ? regionalFitOptions() : seriesFitOptions())
    if (covers(e, code)) return &e;
  return nullptr;
}

std::string curveFitLogLine(const RunSettings& s) {
  // settings.rcs picks the table, so the same fitopt is read as a regional code in RCS mode.
  const FitOptionName* e = findFitOption(s.fitopt, s.rcs);
  // No line for an unknown code or for an entry with an empty log text, such as the regional
  // age-dependent spline.
  if (e == nullptr || e->log.empty()) return {};
  const bool seriesSpline = !s.rcs && s.fitopt == kFitAgeDependentSpline;
  // Only the series age-dependent spline with noincr set swaps in the no-rise text; the regional
  // table has no such variant.
  std::string line(seriesSpline && s.noincr ? kSplineWithoutRise : e->log);
  line += "  OPT" + fmtI(s.fitopt, 5);
  switch (e->parameter) {
    // The stiffness prints from adsstart with " YEARS": adsstart 50 appends "   50 YEARS" after
    // the code.
    case FitParameter::kStiffness:
      line += fmtI(s.adsstart, 5) + " YEARS";
      break;
    case FitParameter::kAlpha:
    case FitParameter::kLowessPercent:
    case FitParameter::kMedianWindow:
      line += fmtI(parameterValue(*e, s, s.fitopt), 5);
      break;
    case FitParameter::kNone:
    // For these kinds nothing follows the code: the code already is the wavelength or percentage,
    // or there is no parameter.
    case FitParameter::kCode:
    case FitParameter::kMinusCode:
      break;
  }
  return line;
}

std::string modelInWords(const RunSettings& s, int code) {
  const FitOptionName* e = findFitOption(code, s.rcs);
  // A code without an entry is named by its number, e.g. 42 gives "option 42".
  if (e == nullptr) return "option " + std::to_string(code);
  std::string words(e->words);
  const std::size_t at = words.find('#');
  // Only the first '#' is replaced: regional code -30 with "spline, # % of ages" and kMinusCode
  // gives "spline, 30 % of ages".
  if (at != std::string::npos) words.replace(at, 1, std::to_string(parameterValue(*e, s, code)));
  // The suffix follows the log line's rule: the series table only, and only with noincr.
  if (!s.rcs && code == kFitAgeDependentSpline && s.noincr) words += ", end not rising";
  return words;
}

}  // namespace sylvanex
