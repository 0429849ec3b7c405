// The curve fit options by name: one table of the codes the user types,
// with what the curve fit menu and the RCS menu show for each, the line the
// log echoes, the name the R package gives it and the model in words (the
// summary figure: "age-dependent spline, 50 years", "lowess, 30 % of
// ages"). The dialogue's menus, the log, the summary figure and the R
// package all read this table, so a name is written once.
//
// Codes are read with the table they came from: the series codes of the
// curve fit menu, or (rcs) the regional codes of the RCS menu
// (fit/fitcodes.h says why).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/settings.h"

namespace sylvanex {

// Which codes an entry stands for.
enum class CodeRange {
  kOne,      // its code alone
  kAtMost,   // every code up to its code (the percentage splines, <= -10)
  kAtLeast,  // every code from its code (the splines in years, >= 10)
};

// The parameter an entry's words and log line name.
enum class FitParameter {
  kNone,
  kAlpha,          // RunSettings::alpha
  kStiffness,      // RunSettings::adsstart (and noincr for the series spline)
  kLowessPercent,  // RunSettings::lowessPercent
  kMedianWindow,   // RunSettings::medianWindow
  kCode,           // the code itself: the wavelength in years (>= 10)
  kMinusCode,      // minus the code: the percentage (<= -10)
};

struct FitOptionName {
  int code;
  CodeRange range;
  // The menu line: for the curve fit menu its text, shown from column 2,
  // with `mark` (the code to type) at column `markColumn` when there is one;
  // for the RCS menu the line as a whole (from column 3). Empty: the code is
  // not in its menu.
  std::string_view menu;
  std::string_view mark;
  int markColumn;
  // The log's echo of the option (after "CURVE FIT OPTION AT THE
  // BEGINNING:"), before the code and its parameter; empty: no line.
  std::string_view log;
  // The name an R user gives it (sx_standardize's `curve`); empty: numbers only.
  std::string_view rName;
  // The model in words; "#" stands for the parameter.
  std::string_view words;
  FitParameter parameter;
};

// The entries of the curve fit menu (series codes) and of the RCS menu
// (regional codes), each in the order of its menu.
std::span<const FitOptionName> seriesFitOptions();
std::span<const FitOptionName> regionalFitOptions();

// The entry of `code` in the series or the regional table; nullptr for a
// code without one.
const FitOptionName* findFitOption(int code, bool regional);

// The log's echo of the chosen option (without its leading blank), empty
// when the option has no line: "AGE-DEPENDENT SPLINE WITH END INCREASING
// ALLOWED AND START:  OPT    8   50 YEARS".
std::string curveFitLogLine(const RunSettings& settings);

// The model of `code` (of the series or, with settings.rcs, the regional
// table) in words, with its parameter from the settings: "age-dependent
// spline, 50 years", "lowess, 30 % of ages", "spline, 100 years". A code
// without an entry is named by its number.
std::string modelInWords(const RunSettings& settings, int code);

}  // namespace sylvanex
