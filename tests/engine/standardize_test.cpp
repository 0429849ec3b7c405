// The engine as a whole: the method recovers a known signal and a known age
// curve, real collections run through with every diagnostic file in its
// layout, and the same input gives the same files.
#include "engine/standardize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/console.h"
#include "common/fixedfmt.h"
#include "engine/harness.h"
#include "fit/curvefits.h"
#include "fit/spline.h"

namespace sylvanex::testing {
namespace {

namespace fs = std::filesystem;

// Periods above 50 years: a 50-year spline passes half the amplitude at 50.
std::vector<double> lowPass(std::span<const float> x) {
  std::vector<float> fit(x.size());
  spline1(x, fit, 50);
  return std::vector<double>(fit.begin(), fit.end());
}

TEST(Standardize, SignalFreeChronologyFollowsTheLowFrequencySignalBetterThanTheStandardOne) {
  EngineHarness h("truth");
  const synth::Settings gen = cycleTrees(2);
  h.useTrees(synth::generate(gen));
  h.settings = driverSettings(8);
  h.run();
  ASSERT_EQ(h.outcome, EngineOutcome::kFinished);

  synth::Climate climate(gen, gen.firstYear, h.data.ily());
  const auto lpStd = lowPass(h.results.stdcrn.column(0));
  const auto lpSsf = lowPass(h.results.ssfcrn.column(0));
  std::vector<double> truth, st, sf;
  for (int k = 0; k < h.data.nyr(); ++k) {
    const auto u = static_cast<std::size_t>(k);
    if (h.results.depth[u] < 5) continue;  // the well replicated years
    truth.push_back(std::log(climate.lowFrequency(h.data.ify() + k)));
    st.push_back(lpStd[u]);
    sf.push_back(lpSsf[u]);
  }
  const double rStd = correlation(st, truth), rSsf = correlation(sf, truth);
  RecordProperty("standard_r", std::to_string(rStd));
  RecordProperty("signal_free_r", std::to_string(rSsf));
  std::printf(
      "  low-pass correlation with the true signal: standard %.3f, signal-free %.3f "
      "(%d calls, %d iterations kept)\n",
      rStd, rSsf, h.calls, h.results.niter);
  EXPECT_GT(rSsf, rStd + 0.15);
  EXPECT_GT(rSsf, 0.9);
}

TEST(Standardize, RegionalCurveOfTheSignalFreeSeriesFollowsTheGeneratingAgeCurve) {
  EngineHarness h("rcstruth");
  synth::Settings gen = cycleTrees(3);
  gen.maxPith = 30;
  const auto trees = synth::generate(gen);
  h.useTrees(trees);
  h.settings = driverSettings(-2);
  h.settings.pith.offsets = pithOf(trees);
  h.run();
  ASSERT_EQ(h.outcome, EngineOutcome::kFinished);

  // The regional curve is a mean of measurements, so its level carries the
  // mean of the climate and noise factors: compare shapes through the ratio
  // to the truth, over the ages at least ten trees reach.
  const std::vector<float> fitted = h.lastRegionalFit();
  const int nlast = static_cast<int>(fitted.size());
  std::vector<int> reach(static_cast<std::size_t>(nlast) + 1, 0);
  for (const auto& t : trees)
    for (std::size_t j = 0; j < t.widths.size(); ++j)
      ++reach[static_cast<std::size_t>(t.pithOffset) + j + 1];
  double lo = 1e9, hi = -1e9, initialLo = 1e9, initialHi = -1e9;
  const Matrix<float>& hist = h.results.rchist;
  for (int b = 1; b <= nlast; ++b) {
    if (reach[static_cast<std::size_t>(b)] < 10) continue;
    const double truth = synth::ageCurve(gen, b);
    const double ratio = fitted[static_cast<std::size_t>(b - 1)] / truth;
    const double initial = hist(b - 1, 1) / truth;
    lo = std::min(lo, ratio), hi = std::max(hi, ratio);
    initialLo = std::min(initialLo, initial), initialHi = std::max(initialHi, initial);
  }
  std::printf("  final regional curve / age curve: %.3f .. %.3f (initial curve %.3f .. %.3f)\n", lo,
              hi, initialLo, initialHi);
  EXPECT_GT(lo, 0.95);
  EXPECT_LT(hi, 1.15);
  EXPECT_LT(hi / lo, 1.08);  // the shape within 8 percent
  EXPECT_LT(hi / lo, initialHi / initialLo);
}

// Every diagnostic file of a run, checked against the inputs.
void checkSeriesFile(const EngineHarness& h, const std::string& suffix, const std::string& tag) {
  SCOPED_TRACE(suffix);
  const std::string name = h.path(suffix);
  ASSERT_TRUE(fs::exists(name));
  const auto lines = readLines(name);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], fmtText(h.data.title[0], 100));
  const auto blocks = readMwFile(name);
  ASSERT_EQ(static_cast<int>(blocks.size()), h.data.nser);
  for (int i = 0; i < h.data.nser; ++i) {
    EXPECT_EQ(blocks[static_cast<std::size_t>(i)].id, h.data.ids[static_cast<std::size_t>(i)]);
    EXPECT_EQ(blocks[static_cast<std::size_t>(i)].first, h.data.firstYear(i));
    EXPECT_EQ(static_cast<int>(blocks[static_cast<std::size_t>(i)].values.size()),
              h.data.length(i));
  }
  int full = 0;
  for (const std::string& line : lines)
    if (line.size() > 74 && line.substr(74) == tag) ++full;
  EXPECT_GT(full, 0) << "no full line carries the tag " << tag;
}

