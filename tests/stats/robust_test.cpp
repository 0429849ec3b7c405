#include "stats/robust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "common/computeerror.h"
#include "common/limits.h"
#include "common/parallel.h"
#include "common/seriescolumns.h"

namespace sylvanex {
namespace {

struct MeanScale {
  float mean;
  float scale;
};

MeanScale biweight(std::vector<float> x, int method = kBiweightMean) {
  MeanScale r{0.0f, 0.0f};
  biwgt(x, method, r.mean, r.scale);
  return r;
}

TEST(Biwgt, SmallSamplesFollowTheirRules) {
  struct Case {
    const char* what;
    std::vector<float> x;
    int method;
    float mean;
    float scale;
  };
  const Case cases[] = {
      {"one value", {3.5f}, kBiweightMean, 3.5f, 0.0f},
      {"one value, arithmetic", {3.5f}, kArithmeticMean, 3.5f, 0.0f},
      // median 3; deviations 0 1 1 2 97: MAD 1, scale 1.5 MAD
      {"five values", {4.0f, 100.0f, 1.0f, 3.0f, 2.0f}, kBiweightMean, 3.0f, 1.5f},
      // MAD 0 with six values: median and MAD
      {"five equal and one far", {2.0f, 2.0f, 50.0f, 2.0f, 2.0f, 2.0f}, kBiweightMean, 2.0f, 0.0f},
      {"arithmetic 1..4",
       {1.0f, 2.0f, 3.0f, 4.0f},
       kArithmeticMean,
       2.5f,
       static_cast<float>(std::sqrt(5.0 / 3.0))},
      // a symmetric sample has its centre as biweight mean
      {"symmetric", {8.0f, 9.0f, 9.5f, 10.0f, 10.5f, 11.0f, 12.0f}, kBiweightMean, 10.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MeanScale r = biweight(c.x, c.method);
    EXPECT_FLOAT_EQ(r.mean, c.mean);
    if (c.scale >= 0.0f) {
      EXPECT_FLOAT_EQ(r.scale, c.scale);
    }
  }
}

// Tukey's biweight written out from its definition, in double precision:
// the first centre is the median, the MAD (median absolute deviation from the
// median, no normal-consistency factor) stays fixed, the location sums use
// the tuning constant cLocation and the scale sums cScale. Returns location
// and scale after each of the `passes` passes.
std::vector<MeanScale> referenceBiweight(const std::vector<float>& values, double cLocation,
                                         double cScale, int passes) {
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return 0.5 * (v[(v.size() - 1) / 2] + v[v.size() / 2]);
  };
  const std::vector<double> x(values.begin(), values.end());
  const double m = median(x);
  std::vector<double> deviations;
  for (double v : x) deviations.push_back(std::fabs(v - m));
  const double mad = median(deviations);
  const double n = static_cast<double>(x.size());
  double centre = m;
  std::vector<MeanScale> result;
  for (int pass = 0; pass < passes; ++pass) {
    double a = 0, b = 0, c = 0, d = 0;
    for (double v : x) {
      const double dev = v - centre;
      const double us = dev / (cScale * mad);
      if (std::fabs(us) < 1) {
        a += dev * dev * std::pow(1 - us * us, 4);
        b += (1 - us * us) * (1 - 5 * us * us);
      }
      const double ul = dev / (cLocation * mad);
      if (std::fabs(ul) < 1) {
        c += dev * std::pow(1 - ul * ul, 2);
        d += std::pow(1 - ul * ul, 2);
      }
    }
    centre += c / d;
    result.push_back({static_cast<float>(centre),
                      static_cast<float>(n / std::sqrt(n - 1) * std::sqrt(a) / std::fabs(b))});
  }
  return result;
}

// Rows of indices: six values (the smallest sample that is iterated), a row
// with moderate outliers on both sides, and a row split between suppressed
// and released trees, on which the passes converge slowly.
const std::vector<float> kSixIndices = {1.12f, 0.95f, 1.03f, 0.88f, 1.41f, 0.99f};
const std::vector<float> kModerateOutliers = {0.96f, 0.98f, 1.00f, 1.01f, 1.03f, 1.05f,
                                              1.06f, 1.10f, 1.26f, 1.34f, 0.72f};
const std::vector<float> kSplitRow = {1.5f, 0.35f, 0.3f, 1.45f, 0.3f,  1.6f, 0.15f,
                                      0.4f, 1.65f, 0.4f, 1.6f,  0.25f, 1.2f};

// The values of one row of a matrix (Matrix or SeriesColumns), its gaps left out.
template <class Columns>
std::vector<float> rowValues(const Columns& x, int row, int nser) {
  std::vector<float> values;
  for (int i = 0; i < nser; ++i)
    if (x(row, i) != kMissing) values.push_back(x(row, i));
  return values;
}

bool apart(float a, float b) {
  return std::fabs(a - b) > 1e-4f;
}

TEST(Biwgt, FourPassesWithOneTuningConstantFromTheMedian) {
  bool constantsMatter = true, passesMatter = true;
  for (const auto* x : {&kSixIndices, &kModerateOutliers, &kSplitRow}) {
    SCOPED_TRACE(::testing::Message() << x->size() << " values");
    const MeanScale expected = referenceBiweight(*x, 7.5, 7.5, 4).back();
    const MeanScale r = biweight(*x);
    EXPECT_NEAR(r.mean, expected.mean, 2e-6f);
    EXPECT_NEAR(r.scale, expected.scale, 2e-6f);
    // Each fixture tells c = 7.5 from 6 and 9, and four passes from three and five.
    for (double c : {6.0, 9.0})
      constantsMatter =
          constantsMatter && apart(referenceBiweight(*x, c, c, 4).back().mean, expected.mean);
    const std::vector<MeanScale> five = referenceBiweight(*x, 7.5, 7.5, 5);
    passesMatter = passesMatter && apart(five[2].mean, expected.mean) &&
                   std::fabs(five[4].mean - expected.mean) > 2e-5f;
  }
  EXPECT_TRUE(constantsMatter);
  EXPECT_TRUE(passesMatter);
}

TEST(Xbiwt, ElevenPassesWithSeparateLocationAndScaleConstants) {
  for (const auto* x : {&kModerateOutliers, &kSplitRow}) {
    SCOPED_TRACE(::testing::Message() << x->size() << " values");
    const std::vector<MeanScale> expected = referenceBiweight(*x, 6.0, 9.0, 11);
    std::vector<float> values = *x;
    const BiweightEstimates b = xbiwt(values);
    EXPECT_NEAR(b.tfirst, expected.front().mean, 1e-5f);
    EXPECT_NEAR(b.sfirst, expected.front().scale, 1e-5f);
    EXPECT_NEAR(b.tfinal, expected.back().mean, 1e-5f);
    EXPECT_NEAR(b.sfinal, expected.back().scale, 1e-5f);
  }
  // On the split row the tenth and the eleventh pass still differ.
  const std::vector<MeanScale> split = referenceBiweight(kSplitRow, 6.0, 9.0, 11);
  EXPECT_TRUE(apart(split[9].mean, split[10].mean));
}

TEST(Biwgt, MadAtTheThresholdIsIteratedByOneAndNotByTheOther) {
  // Seven values 0, +-0.0001: the MAD is 0.0001 exactly. biwgt falls back to
  // the median only below it; xbiwt also at it.
  const float a = 0.0001f;
  const std::vector<float> x = {-a, a, -a, 0.0f, a, -a, a};
  const MeanScale expected = referenceBiweight(x, 7.5, 7.5, 4).back();
  const MeanScale r = biweight(x);
  EXPECT_FLOAT_EQ(r.mean, 0.0f);
  EXPECT_NEAR(r.scale, expected.scale, 1e-9f);
  EXPECT_TRUE(apart(expected.scale / a, 1.5f));
  std::vector<float> values = x;
  const BiweightEstimates b = xbiwt(values);
  EXPECT_FLOAT_EQ(b.tfinal, 0.0f);
  EXPECT_FLOAT_EQ(b.sfinal, 1.5f * a);
  EXPECT_FLOAT_EQ(b.sfirst, 1.5f * a);
}

TEST(Biwgt, GrossOutlierEntersNoSum) {
  const std::vector<float> core = {9.7f, 10.1f, 10.4f, 9.9f, 10.0f, 10.8f, 9.4f, 10.2f};
  std::vector<float> with_far = core, with_farther = core;
  with_far.push_back(1000.0f);
  with_farther.push_back(1.0e6f);
  const MeanScale a = biweight(with_far);
  const MeanScale b = biweight(with_farther);
  // Same median and MAD, and the outlier has |u| >= 1 in every pass.
  EXPECT_EQ(a.mean, b.mean);
  EXPECT_EQ(a.scale, b.scale);
  EXPECT_NEAR(a.mean, 10.06f, 0.2f);
  EXPECT_LT(a.scale, 2.0f);
}

TEST(Biwgt, EstimatesLocationAndSpreadOfANormalSample) {
  std::mt19937 rng(7);
  std::normal_distribution<float> normal(5.0f, 2.0f);
  std::vector<float> x(4000);
  for (float& v : x) v = normal(rng);
  MeanScale r{0.0f, 0.0f};
  biwgt(x, kBiweightMean, r.mean, r.scale);
  EXPECT_NEAR(r.mean, 5.0f, 0.1f);
  EXPECT_NEAR(r.scale, 2.0f, 0.1f);
  EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));  // method 2 sorts its list
}

