// Every answer of the first data set and what "Detrend the next data set in
// the same way?" (answered with RETURN: yes) carries to the next one, in one
// table: the answers that carry appear in the next data set's log and act on
// its results; those asked again or set back for every data set (the radial
// growth, the stabilization, the convergence criterion) do not carry.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/output_files.h"
#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

using namespace outputs;

const std::string kLog = "_out_vSylvanex_Batch_MWRE.txt";

// The median series length the first data set's log states (option 9).
int medianLength(const std::string& log) {
  const std::string label = " SEGMENT LENGTH STATISTICS:";
  const std::size_t at = log.find(label);
  // MIN, 25%, MED, ... as 6-column integers from column 31.
  return std::stoi(log.substr(at + 30 + 12, 6));
}

struct Carry {
  const char* name;
  // The answers to the first data set's questions (the others RETURN).
  std::vector<std::pair<std::string, std::string>> answers;
  // A line the second data set's log holds (given the first's log), and one
  // it must not hold.
  std::function<std::string(const std::string& firstLog)> line;
  std::string absent = {};
  // What holds in the second data set's files and in the console after it.
  std::function<void(const Scratch&, const std::string& afterSecond)> results = {};
};

// Every curve of a curve file lies on the chord from its first to its last
// value, but for the rounding to thousandths.
void expectStraightCurves(const Scratch& dir, const std::string& file) {
  const auto curves = readMeasurementFile(dir.lines(file), 1);
  ASSERT_FALSE(curves.empty());
  for (const MeasuredSeries& c : curves) {
    const double slope = (c.values.back() - c.values.front()) / (c.values.size() - 1.0);
    for (std::size_t t = 0; t < c.values.size(); ++t)
      EXPECT_NEAR(c.values[t], c.values.front() + slope * static_cast<double>(t), 2.0) << c.id;
  }
}

TEST(SameWay, WhatTheNextDataSetGetsFromTheFirst) {
  const Carry table[] = {
      {"ratios",
       {{"Compute Indices by [R]atios or residual<[S]>", "R"}},
       [](const std::string&) {
         return " TREE-RING INDICES ARE CALCULATED AS RATIOS OF EXPECTED GROWTH";
       },
       "RESIDUALS",
       [](const Scratch& dir, const std::string&) {
         EXPECT_TRUE(dir.exists("second_SSF_RAW_Ratios.txt"));
       }},
      {"residuals without the power transformation",
       {{"Compute Indices by [R]atios or residual<[S]>", "S"},
        {"Power transform data? <[T]>rue or [F]alse", "F"}},
       [](const std::string&) {
         return " TREE-RING INDICES ARE CALCULATED AS RESIDUALS FROM EXPECTED GROWTH";
       },
       "ADAPTIVE POWER TRANSFORMATIONS",
       [](const Scratch& dir, const std::string&) {
         EXPECT_TRUE(dir.exists("second_SSF_RAW_Resids.txt"));
       }},
      {"a falling straight line",
       {{"Opt <8> is default", "4"}},
       [](const std::string&) { return " LINEAR REGRESSION NEG SLOPE:  OPT    4"; },
       "",
       [](const Scratch& dir, const std::string&) {
         expectStraightCurves(dir, "second_STD_PTR_Curves.txt");
       }},
      {"the super smoother's alpha",
       {{"Opt <8> is default", "-5"}, {"Enter your value, hit <RET> for 7", "3"}},
       [](const std::string&) {
         return " FRIEDMAN VARIABLE SPAN SMOOTHER AND ALPHA:  OPT   -5    3";
       }},
      {"the spline's stiffness and its end",
       {{"Opt <8> is default", "8"},
        {"Enter your value, hit <RET> for 50", "30"},
        {"Force the spline to be non-increasing", "1"}},
       [](const std::string&) {
         return " AGE-DEPENDENT SPLINE WITH NO END INCREASING ALLOWED AND START:  OPT    8   30 "
                "YEARS";
       }},
      {"the median length spline, as the first data set's median",
       {{"Opt <8> is default", "9"}},
       [](const std::string& firstLog) {
         return " SPLINE FILTER IN YEARS (FIXED) .GE. 10:  OPT" +
                std::string(5 - std::to_string(medianLength(firstLog)).size(), ' ') +
                std::to_string(medianLength(firstLog));
       }},
      {"the regional curve, its stiffness asked again",
       {{"Opt <8> is default", "-2"}, {"hit <RET> for 10", "20"}},
       [](const std::string&) { return " CURVE FIT OPTION AT THE BEGINNING:"; },
       "",
       [](const Scratch& dir, const std::string& afterSecond) {
         EXPECT_TRUE(dir.exists("second_RCScurves.txt"));
         EXPECT_NE(afterSecond.find("Enter your value, hit <RET> for 10"), std::string::npos);
       }},
      {"the arithmetic mean",
       {{"Robust is default", "1"}},
       [](const std::string&) {
         return " NON-ROBUST ARITHMETIC MEAN CHRONOLOGY CALCULATED:      1";
       }},
      {"the running RBAR window",
       {{"Default window width is 51 years", "31"}},
       [](const std::string&) {
         return " RUNNING RBAR WINDOW WIDTH FOR VARIANCE STABILIZATION:    31";
       },
       "",
       [](const Scratch&, const std::string& afterSecond) {
         EXPECT_NE(afterSecond.find("Running RBAR window length:           31"), std::string::npos);
       }},
      {"no spline stabilization: set back to the age-dependent spline",
       {{"Additional spline variance stabilization?", "0"}},
       [](const std::string&) {
         return " ADDITIONAL SPLINE VARIANCE STABILIZATION OPTION: AGE-DEPENDENT SPLINE";
       },
       "STANDARD SPLINE:"},
      {"the original convergence test: set back to 0.0001",
       {{"Roll Your Own", "1"}},
       [](const std::string&) { return "(<0.0001 CHANGE)"; },
       "(<0.0005 CHANGE)"},
      {"radial growth removed: asked again",
       {{"Take out radial growth differences", "1"}},
       [](const std::string&) { return " RADIAL GRWOTH DIFFERENCES HAVE BEEN LEFT IN THE DATA."; },
       "REMOVED FROM THE DATA"},
  };
  for (const Carry& c : table) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    dir.synth("--series 8 --seed 5 --min-length 90 --max-length 140 --spread 40 site.rwl");
    dir.synth("--series 6 --seed 9 --min-length 90 --max-length 120 second.rwl");
    dir.write("two.lst", "site.rwl\nsecond.rwl\n");
    Conversation talk;
    talk.on("Signal Free list file name", "two.lst");
    for (const auto& [question, answer] : c.answers) talk.on(question, answer, 1);
    const RunResult result = talk.run(dir);
    ASSERT_EQ(result.status, 0) << result.console.substr(0, 3000);
    const std::size_t second = result.console.find("Data set number   2 being processed");
    ASSERT_NE(second, std::string::npos);
    const std::string afterSecond = result.console.substr(second);
    // The second data set came without the curve fit menu.
    EXPECT_EQ(afterSecond.find("General Curve fit options:"), std::string::npos);
    const std::string firstLog = dir.read("site" + kLog);
    const std::string secondLog = dir.read("second" + kLog);
    const std::string line = c.line(firstLog);
    EXPECT_NE(secondLog.find(line), std::string::npos) << line;
    if (!c.absent.empty()) {
      EXPECT_EQ(secondLog.find(c.absent), std::string::npos) << c.absent;
    }
    if (c.results) c.results(dir, afterSecond);
  }
}

}  // namespace
}  // namespace sylvanex::e2e