int thousandths(float v) {
  const int r = static_cast<int>(std::lround(static_cast<double>(v) * 1000.0));
  return r == 999 ? 1000 : r;
}

void checkRbarTable(const EngineHarness& h, const std::string& suffix) {
  SCOPED_TRACE(suffix);
  const auto lines = readLines(h.path(suffix));
  ASSERT_EQ(static_cast<int>(lines.size()), h.data.nyr() + 1);
  EXPECT_EQ(lines[0], " YEAR     NC   RBAR1    EPS1   NEFF1   RBAR2    EPS2   NEFF2");
  for (int k = 0; k < h.data.nyr(); k += 97) {
    const std::string& line = lines[static_cast<std::size_t>(k) + 1];
    EXPECT_EQ(std::stoi(line.substr(0, 5)), h.data.ify() + k);
    EXPECT_EQ(std::stoi(line.substr(5, 7)), h.results.depth[static_cast<std::size_t>(k)]);
  }
}

struct RealCase {
  const char* file;
  int fitopt;
  bool pith;
};

class RealData : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealData, ConvergesAndWritesEveryFileInItsLayout) {
  const RealCase c = GetParam();
  const std::string source = std::string(SYLVANEX_SHARED_DATA) + "/" + c.file;
  if (!fs::exists(source)) GTEST_SKIP() << source << " is not available";
  EngineHarness h(std::string("real") + std::to_string(c.fitopt + 10));
  ASSERT_TRUE(loadTucson(h.data, source, h.path(".rwl")));
  h.settings = driverSettings(c.fitopt);
  if (c.pith) {
    // A pith offset file of our own: 0 to 40 rings missing to the pith.
    std::vector<int> pith;
    for (int i = 0; i < h.data.nser; ++i) pith.push_back((i * 17) % 41);
    h.settings.pith.offsets = pith;
  }
  h.run();
  EXPECT_EQ(h.outcome, EngineOutcome::kFinished);
  const std::string log = h.logText();
  EXPECT_NE(
      log.find(std::string(36, ' ') + "| -------- SIGNAL FREE CONVERGENCE STATISTICS ------- |\n" +
               std::string(36, ' ') + "UW MN ABSD     UW MD ABSD     WT MN ABSD     WT MD ABSD\n"),
      std::string::npos);
  EXPECT_NE(log.find(" FINAL ITERATION WITH CONVERGENCE (<0.0001 CHANGE): "), std::string::npos);

  const bool raw = c.fitopt == 0;
  checkSeriesFile(h, "_STD_RAW_Data.txt", "stdraw");
  checkSeriesFile(h, "_STD_RAW_Curves.txt", "stdcrv");
  EXPECT_EQ(fs::exists(h.path("_STD_RAW_Ratios.txt")), !raw);
  if (!raw) checkSeriesFile(h, "_STD_RAW_Ratios.txt", "stdind");
  checkSeriesFile(h, "_SSF_RAW_Data.txt", "ssfraw");
  checkSeriesFile(h, "_SSF_RAW_Curves.txt", "ssfcrv");
  checkSeriesFile(h, "_SSF_RAW_Ratios.txt", "ssfind");
  checkRbarTable(h, raw ? "_Raw_RBAR.txt" : "_Std_RBAR.txt");
  checkRbarTable(h, "_Ssf_RBAR.txt");