TEST(Biwgt, EmptyListStops) {
  std::vector<float> none;
  float mean = 0.0f, scale = 0.0f;
  try {
    biwgt(none, kBiweightMean, mean, scale);
    FAIL() << "no stop";
  } catch (const ComputeError& e) {
    EXPECT_EQ(e.failure(), ComputeFailure::kNoValuesInYear);
    EXPECT_EQ(e.routine(), "biwgt");
  }
  EXPECT_EQ(mean, kMissing);
}

TEST(Robsum, MeansRowsOverTheirPresentValues) {
  // 3 rows x 4 series; row 1 has one value, row 2 two.
  Matrix<float> x(3, 4, kMissing);
  const float row0[] = {1.0f, 2.0f, 3.0f, 4.0f};
  for (int i = 0; i < 4; ++i) x(0, i) = row0[i];
  x(1, 2) = 7.0f;
  x(2, 0) = 0.0f;  // 0 is a value, not a gap
  x(2, 3) = -2.0f;
  std::vector<float> chron(3), scale(3);
  std::vector<int> depth(3);
  robsum(x, 3, 4, kArithmeticMean, chron, scale, depth);
  EXPECT_EQ(depth, (std::vector<int>{4, 1, 2}));
  EXPECT_FLOAT_EQ(chron[0], 2.5f);
  EXPECT_FLOAT_EQ(scale[0], static_cast<float>(std::sqrt(5.0 / 3.0)));
  EXPECT_FLOAT_EQ(chron[1], 7.0f);
  EXPECT_FLOAT_EQ(scale[1], 0.0f);
  EXPECT_FLOAT_EQ(chron[2], -1.0f);
  robsum(x, 2, 4, kBiweightMean, chron, scale, depth);
  EXPECT_FLOAT_EQ(chron[0], 2.5f);  // n <= 5: the median
  EXPECT_FLOAT_EQ(scale[0], 1.5f);  // 1.5 MAD, MAD = 1
}

