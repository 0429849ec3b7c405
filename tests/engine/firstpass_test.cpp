// Stage 2: the first-pass indices and the standard chronology, its leading
// years of low depth, the calendar alignment and the diagnostic file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/limits.h"
#include "engine/harness.h"

namespace sylvanex::testing {
namespace {

namespace fs = std::filesystem;

// Trees that all start in one year, and one of them 12 years earlier: the
// first 12 years have depth 1.
std::vector<synth::Tree> leadingTrees() {
  const synth::Settings s{
      .series = 15, .firstYear = 1700, .spread = 0, .minLength = 120, .maxLength = 160, .seed = 4};
  auto trees = synth::generate(s);
  auto& w = trees[0].widths;
  w.insert(w.begin(), 12, w.front());
  for (int k = 0; k < 12; ++k)
    w[static_cast<std::size_t>(k)] *= static_cast<float>(1.0 + 0.1 * (k % 3));
  trees[0].firstYear -= 12;
  return trees;
}

double meanOfRows(std::span<const float> x, int first) {
  double sum = 0;
  for (std::size_t k = static_cast<std::size_t>(first); k < x.size(); ++k) sum += x[k];
  return sum / static_cast<double>(x.size() - static_cast<std::size_t>(first));
}

TEST(FirstPass, LeadingYearsOfOneSeriesStayOutOfTheMeanAndKeepTheirFirstIterationValues) {
  EngineHarness h("leading");
  h.useTrees(leadingTrees());
  h.settings = driverSettings(2);
  h.settings.rbarwin = 0;
  h.settings.convtol = 0.0005f;
  h.run();
  ASSERT_EQ(h.calls, 1);
  ASSERT_GE(h.results.niter, 3);
  for (int k = 0; k < 12; ++k) ASSERT_EQ(h.results.depth[static_cast<std::size_t>(k)], 1);
  // The standard chronology has mean 1 over the years from 13 on.
  EXPECT_NEAR(meanOfRows(h.results.itcrn.column(0), 12), 1.0, 1e-5);
  // From iteration 2 on the twelve leading years keep their values of iteration 1.
  for (int c = 2; c <= h.results.niter; ++c)
    for (int k = 0; k < 12; ++k)
      EXPECT_EQ(h.results.itcrn(k, c), h.results.itcrn(k, 1)) << c << " " << k;
  EXPECT_NE(h.results.itcrn(12, 2), h.results.itcrn(12, 1));
}

TEST(FirstPass, IndicesStandAtCalendarRowsAndTheDataSetKeepsItsData) {
  EngineHarness h("align");
  const auto trees = leadingTrees();
  h.useTrees(trees);
  h.settings = driverSettings(6);
  h.settings.rbarwin = 0;
  const Matrix<float> before = h.data.rw0;
  const IterationResult r = h.iterations();
  // Series 1 starts 12 years after the first year of the set: its indices
  // stand at rows 12.. of the engine's index matrix, nothing before or after.
  const SeriesColumns& indices = r.indices;
  const int n = h.data.length(1);
  for (int k = 0; k < h.data.nyr(); ++k)
    EXPECT_EQ(indices(k, 1) == kMissing, k < 12 || k >= 12 + n) << k;
  for (int t = 0; t < h.data.length(0); ++t) EXPECT_NE(indices(t, 0), kMissing);
  // The data set is not moved or changed.
  EXPECT_TRUE(std::equal(before.data().begin(), before.data().end(), h.data.rw0.data().begin()));
}

TEST(FirstPass, ASingleSeriesIsNotALeadingRunOfItself) {
  EngineHarness h("single");
  const synth::Settings s{.series = 1, .minLength = 120, .maxLength = 120};
  h.useTrees(synth::generate(s));
  h.settings = driverSettings(2);
  h.settings.rbarwin = 0;
  h.run();
  EXPECT_EQ(h.outcome, EngineOutcome::kFinished);
  // Means over every year: the standard chronology has mean 1.
  EXPECT_NEAR(meanOfRows(h.results.itcrn.column(0), 0), 1.0, 1e-5);
  for (int k = 0; k < h.data.nyr(); ++k) ASSERT_TRUE(std::isfinite(h.results.ssfcrn(k, 0)));
}

struct NameCase {
  int fitopt, resid, ptrans;
  const char* data;      // the first-pass data file
  const char* index;     // the signal-free index file
  const char* stdIndex;  // the first-pass index file, or "" when there is none
  const char* rbar;
};

TEST(FirstPass, DiagnosticFileNamesFollowTheIndexTypeAndTransformation) {
  const NameCase cases[] = {
      {6, 0, 0, "_STD_RAW_Data.txt", "_SSF_RAW_Ratios.txt", "_STD_RAW_Ratios.txt", "_Std_RBAR.txt"},
      {6, 0, 1, "_STD_RAW_Data.txt", "_SSF_RAW_Ratios.txt", "_STD_RAW_Ratios.txt", "_Std_RBAR.txt"},
      {6, 1, 0, "_STD_RAW_Data.txt", "_SSF_RAW_Resids.txt", "_STD_RAW_Resids.txt", "_Std_RBAR.txt"},
      {6, 1, 1, "_STD_PTR_Data.txt", "_SSF_PTR_Resids.txt", "_STD_PTR_Resids.txt", "_Std_RBAR.txt"},
      {0, 0, 0, "_STD_RAW_Data.txt", "_SSF_RAW_Ratios.txt", "", "_Raw_RBAR.txt"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.fitopt) + " " + std::to_string(c.resid) + " " +
                 std::to_string(c.ptrans));
    EngineHarness h("names");
    h.useTrees(leadingTrees());
    h.settings = driverSettings(c.fitopt);
    h.settings.residuals = c.resid;
    h.settings.powerTransform = c.ptrans;
    h.settings.stabopt = 0;
    h.run();  // the final detrending question of options 6 and 0
    EXPECT_TRUE(fs::exists(h.path(c.data)));
    EXPECT_TRUE(fs::exists(h.path(c.index)));
    EXPECT_TRUE(fs::exists(h.path(c.rbar)));
    EXPECT_TRUE(fs::exists(h.path("_Ssf_RBAR.txt")));
    int files = 0;
    for (const auto& e : fs::directory_iterator(h.dir.path))
      files += e.path().filename().string().find("_STD_") != std::string::npos ? 1 : 0;
    if (*c.stdIndex != '\0') {
      EXPECT_TRUE(fs::exists(h.path(c.stdIndex)));
      EXPECT_EQ(files, 3);
    } else {
      EXPECT_EQ(files, 2);  // the raw data average has no first-pass index
    }
    EXPECT_EQ(h.modelInUse(), c.fitopt == 0 ? 6 : c.fitopt);
    EXPECT_EQ(h.results.model, c.fitopt == 0 ? 6 : c.fitopt);
  }
}

}  // namespace
}  // namespace sylvanex::testing