  // Spot checks of the first pass against values computed here from the
  // same measurements: the data, each series' curve and its ratios.
  const auto data = readMwFile(h.path("_STD_RAW_Data.txt"));
  const auto curves = readMwFile(h.path("_STD_RAW_Curves.txt"));
  const auto ratios = raw ? curves : readMwFile(h.path("_STD_RAW_Ratios.txt"));
  const Matrix<float>& hist = h.results.rchist;
  for (int i = 0; i < h.data.nser; i += 5) {
    const int n = h.data.length(i);
    std::vector<float> x(h.data.rw0.column(i).begin(), h.data.rw0.column(i).begin() + n);
    std::vector<float> curve(static_cast<std::size_t>(n));
    if (c.pith) {
      for (int t = 0; t < n; ++t)
        curve[static_cast<std::size_t>(t)] =
            hist(h.settings.pith.offsets[static_cast<std::size_t>(i)] + t, 1);
    } else {
      int option = raw ? 6 : c.fitopt;
      curvefits(x, curve, n, option, 7.0f, 50, false);
      for (float& v : curve) v = std::max(v, kCurveFloor);
    }
    for (int t = 0; t < n; t += 7) {
      const auto u = static_cast<std::size_t>(t);
      const auto ui = static_cast<std::size_t>(i);
      EXPECT_NEAR(data[ui].values[u], thousandths(x[u]), 1) << "series " << i << " ring " << t;
      EXPECT_NEAR(curves[ui].values[u], thousandths(curve[u]), 1)
          << "series " << i << " ring " << t;
      if (!raw) {
        EXPECT_NEAR(ratios[ui].values[u], thousandths(x[u] / curve[u]), 1)
            << "series " << i << " ring " << t;
      }
    }
  }

  // The last iteration's indices over its curves (without a constant: with
  // one, ratio indices are rescaled to their spread without it).
  if (h.calls == 1) {
    const auto ssfCurves = readMwFile(h.path("_SSF_RAW_Curves.txt"));
    const auto ssfRatios = readMwFile(h.path("_SSF_RAW_Ratios.txt"));
    for (int i = 0; i < h.data.nser; i += 3)
      for (int t = 0; t < h.data.length(i); t += 11) {
        const auto ui = static_cast<std::size_t>(i), u = static_cast<std::size_t>(t);
        const double x = h.data.rw0(t, i), curve = ssfCurves[ui].values[u] / 1000.0;
        if (curve < 0.05) continue;
        // The curve in the file is rounded to 0.0005 mm.
        EXPECT_NEAR(ssfRatios[ui].values[u], 1000.0 * x / curve, 1.0 + 0.5 * x / (curve * curve))
            << "series " << i << " ring " << t;
      }
  }