TEST(Robsum, EveryRowOfALongRaggedMatrix) {
  // 70 rows of 7 series with their own first and last rows, so that the
  // depth changes along the matrix; each row is checked against its own
  // values gathered plainly.
  const int rows = 70, nser = 7;
  Matrix<float> x(rows, nser, kMissing);
  std::mt19937 rng(19);
  std::uniform_real_distribution<float> index(0.4f, 1.6f);
  for (int i = 0; i < nser; ++i)
    for (int row = 3 * i; row < rows - 5 * (nser - 1 - i); ++row) x(row, i) = index(rng);
  std::vector<float> chron(rows), scale(rows);
  std::vector<int> depth(rows);
  for (int method : {kArithmeticMean, kBiweightMean}) {
    robsum(x, rows, nser, method, chron, scale, depth);
    for (int row = 0; row < rows; ++row) {
      const std::vector<float> values = rowValues(x, row, nser);
      const auto j = static_cast<std::size_t>(row);
      ASSERT_EQ(depth[j], static_cast<int>(values.size())) << "row " << row;
      if (method == kArithmeticMean) {
        double sum = 0;
        for (float v : values) sum += v;
        EXPECT_NEAR(chron[j], sum / static_cast<double>(values.size()), 1e-6) << "row " << row;
      } else {
        const MeanScale expected = biweight(values);
        EXPECT_EQ(chron[j], expected.mean) << "row " << row;
        EXPECT_EQ(scale[j], expected.scale) << "row " << row;
      }
    }
  }
}

