// The level of the chronologies a user reads when the attempt delivered is a
// retry (a constant was added to the measurements after the convergence
// statistic rose): the standard chronology is that of the data without
// constant, and the signal-free chronology has mean 1 and its spread.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "driver/output_files.h"
#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

using namespace outputs;

struct MeanSd {
  double mean = 0, sd = 0;
};

MeanSd meanSd(const std::vector<double>& x) {
  MeanSd r;
  for (double v : x) r.mean += v;
  r.mean /= static_cast<double>(x.size());
  for (double v : x) r.sd += (v - r.mean) * (v - r.mean);
  r.sd = x.size() > 1 ? std::sqrt(r.sd / static_cast<double>(x.size() - 1)) : 0.0;
  return r;
}

// Column `c` of rows first .. first + count - 1.
std::vector<double> column(const std::vector<TableRow>& rows, std::size_t first, std::size_t count,
                           int c) {
  std::vector<double> x;
  for (std::size_t k = first; k < first + count; ++k)
    x.push_back(rows[k].value[static_cast<std::size_t>(c)]);
  return x;
}

TEST(RetryLevel, ChronologiesOfARetryAreAtTheLevelAndSpreadOfTheDataWithoutConstant) {
  // Forty trees under a strong 150-year cycle, detrended by age-dependent
  // splines into ratios averaged arithmetically: the convergence statistic
  // rises and the engine retries with a constant, until it converges (seed
  // 6) or the tenth retry rises too (seed 1). The leading years of depth 2
  // to 5 of seed 6 are far enough from 1 to tell the two spans below apart.
  struct Case {
    int seed;
    const char* ending;
  };
  const Case cases[] = {
      {6, " Final iteration with convergence (<0.0001 change):"},
      {1, " No convergence (<0.0001 change) after 10 constants added; final iteration kept:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    Scratch dir;
    dir.synth(
        "--series 40 --first-year 1500 --spread 250 --min-length 100 --max-length 200 "
        "--signal-period 150 --signal-amplitude 0.3 --tree-noise 0.2 --common-noise 0.15 "
        "--seed " +
        std::to_string(c.seed) + " cyc.rwl");
    dir.write("cyc.lst", "cyc.rwl\n");
    Conversation talk;
    talk.on("Signal Free list file name", "cyc.lst")
        .on("Compute Indices by [R]atios or residual<[S]>", "R")
        .on("Robust is default", "1");
    const RunResult result = talk.run(dir);
    ASSERT_EQ(result.status, 0) << result.console;
    ASSERT_TRUE(
        result.contains(" Constant added to all measurements to aid convergence:          0.100"));
    ASSERT_TRUE(result.contains(c.ending));

    const auto rows = readTable(dir.lines("cyc_crns_col.txt"));

    // The standard chronology and its spread are the arithmetic mean and the
    // standard deviation of the first-pass ratios of each year, the ratios of
    // the measurements without constant (thousandths in "_STD_RAW_Ratios.txt").
    std::map<int, std::vector<double>> ratios;
    for (const MeasuredSeries& s : readMeasurementFile(dir.lines("cyc_STD_RAW_Ratios.txt"), 1))
      for (std::size_t t = 0; t < s.values.size(); ++t)
        ratios[s.first + static_cast<int>(t)].push_back(s.values[t] / 1000.0);
    ASSERT_EQ(ratios.size(), rows.size());
    for (const TableRow& r : rows) {
      const MeanSd year = meanSd(ratios[r.year]);
      // Ratios printed to 0.0005 (0.999 as 1.000), the table to 0.0005.
      EXPECT_NEAR(r.value[kCrn], year.mean, 0.0012) << r.year;
      EXPECT_NEAR(r.value[kSig], year.sd, 0.0012) << r.year;
    }

    // The signal-free chronology: mean 1 over the years after the leading
    // ones of a single series, and over the years the convergence test uses
    // the spread of the standard chronology.
    const LeadingRuns lead = leadingRuns(rows);
    ASSERT_GT(lead.nlead5, lead.nlead1);
    EXPECT_NEAR(meanSd(column(rows, lead.nlead1, rows.size() - lead.nlead1, kSsfCrn)).mean, 1.0,
                0.0006);
    const std::size_t span = rows.size() - lead.nlead5;
    EXPECT_NEAR(meanSd(column(rows, lead.nlead5, span, kSsfCrn)).sd,
                meanSd(column(rows, lead.nlead5, span, kCrn)).sd, 0.0005);
  }
}

}  // namespace
}  // namespace sylvanex::e2e