  if (c.pith) {
    const auto lines = readLines(h.path("_RCScurves.txt"));
    const int slots = h.results.niter + 1;
    const std::vector<float> fitted = h.lastRegionalFit();
    const int nlast = static_cast<int>(fitted.size());
    ASSERT_EQ(static_cast<int>(lines.size()), nlast + 1);
    std::string head = " Bio Year ";
    for (int s = 0; s < slots; ++s) head += "   RC     fRC   ";
    EXPECT_EQ(lines[0], head);
    for (int b = 1; b <= nlast; b += 113) {
      const std::string& line = lines[static_cast<std::size_t>(b)];
      ASSERT_EQ(static_cast<int>(line.size()), 8 + 16 * slots);
      EXPECT_EQ(line.substr(0, 8), fmtF(b, 8, 2));
      // The last slot holds the last regional fit.
      EXPECT_EQ(line.substr(static_cast<std::size_t>(8 + 16 * (slots - 1) + 8), 8),
                fmtF(fitted[static_cast<std::size_t>(b - 1)], 8, 2));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Collections, RealData,
    ::testing::Values(RealCase{"ca533.rwl", 8, false}, RealCase{"ca533.rwl", -5, false},
                      RealCase{"ca533.rwl", 200, false}, RealCase{"ca533.rwl", 2, false},
                      RealCase{"ca533.rwl", 0, false}, RealCase{"ca533.rwl", -2, true},
                      RealCase{"co021.rwl", 8, false}, RealCase{"co021.rwl", -5, false},
                      RealCase{"co021.rwl", 200, false}, RealCase{"co021.rwl", 2, false},
                      RealCase{"co021.rwl", 0, false}, RealCase{"co021.rwl", -2, true}),
    [](const ::testing::TestParamInfo<RealCase>& param) {
      const RealCase& c = param.param;
      std::string name = std::string(c.file).substr(0, 5) + "_opt";
      name += c.fitopt < 0 ? "m" + std::to_string(-c.fitopt) : std::to_string(c.fitopt);
      return name + (c.pith ? "_rcs" : "");
    });

TEST(Standardize, ARetryOfTheRawDataAverageIsARawDataAverageAgain) {
  EngineHarness h("retryoption");
  h.useTrees(synth::generate(cycleTrees(4)));
  h.settings = driverSettings(0);
  h.settings.stabopt = 0;
  h.call();
  EXPECT_EQ(h.modelInUse(), 6);  // the raw data average becomes option 6
  EXPECT_TRUE(fs::exists(h.path("_Raw_RBAR.txt")));
  // A retry as the driver makes it, however the first call ended: it is a
  // raw data average again, not a detrending by each series' mean.
  h.call(1);
  EXPECT_FALSE(fs::exists(h.path("_Std_RBAR.txt")));
  EXPECT_EQ(h.modelInUse(), 6);
  EXPECT_EQ(h.settings.fitopt, 0);  // the settings as given
}

// Series too short for the curve fit (a spline needs 4 rings, a straight
// line 2) get their mean as their curve: said once, on the console and in
// the log, and their indices are ratios to their mean, not to a marker.
TEST(Standardize, SeriesTooShortForTheirCurveFitAreDetrendedByTheirMean) {
  struct Case {
    int fitopt;
    std::vector<float> shortWidths;
  };
  for (const Case& c : {Case{8, {0.5f, 0.6f, 0.55f}}, Case{3, {0.8f}}}) {
    SCOPED_TRACE(c.fitopt);
    EngineHarness h("short");
    std::vector<synth::Tree> trees = synth::generate(cycleTrees(3));
    trees.push_back({"SHORT01", 1700, 0, c.shortWidths});
    h.useTrees(trees);
    h.settings = driverSettings(c.fitopt);
    h.settings.rbarwin = 0;
    h.run();
    ASSERT_EQ(h.outcome, EngineOutcome::kFinished);
    const std::size_t n = c.shortWidths.size();
    const std::string rings = n == 1 ? "1 ring)" : std::to_string(n) + " rings)";
    const std::string head = "Curve fit option " + std::to_string(c.fitopt) + " needs at least " +
                             (c.fitopt == 8 ? "4" : "2") +
                             " rings: the curve of these series is their mean:";
    EXPECT_EQ(count(h.consoleText(), head + "\n    SHORT01 (" + rings + "\n"), 1);
    std::string upper = head + "\n    SHORT01 (" + rings;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(count(h.logText(), upper), 1);

    float mean = 0.0f;
    for (float v : c.shortWidths) mean += v;
    mean /= static_cast<float>(n);
    const MwBlock curve = readMwFile(h.path("_STD_RAW_Curves.txt")).back();
    const MwBlock index = readMwFile(h.path("_STD_RAW_Ratios.txt")).back();
    ASSERT_EQ(curve.id, "SHORT01 ");
    ASSERT_EQ(curve.values.size(), n);
    for (std::size_t t = 0; t < n; ++t) {
      EXPECT_NEAR(curve.values[t], 1000.0f * mean, 0.51f);
      EXPECT_NEAR(index.values[t], 1000.0f * c.shortWidths[t] / mean, 0.51f);
    }
    for (float v : h.results.ssfcrn.column(0)) ASSERT_TRUE(std::isfinite(v));
  }
}

TEST(Standardize, SameInputAndAnswersGiveByteIdenticalFiles) {
  const auto trees = synth::generate(cycleTrees(5));
  std::vector<std::pair<std::string, std::string>> first;
  for (int pass = 0; pass < 2; ++pass) {
    EngineHarness h("same");
    h.useTrees(trees);
    h.settings = driverSettings(8);
    h.run();
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(h.dir.path))
      files.emplace_back(entry.path().filename().string(), readFile(entry.path().string()));
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 9u);  // six series files, two RBAR tables, the log
    if (pass == 0)
      first = files;
    else
      EXPECT_TRUE(files == first);
  }
}

}  // namespace
}  // namespace sylvanex::testing