TEST(Robsum, RowOrdersKeptAcrossCallsAndThreadsChangeNoBit) {
  // The signal-free iterations take the mean of one ragged index matrix
  // again and again, sorting each row from its order of the call before, on
  // several threads. Rows full of ties (values on a grid of 0.05), rows drawn
  // afresh in every call, rows whose values mostly keep their ranks, rows
  // with far values, and a change of shape: every row's mean and scale must
  // be the bits of the biweight of that row's values sorted afresh (rows run
  // side by side in the passes, each alone in the reference).
  const int rows = 90, nser = 40;
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> grid(6, 34);
  std::bernoulli_distribution bump(0.2);
  // Every row 0..89 has values (series with first row 0 and last row 89).
  auto spansOf = [&](int shift) {
    std::vector<RowSpan> spans;
    for (int i = 0; i < nser; ++i) {
      const int first = (i * 7 + shift) % 30;
      spans.push_back({first, rows - first - (i * 3) % 20});
    }
    return spans;
  };
  ThreadPool pool(3);
  const UseThreadPool use(pool);
  RowOrders orders;
  SeriesColumns x;
  for (int shift : {0, 0, 0, 5, 5}) {
    x.assign(spansOf(shift), rows, kMissing);
    for (int i = 0; i < nser; ++i) {
      const std::span<float> column = x.column(i);
      for (std::size_t t = 0; t < column.size(); ++t) {
        const int row = x.span(i).first + static_cast<int>(t);
        column[t] = row < 30 ? 0.05f * static_cast<float>(grid(rng))
                             : 0.05f * static_cast<float>(i % 29 + 6 + (bump(rng) ? 1 : 0));
        // Far values beyond the tuning width, which the passes leave out.
        if (row >= 60 && i % 9 == 0) column[t] = 40.0f + static_cast<float>(i);
      }
    }
    std::vector<float> chron(rows), scale(rows);
    std::vector<int> depth(rows);
    robsum(x, rows, nser, kBiweightMean, chron, scale, depth, &orders);
    SCOPED_TRACE("shift " + std::to_string(shift));
    for (int row = 0; row < rows; ++row) {
      const std::vector<float> values = rowValues(x, row, nser);
      const auto j = static_cast<std::size_t>(row);
      ASSERT_EQ(depth[j], static_cast<int>(values.size())) << "row " << row;
      const MeanScale expected = biweight(values);
      EXPECT_EQ(chron[j], expected.mean) << "row " << row;
      EXPECT_EQ(scale[j], expected.scale) << "row " << row;
    }
  }
}

TEST(Robsum, RowsSideBySideGetTheBitsOfEachRowAlone) {
  // Thousands of rows of index-like values (log-normal, some far off), of
  // depths from 2 to 60: the passes of four rows at a time must give every
  // row the bits of its biweight computed alone, a product rounded in
  // another order would show in some of them.
  const int rows = 3000, nser = 60;
  std::mt19937 rng(41);
  std::lognormal_distribution<float> index(0.0f, 0.35f);
  std::bernoulli_distribution far(0.02);
  std::vector<RowSpan> spans;
  spans.push_back({0, rows});  // every row has a value
  for (int i = 1; i < nser; ++i) {
    const int first = static_cast<int>(rng() % 400);
    spans.push_back({first, rows - first - static_cast<int>(rng() % 400)});
  }
  SeriesColumns x;
  x.assign(spans, rows, kMissing);
  for (int i = 0; i < nser; ++i)
    for (float& v : x.column(i)) v = far(rng) ? 25.0f * index(rng) : index(rng);
  std::vector<float> chron(rows), scale(rows);
  std::vector<int> depth(rows);
  RowOrders orders;
  robsum(x, rows, nser, kBiweightMean, chron, scale, depth, &orders);
  int differing = 0;
  for (int row = 0; row < rows; ++row) {
    const std::vector<float> values = rowValues(x, row, nser);
    const auto j = static_cast<std::size_t>(row);
    const MeanScale expected = biweight(values);
    if (chron[j] != expected.mean || scale[j] != expected.scale) ++differing;
  }
  EXPECT_EQ(differing, 0);
}

