// The one table of curve fit option names: every code a menu offers has its
// entry, the log echoes each option with the words and numbers the log has
// always had, the regional options read their own parameter, and the model
// is named in words.
#include "engine/fitoptions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sylvanex {
namespace {

TEST(FitOptions, EveryCodeFindsItsEntryInItsOwnTable) {
  struct Case {
    int code;
    bool regional;
    int entry;  // the code of the entry found; 0 with `none`
    bool none;
  };
  const Case cases[] = {
      {-100, false, -10, false}, {-10, false, -10, false}, {-9, false, 0, true},
      {-5, false, -5, false},    {-2, false, 0, true},     {0, false, 0, false},
      {5, false, 0, true},       {7, false, 0, true},      {9, false, 9, false},
      {10, false, 10, false},    {9001, false, 10, false}, {-4, true, -4, false},
      {-1, true, -1, false},     {0, true, 0, true},       {3, true, 3, false},
      {9, true, 0, true},        {-11, true, -10, false},  {250, true, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + (c.regional ? " regional" : " series"));
    const FitOptionName* e = findFitOption(c.code, c.regional);
    if (c.none) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->code, c.entry);
  }
  // An R user's names are one per code in each table.
  for (bool regional : {false, true}) {
    std::set<std::string_view> names;
    for (const FitOptionName& e : regional ? regionalFitOptions() : seriesFitOptions()) {
      if (!e.rName.empty()) {
        EXPECT_TRUE(names.insert(e.rName).second) << e.rName;
      }
    }
  }
}

TEST(FitOptions, TheLogEchoesTheOptionWithItsOwnParameter) {
  auto with = [](int fitopt, bool rcs) {
    RunSettings s;
    s.fitopt = fitopt;
    s.rcs = rcs;
    s.alpha = 3;
    s.adsstart = 45;
    s.lowessPercent = 25;
    s.medianWindow = 17;
    return s;
  };
  RunSettings noRise = with(8, false);
  noRise.noincr = true;
  struct Case {
    RunSettings settings;
    std::string line;
  };
  const Case cases[] = {
      {with(-20, false), "SPLINE PCT N FILTER (VARIABLE) .LE. -10:  OPT  -20"},
      {with(-5, false), "FRIEDMAN VARIABLE SPAN SMOOTHER AND ALPHA:  OPT   -5    3"},
      {with(0, false), "NO DETRENDING (MEAN OF RAW DATA):  OPT    0"},
      {with(1, false), "NEG EXPON/LINEAR ANY SLOPE:  OPT    1"},
      {with(2, false), "NEG EXPON/LINEAR NEG SLOPE:  OPT    2"},
      {with(3, false), "LINEAR REGRESSION ANY SLOPE:  OPT    3"},
      {with(4, false), "LINEAR REGRESSION NEG SLOPE:  OPT    4"},
      {with(6, false), "HORIZONTAL LINE THROUGH MEAN:  OPT    6"},
      {with(8, false),
       "AGE-DEPENDENT SPLINE WITH END INCREASING ALLOWED AND START:  OPT    8   45 "
       "YEARS"},
      {noRise,
       "AGE-DEPENDENT SPLINE WITH NO END INCREASING ALLOWED AND START:  OPT    8   45 "
       "YEARS"},
      {with(187, false), "SPLINE FILTER IN YEARS (FIXED) .GE. 10:  OPT  187"},
      // The curve fit menu's way into the regional curve has no echo.
      {with(-2, true), ""},
      // A regional model is echoed as itself, with the parameter it reads.
      {with(-5, true), "RCS FRIEDMAN SUPER SMOOTHER AND ALPHA:  OPT   -5    3"},
      {with(-4, true), "RCS ROBUST LOWESS SMOOTHER, PERCENT OF AGES:  OPT   -4   25"},
      {with(-3, true), "RCS MEDIAN SMOOTHING, WINDOW IN YEARS:  OPT   -3   17"},
      {with(3, true), "RCS GENERAL NEG EXPON CURVE:  OPT    3"},
      {with(5, false), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(curveFitLogLine(c.settings), c.line);
  }
}

TEST(FitOptions, TheModelInWords) {
  RunSettings series;
  RunSettings regional;
  regional.rcs = true;
  regional.adsstart = 10;
  regional.lowessPercent = 30;
  struct Case {
    const RunSettings& settings;
    int code;
    std::string words;
  };
  const Case cases[] = {
      {series, 8, "age-dependent spline, 50 years"},
      {series, -30, "spline, 30 % of series length"},
      {series, 100, "spline, 100 years"},
      {series, -5, "super smoother, alpha 7"},
      {series, 5, "option 5"},
      {regional, -4, "lowess, 30 % of ages"},
      {regional, -2, "age-dependent spline, 10 years"},
      {regional, -25, "spline, 25 % of ages"},
      {regional, 8, "general exponential, b = 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(modelInWords(c.settings, c.code), c.words) << c.code;
}

}  // namespace
}  // namespace sylvanex
