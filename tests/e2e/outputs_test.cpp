// What a user reads after a run of two data sets: every column of the
// chronology tables, the run-wide files and the spectra, read back by the
// fixed widths of the columns and checked against what each column is
// defined as and against the data files themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "driver/output_files.h"
#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

using namespace outputs;

// Number of series covering each year of a ring-width file.
std::map<int, int> coverage(const Scratch& dir, const std::string& file) {
  std::map<int, int> depth;
  for (const MeasuredSeries& s : readMeasurementFile(dir.lines(file), 3))
    for (std::size_t t = 0; t < s.values.size(); ++t) ++depth[s.first + static_cast<int>(t)];
  return depth;
}

TEST(Outputs, TablesRunWideFilesAndSpectraOfTwoDataSets) {
  Scratch dir;
  // Series of different lengths from different first years: the sample size
  // changes from year to year and the early years have fewer than 5 series.
  dir.synth("--series 8 --seed 5 --min-length 90 --max-length 140 --spread 40 site.rwl");
  dir.synth("--series 7 --seed 9 --first-year 1750 --min-length 60 --max-length 120 second.rwl");
  dir.write("two.lst", "site.rwl\nsecond.rwl\n");
  Conversation talk;
  talk.on("Signal Free list file name", "two.lst");
  const RunResult result = talk.run(dir);
  ASSERT_EQ(result.status, 0) << result.console;

  const std::string files[] = {"STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt",
                               "SSFSTB_Crns.txt"};
  const char* const tags[] = {"stdcrn", "ssfcrn", "stdstb", "ssfstb"};
  const int columns[] = {kCrn, kSsfCrn, kStb, kSsfStb};
  std::vector<std::vector<ChronologyBlock>> runWide;  // by file, then by data set
  for (const std::string& f : files) runWide.push_back(readChronologyBlocks(dir.lines(f)));

  const std::string sets[] = {"site", "second"};
  for (std::size_t s = 0; s < 2; ++s) {
    const std::string stem = sets[s];
    SCOPED_TRACE(stem);
    const std::map<int, int> depth = coverage(dir, stem + ".rwl");

    // The table: every year of the data set, its sample size, and the
    // standard errors as the spreads over the root of the sample size.
    const auto table = dir.lines(stem + "_crns_col.txt");
    EXPECT_EQ(table.at(0), kTableHeader);
    const auto rows = readTable(table);
    ASSERT_EQ(rows.size(),
              static_cast<std::size_t>(depth.rbegin()->first - depth.begin()->first + 1));
    int fiveOrMore = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const TableRow& r = rows[k];
      SCOPED_TRACE("year " + std::to_string(r.year));
      EXPECT_TRUE(r.layoutOk) << table[k + 1];
      EXPECT_EQ(r.year, depth.begin()->first + static_cast<int>(k));
      const auto it = depth.find(r.year);
      EXPECT_EQ(r.ssize, it == depth.end() ? 0 : it->second);
      // Each spread is printed to 0.0005, its standard error too.
      const double root = std::sqrt(static_cast<double>(r.ssize));
      EXPECT_NEAR(r.value[kSee], r.value[kSig] / root, 0.0005 / root + 0.0005 + 1e-9);
      EXPECT_NEAR(r.value[kSsfSee], r.value[kSsfSig] / root, 0.0005 / root + 0.0005 + 1e-9);
      if (r.ssize >= 5) ++fiveOrMore;
    }

    // Block s of every run-wide file and block f of the data set's Tucson
    // file: the chronology of the column the tag names, year by year, with
    // the sample sizes, under the data file's titles; identifier: the first
    // six characters of the data file name.
    const auto titles = dir.lines(stem + ".rwl");
    const std::vector<ChronologyBlock> tucson =
        readChronologyBlocks(dir.lines(stem + "_crns_tuc.txt"));
    ASSERT_EQ(tucson.size(), 4u);
    for (std::size_t f = 0; f < 4; ++f) {
      SCOPED_TRACE(files[f]);
      ASSERT_EQ(runWide[f].size(), 2u);
      for (const ChronologyBlock* block : {&std::as_const(runWide[f][s]), &tucson[f]}) {
        ASSERT_EQ(block->titles.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
          std::string title = titles[i];
          title.resize(100, ' ');
          if (i > 0) title.replace(82, 6, tags[f]);
          EXPECT_EQ(block->titles[i], title);
        }
        EXPECT_EQ(block->id, (stem + ".rwl").substr(0, 6));
        EXPECT_EQ(block->tag, tags[f]);
        ASSERT_EQ(block->years.size(), rows.size());
        for (std::size_t k = 0; k < rows.size(); ++k) {
          EXPECT_EQ(block->years[k], rows[k].year);
          EXPECT_EQ(block->depths[k], rows[k].ssize);
          // Both print the same value to 3 decimals.
          EXPECT_NEAR(block->thousandths[k] / 1000.0,
                      rows[k].value[static_cast<std::size_t>(columns[f])], 0.001 + 1e-9)
              << rows[k].year;
        }
      }
    }

    // The spectra: M + 1 frequencies j / (2M), M a third of the years of
    // sample size 5 or more.
    const int m = fiveOrMore / 3;
    const auto spectra = dir.lines(stem + "_spectra.txt");
    ASSERT_EQ(spectra.size(), static_cast<std::size_t>(m + 2));
    const auto lines = readSpectra(spectra);
    for (std::size_t j = 0; j < lines.size(); ++j) {
      EXPECT_TRUE(lines[j].layoutOk) << spectra[j + 1];
      EXPECT_NEAR(lines[j].frequency, static_cast<double>(j) / (2.0 * m), 0.000005 + 1e-9);
    }
  }
}

}  // namespace
}  // namespace sylvanex::e2e