TEST(Biwgt, MadOfSamplesWithTiesIsTheMiddleOfTheSortedDeviations) {
  // Up to five values the biweight is the median and 1.5 MAD exactly; from
  // six on the MAD sets the width of the weights, so a deviation picked one
  // place off moves the mean. Both against the MAD worked out plainly: all
  // deviations from the median, sorted, the middle one (or the mean of two).
  std::mt19937 rng(31);
  for (int n = 2; n <= 41; ++n) {
    for (int draw = 0; draw < 25; ++draw) {
      std::uniform_int_distribution<int> grid(0, draw % 2 == 0 ? 6 : 400);
      std::vector<float> x;
      for (int k = 0; k < n; ++k) x.push_back(0.5f + 0.125f * static_cast<float>(grid(rng)));
      std::vector<float> sorted = x;
      std::sort(sorted.begin(), sorted.end());
      const auto un = static_cast<std::size_t>(n);
      const float median = 0.5f * (sorted[(un - 1) / 2] + sorted[un / 2]);
      std::vector<float> deviations;
      for (float v : x) deviations.push_back(std::fabs(v - median));
      std::sort(deviations.begin(), deviations.end());
      const float mad = 0.5f * (deviations[(un - 1) / 2] + deviations[un / 2]);
      SCOPED_TRACE(::testing::Message() << n << " values, draw " << draw);
      const MeanScale r = biweight(x);
      if (n <= 5) {
        EXPECT_EQ(r.mean, median);
        EXPECT_EQ(r.scale, 1.5f * mad);
      } else if (mad < 0.0001f) {
        EXPECT_EQ(r.mean, median);
        EXPECT_EQ(r.scale, mad);
      } else {
        const MeanScale expected = referenceBiweight(x, 7.5, 7.5, 4).back();
        EXPECT_NEAR(r.mean, expected.mean, 2e-6f * std::fabs(expected.mean));
        EXPECT_NEAR(r.scale, expected.scale, 2e-6f * expected.scale);
      }
    }
  }
}

TEST(Robsum, AcceptsMaxnumSeriesAndStopsBeyond) {
  Matrix<float> x(1, kMaxNum, 1.0f);
  std::vector<float> chron(1), scale(1);
  std::vector<int> depth(1);
  robsum(x, 1, kMaxNum, kBiweightMean, chron, scale, depth);
  EXPECT_EQ(depth[0], kMaxNum);
  EXPECT_FLOAT_EQ(chron[0], 1.0f);
  try {
    robsum(x, 1, kMaxNum + 1, kBiweightMean, chron, scale, depth);
    FAIL() << "no stop";
  } catch (const ComputeError& e) {
    EXPECT_EQ(e.failure(), ComputeFailure::kTooManySeriesForMean);
    EXPECT_EQ(e.numbers(), (std::vector<double>{kMaxNum + 1, kMaxNum}));
  }
}

TEST(Robsum, RowWithoutValuesStops) {
  Matrix<float> x(2, 2, kMissing);
  x(0, 0) = 1.0f;
  std::vector<float> chron(2), scale(2);
  std::vector<int> depth(2);
  EXPECT_THROW(robsum(x, 2, 2, kArithmeticMean, chron, scale, depth), ComputeError);
}

TEST(Mfs, TukeyHinges) {
  struct Case {
    std::vector<float> x;
    float median, hlower, hupper;
  };
  const Case cases[] = {
      {{5, 3, 1, 4, 2}, 3.0f, 2.0f, 4.0f},           // x(2), x(4)
      {{6, 1, 5, 2, 4, 3}, 3.5f, 2.0f, 5.0f},        // x(2), x(5)
      {{8, 7, 6, 5, 4, 3, 2, 1}, 4.5f, 2.5f, 6.5f},  // means of x(2),x(3) and x(6),x(7)
      {{42}, 42.0f, 42.0f, 42.0f},
  };
  for (const Case& c : cases) {
    std::vector<float> x = c.x;
    const FiveNumbers f = mfs(x);
    EXPECT_FLOAT_EQ(f.median, c.median);
    EXPECT_FLOAT_EQ(f.hlower, c.hlower);
    EXPECT_FLOAT_EQ(f.hupper, c.hupper);
    EXPECT_FLOAT_EQ(f.spread, c.hupper - c.hlower);
    EXPECT_EQ(f.xmin, *std::min_element(c.x.begin(), c.x.end()));
    EXPECT_EQ(f.xmax, *std::max_element(c.x.begin(), c.x.end()));
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
  }
}

