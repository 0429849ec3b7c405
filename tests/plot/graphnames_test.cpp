#include "plot/graphnames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sylvanex {
namespace {

TEST(GraphNames, EachGraphIsNamedByWhatItShows) {
  struct Case {
    const char* title;
    const char* yLabel;
    const char* name;  // in its menu and window
    const char* file;
  };
  const Case cases[] = {
      // the running RBAR and EPS graphs share their title: named apart
      {"Standard Indices Running Average Correlations                ", "RBAR",
       "Standard Indices Running Average Correlations (RBAR)", "standard_running_rbar"},
      {"Standard Indices Running Average Correlations", "EPS",
       "Standard Indices Running Average Correlations (EPS)", "standard_running_eps"},
      {"Signal Free Indices Running Correlations", "EPS",
       "Signal Free Indices Running Correlations (EPS)", "signal_free_running_eps"},
      {"Raw Data Indices Running Average Correlations", "RBAR",
       "Raw Data Indices Running Average Correlations (RBAR)", "raw_data_running_rbar"},
      // titles that end in a number are known by their beginning
      {"Robust Original & Signal Free Chronology, Iter =  12", "Indices",
       "Robust Original & Signal Free Chronology, Iter =  12", "standard_and_signal_free"},
      {"Iteration Convergence Statistics, Iter =  7", "",
       "Iteration Convergence Statistics, Iter =  7", "convergence_statistics"},
      {"Signal Free Chronology Iterations: 30-Yr Splines", "",
       "Signal Free Chronology Iterations: 30-Yr Splines", "iteration_chronologies"},
      {"Signal Free Chronology Iteration Differences", "",
       "Signal Free Chronology Iteration Differences", "iteration_differences"},
      {"Original and Final Signal Free Curvefits", "Measurements",
       "Original and Final Signal Free Curvefits", "first_and_final_curves"},
      // a title the table does not know keeps its old name
      {"Some Other Graph, N = 3", "", "Some Other Graph, N = 3", "SomeOtherGraphN3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const GraphId id = titledGraphId(c.title, c.yLabel);
    EXPECT_EQ(id.name, c.name);
    EXPECT_EQ(id.file, c.file);
  }
  // The graphs of an iteration or a series name it.
  EXPECT_EQ(regionalCurveId("Initial RC and MVF fit        ").file, "initial_regional_curve");
  EXPECT_EQ(regionalCurveId("Iteration   12  Regional Curve MVF ").file,
            "regional_curve_iteration_12");
  const GraphId series = seriesAgainstCurveId("Iteration #    3", "LRX 07  ");
  EXPECT_EQ(series.file, "series_LRX07_iteration_3");
  EXPECT_EQ(series.name, "Iteration #    3, series LRX 07");
  EXPECT_EQ(spectraId("STD Power Spectrum", "SSF Power Spectrum").file, "power_spectra");
  EXPECT_EQ(spectraId("RAW >10Yr Spectrum", "ADJ >10Yr Spectrum").file, "power_spectra_10yr");
}

TEST(GraphNames, NoTwoKindsOfGraphShareAFileName) {
  std::set<std::string> files;
  for (std::string_view title : titledGraphTitles())
    for (const char* y : {"RBAR", "EPS"}) files.insert(titledGraphId(title, y).file);
  for (const GraphId& id :
       {regionalCurveId("Initial"), regionalCurveId("Iteration 1"),
        seriesAgainstCurveId("Iteration # 1", "A"), firstDetrendingId(), regionalIterationsId(),
        regionalCurvesId(), spectraId("a", "b"), spectraId(">10Yr a", "b")}) {
    EXPECT_FALSE(files.contains(id.file)) << id.file;
    files.insert(id.file);
  }
  // The titles named alone give one file for both y labels; the RBAR and EPS
  // graphs two; the two chronology comparisons (robust or not) one.
  EXPECT_EQ(files.size(), 23u + 3u + 8u);
}

}  // namespace
}  // namespace sylvanex