TEST(Qcksrt, SortsLikeTheStandardLibrary) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> uniform(-5.0f, 5.0f);
  std::uniform_int_distribution<int> few(0, 3);
  for (int n : {0, 1, 2, 7, 8, 9, 100, 1000, 9001}) {
    for (int kind = 0; kind < 4; ++kind) {
      std::vector<float> a(static_cast<std::size_t>(n));
      for (std::size_t i = 0; i < a.size(); ++i) {
        switch (kind) {
          case 0:
            a[i] = uniform(rng);
            break;
          case 1:
            a[i] = static_cast<float>(few(rng));
            break;  // many ties
          case 2:
            a[i] = static_cast<float>(i);
            break;  // sorted
          default:
            a[i] = static_cast<float>(n - static_cast<int>(i));
            break;
        }
      }
      std::vector<float> expected = a;
      std::sort(expected.begin(), expected.end());
      qcksrt(a);
      EXPECT_EQ(a, expected) << "n=" << n << " kind=" << kind;
    }
  }
}

TEST(Mnsd, SampleMeanAndDeviation) {
  const std::vector<float> x = {1.0f, 2.0f, 3.0f, 4.0f};
  float mean = 0.0f, sd = 0.0f;
  mnsd(x, mean, sd);
  EXPECT_FLOAT_EQ(mean, 2.5f);
  EXPECT_FLOAT_EQ(sd, static_cast<float>(std::sqrt(5.0 / 3.0)));
  const std::vector<float> one = {4.0f};
  mnsd(one, mean, sd);
  EXPECT_FLOAT_EQ(mean, 4.0f);
  EXPECT_TRUE(std::isnan(sd));
}

TEST(Xbiwt, FiveValuesGiveMedianAndScaledMad) {
  std::vector<float> x = {4.0f, 100.0f, 1.0f, 3.0f, 2.0f};
  const BiweightEstimates b = xbiwt(x);
  EXPECT_FLOAT_EQ(b.tfinal, 3.0f);
  EXPECT_FLOAT_EQ(b.tfirst, 3.0f);
  EXPECT_FLOAT_EQ(b.sfinal, 1.5f);
  EXPECT_FLOAT_EQ(b.sfirst, 1.5f);
  EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
  std::vector<float> flat = {2, 2, 2, 2, 2, 2, 9};  // MAD 0: inclusive fallback
  const BiweightEstimates f = xbiwt(flat);
  EXPECT_FLOAT_EQ(f.tfinal, 2.0f);
  EXPECT_FLOAT_EQ(f.sfinal, 0.0f);
}

TEST(Xbiwt, ConvergesOnANormalSampleAndIgnoresOutliers) {
  std::mt19937 rng(3);
  std::normal_distribution<float> normal(-1.0f, 0.5f);
  std::vector<float> x(3000);
  for (float& v : x) v = normal(rng);
  for (int i = 0; i < 30; ++i) x[static_cast<std::size_t>(i)] = 500.0f;  // 1 % far away
  const BiweightEstimates b = xbiwt(x);
  EXPECT_NEAR(b.tfinal, -1.0f, 0.05f);
  EXPECT_NEAR(b.sfinal, 0.5f, 0.05f);
  EXPECT_NEAR(b.tfirst, -1.0f, 0.05f);
}

TEST(Xmad, MedianAbsoluteDeviationLeavesInputAlone) {
  const std::vector<float> odd = {1.0f, 9.0f, 4.0f};  // |x - 4| = 3 5 0
  EXPECT_FLOAT_EQ(xmad(odd, 4.0f), 3.0f);
  EXPECT_EQ(odd, (std::vector<float>{1.0f, 9.0f, 4.0f}));
  const std::vector<float> even = {1.0f, 2.0f, 4.0f, 8.0f};  // |x - 3| = 2 1 1 5
  EXPECT_FLOAT_EQ(xmad(even, 3.0f), 1.5f);
}

TEST(Mdian1, OddAndEvenCounts) {
  std::vector<float> odd = {3.0f, 1.0f, 2.0f};
  EXPECT_FLOAT_EQ(mdian1(odd), 2.0f);
  std::vector<float> even = {4.0f, 1.0f, 3.0f, 2.0f};
  EXPECT_FLOAT_EQ(mdian1(even), 2.5f);
  EXPECT_TRUE(std::is_sorted(even.begin(), even.end()));
}

}  // namespace
}  // namespace sylvanex
