// What a data set's run writes from the engine's results, read back by the fixed
// widths of the columns and compared with the definition of each column: the
// chronology table, the Tucson chronology file, the run-wide files and the
// spectra file with its two graphs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/consoledecisions.h"
#include "driver/output_files.h"
#include "driver/runwide.h"
#include "engine/sequence.h"
#include "plot/plot_harness.h"

namespace sylvanex {
namespace {

namespace fs = std::filesystem;
using namespace outputs;

// A fresh working folder for the files of one test; the run-wide files are
// opened by their bare names, as the program opens them in its folder.
class InFreshFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("sylvanex_driver_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    home_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  static std::vector<std::string> lines(const std::string& name) {
    std::ifstream in(name);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  // The console answers every plot menu with RETURN.
  testing::PlotHarness plots{std::string(20, '\n')};
  RunWideFiles runFiles;
  DataSet data;
  // What the run's entry writes after the engine: the tables and the
  // run-wide blocks through the console's sink, the spectra with their
  // graphs through its decisions.
  void writeChronologies(const EngineResults& r, int fitoptsave) {
    RunWideSink sink(runFiles);
    writeChronologyTables(sink, data, r, fitoptsave);
  }
  void writeSpectra(OutputFile& log, const EngineResults& r, int fitopt) {
    ConsoleDecisions user(plots.con, plots.ctx);
    BorrowedText logText(log);
    FileSink files;
    writeSpectraFile(user, logText, files, data, spectraOf(r, data.nyr()), fitopt);
  }

 private:
  fs::path dir_, home_;
};

// Title line i (0, 1, 2) of the data set read from `dfile`.
std::string titleOf(const std::string& dfile, std::size_t i) {
  return "Title line " + std::to_string(i + 1) + " of " + dfile;
}

// A data set of `nyr` years from `firstYear`, named `dfile` (stem up to the
// "."), with its three title lines.
void prepareDataSet(DataSet& data, const std::string& dfile, int firstYear, int nyr) {
  data.load(
      {SeriesRecord{"T1", firstYear, std::vector<float>(static_cast<std::size_t>(nyr), 1.0f)}},
      dfile);
  data.dfile = dfile;
  data.stem = dfile.substr(0, dfile.find('.'));
  data.spectraname = data.stem + "_spectra.txt";
  for (std::size_t i = 0; i < 3; ++i) data.title[i] = titleOf(dfile, i);
}

// Engine results in which the eight reported quantities differ in every
// year: each has its own level and its own step from year to year, `level`
// sets the data set apart. stdcrn0 holds what the writers must not show.
EngineResults distinctResults(const std::vector<int>& depth, float level) {
  const int nyr = static_cast<int>(depth.size());
  EngineResults r;
  r.depth = depth;
  r.stdcrn.assign(nyr, 2);
  r.ssfcrn.assign(nyr, 2);
  r.stbcrn.assign(nyr, 2);
  r.stdcrn0.assign(nyr, 2, 7.777f);
  for (int k = 0; k < nyr; ++k) {
    const float t = static_cast<float>(k);
    r.stdcrn(k, 0) = level + 1.10f + 0.010f * t;
    r.ssfcrn(k, 0) = level + 1.20f - 0.007f * t;
    r.stdcrn(k, 1) = 0.30f + 0.004f * t;
    r.ssfcrn(k, 1) = 0.50f + 0.003f * t;
    r.stbcrn(k, 0) = level + 1.60f + 0.006f * t;
    r.stbcrn(k, 1) = level + 1.80f - 0.005f * t;
  }
  return r;
}

// The value each column of the table is defined as, for year row k.
double definedValue(const EngineResults& r, int column, int k) {
  const double root = std::sqrt(static_cast<double>(r.depth[static_cast<std::size_t>(k)]));
  switch (column) {
    case kCrn:
      return r.stdcrn(k, 0);
    case kSsfCrn:
      return r.ssfcrn(k, 0);
    case kSig:
      return r.stdcrn(k, 1);
    case kSsfSig:
      return r.ssfcrn(k, 1);
    case kSee:
      return r.stdcrn(k, 1) / root;
    case kSsfSee:
      return r.ssfcrn(k, 1) / root;
    case kStb:
      return r.stbcrn(k, 0);
    default:
      return r.stbcrn(k, 1);
  }
}

// Printed with 3 decimals (as a table field or in thousandths).
constexpr double kPrinted = 0.0005 + 1e-6;

// The Tucson blocks of a data set, in order: tag and the table column it holds.
struct BlockOf {
  const char* tag;
  const char* rawTag;
  int column;
};
constexpr BlockOf kBlocks[] = {{"stdcrn", "rawcrn", kCrn},
                               {"ssfcrn", "adjcrn", kSsfCrn},
                               {"stdstb", "rawstb", kStb},
                               {"ssfstb", "adjstb", kSsfStb}};

// A block holds, year by year, the column its tag names with the sample
// depth, under the data set's three titles (100 columns), lines 2 and 3
// carrying the tag in columns 83-88; its identifier is the first six
// characters of the data file name.
void expectBlock(const ChronologyBlock& block, const std::string& tag, int column,
                 const std::string& dfile, int firstYear, const EngineResults& r) {
  SCOPED_TRACE(tag + " block of " + dfile);
  ASSERT_EQ(block.titles.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    std::string title = titleOf(dfile, i);
    title.resize(100, ' ');
    if (i > 0) title.replace(82, 6, tag);
    EXPECT_EQ(block.titles[i], title);
  }
  EXPECT_EQ(block.id, dfile.substr(0, 6));
  EXPECT_EQ(block.tag, tag);
  ASSERT_EQ(block.years.size(), r.depth.size());
  for (std::size_t u = 0; u < r.depth.size(); ++u) {
    const int k = static_cast<int>(u);
    EXPECT_EQ(block.years[u], firstYear + k);
    EXPECT_NEAR(block.thousandths[u] / 1000.0, definedValue(r, column, k), kPrinted) << k;
    EXPECT_EQ(block.depths[u], r.depth[u]) << k;
  }
}

using ChronologyOutput = InFreshFolder;

TEST_F(ChronologyOutput, TableColumnsAndTucsonBlocksAreWhatTheirNamesSay) {
  // 23 years from 1897: a first decade begun in its 8th year, sample sizes
  // 1 to 9 (the standard error is then the spread, a half and a third of it)
  // and one year without series, whose standard error is infinite.
  std::vector<int> depth;
  for (int k = 0; k < 23; ++k) depth.push_back(1 + (5 * k) % 9);
  depth[5] = 0;
  for (const int fitoptsave : {8, 0}) {
    SCOPED_TRACE("option " + std::to_string(fitoptsave));
    prepareDataSet(data, "alpha.rwl", 1897, 23);
    const EngineResults r = distinctResults(depth, 0.0f);
    writeChronologies(r, fitoptsave);
    runFiles.closeAll();

    const auto table = lines("alpha_crns_col.txt");
    ASSERT_EQ(table.size(), 24u);
    EXPECT_EQ(table[0], fitoptsave == 0 ? kRawTableHeader : kTableHeader);
    const auto rows = readTable(table);
    for (int k = 0; k < 23; ++k) {
      const TableRow& row = rows[static_cast<std::size_t>(k)];
      SCOPED_TRACE("year " + std::to_string(1897 + k));
      EXPECT_TRUE(row.layoutOk) << table[static_cast<std::size_t>(k) + 1];
      EXPECT_EQ(row.year, 1897 + k);
      EXPECT_EQ(row.ssize, depth[static_cast<std::size_t>(k)]);
      for (int c = 0; c < 8; ++c) {
        const double expected = definedValue(r, c, k);
        if (std::isinf(expected))
          EXPECT_TRUE(std::isnan(row.value[static_cast<std::size_t>(c)])) << "column " << c;
        else
          EXPECT_NEAR(row.value[static_cast<std::size_t>(c)], expected, kPrinted) << "column " << c;
      }
    }

    const auto blocks = readChronologyBlocks(lines("alpha_crns_tuc.txt"));
    ASSERT_EQ(blocks.size(), 4u);
    for (std::size_t b = 0; b < 4; ++b)
      expectBlock(blocks[b], fitoptsave == 0 ? kBlocks[b].rawTag : kBlocks[b].tag,
                  kBlocks[b].column, "alpha.rwl", 1897, r);
  }
}

TEST_F(ChronologyOutput, EachDataSetAddsItsBlockToEveryRunWideFileInDataSetOrder) {
  struct Set {
    const char* dfile;
    int firstYear, nyr;
    float level;
  };
  const Set sets[] = {{"alpha.rwl", 1897, 23, 0.0f}, {"betula.rwl", 1702, 31, 0.5f}};
  std::vector<EngineResults> results;
  for (const Set& s : sets) {
    prepareDataSet(data, s.dfile, s.firstYear, s.nyr);
    std::vector<int> depth;
    for (int k = 0; k < s.nyr; ++k) depth.push_back(2 + k % 4);
    results.push_back(distinctResults(depth, s.level));
    writeChronologies(results.back(), 8);
  }
  runFiles.closeAll();

  const char* const files[] = {"STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt",
                               "SSFSTB_Crns.txt"};
  for (std::size_t f = 0; f < 4; ++f) {
    SCOPED_TRACE(files[f]);
    const auto blocks = readChronologyBlocks(lines(files[f]));
    ASSERT_EQ(blocks.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s)
      expectBlock(blocks[s], kBlocks[f].tag, kBlocks[f].column, sets[s].dfile, sets[s].firstYear,
                  results[s]);
  }
}

using SpectraOutput = InFreshFolder;

TEST_F(SpectraOutput, FrequenciesOfTheYearsOfDepthFiveOrMoreInFixedFieldsAndTwoGraphs) {
  // 20 leading years of depth 1 to 4, then 600 of depth 5 or more: M = 600/3
  // = 200, 201 frequencies k/400. The stabilized standard chronology carries
  // a 10-year cycle, the stabilized signal-free one a 4-year cycle; the
  // leading years carry a 40-year cycle that is to stay out.
  const int lead = 20, nyr = 620;
  prepareDataSet(data, "gamma.rwl", 1301, nyr);
  // Irregular noise under the cycles keeps every spectral estimate positive,
  // so that each graph draws its log10 powers as one line.
  std::vector<int> depth(static_cast<std::size_t>(nyr));
  EngineResults r;
  r.stbcrn.assign(nyr, 2);
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 0.3);
  for (int k = 0; k < nyr; ++k) {
    const double t = k;
    depth[static_cast<std::size_t>(k)] = k < lead ? 1 + k % 4 : 5 + k % 3;
    const bool leading = k < lead;
    const double cycle1 = std::sin(2 * std::numbers::pi * t / (leading ? 40 : 10));
    const double cycle2 = std::sin(2 * std::numbers::pi * t / (leading ? 40 : 4));
    r.stbcrn(k, 0) = static_cast<float>(1.0 + 0.3 * cycle1 + noise(random));
    r.stbcrn(k, 1) = static_cast<float>(1.0 + 0.3 * cycle2 + noise(random));
  }
  r.depth = depth;
  OutputFile log("gamma_log.txt");
  writeSpectra(log, r, 8);

  const auto text = lines("gamma_spectra.txt");
  ASSERT_EQ(text.size(), 202u);
  EXPECT_EQ(text[0], " FREQUENCY   POWER_STD_CRN   POWER_SSF_CRN");
  const auto rows = readSpectra(text);
  std::size_t peak1 = 0, peak2 = 0;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    EXPECT_TRUE(rows[j].layoutOk) << text[j + 1];
    EXPECT_NEAR(rows[j].frequency, static_cast<double>(j) / 400.0, 0.000005) << j;
    if (rows[j].power1 > rows[peak1].power1) peak1 = j;
    if (rows[j].power2 > rows[peak2].power2) peak2 = j;
  }
  // Column 2 is the spectrum of the stabilized standard chronology, column 3
  // that of the stabilized signal-free chronology.
  EXPECT_NEAR(rows[peak1].frequency, 0.1, 1e-9);
  EXPECT_NEAR(rows[peak2].frequency, 0.25, 1e-9);

  // The whole spectrum, then the frequencies up to 0.1 included (periods of
  // 10 years and more): 41 points.
  const auto& passes = plots.canvas.passes();
  ASSERT_EQ(passes.size(), 2u);
  const std::size_t points[] = {201, 41};
  const char* const legends[][2] = {{"STD Power Spectrum", "SSF Power Spectrum"},
                                    {"STD >10Yr Spectrum", "SSF >10Yr Spectrum"}};
  for (std::size_t g = 0; g < 2; ++g) {
    // the two spectra (the legend's samples are lines of two points)
    std::vector<const CanvasCall*> curves;
    for (const CanvasCall* line : passes[g].find("plline"))
      if (line->x.size() > 2) curves.push_back(line);
    ASSERT_EQ(curves.size(), 2u) << g;
    for (const CanvasCall* curve : curves) {
      ASSERT_EQ(curve->x.size(), points[g]) << g;
      EXPECT_EQ(curve->x.front(), 0.0f);
      EXPECT_NEAR(curve->x.back(), g == 0 ? 0.5 : 0.1, 1e-7) << g;
    }
    // the title names both, and the legend each
    std::vector<std::string> texts;
    for (const CanvasCall* mtex : passes[g].find("plmtex")) texts.push_back(mtex->texts.back());
    for (const std::string& wanted : {std::string(legends[g][0]) + " and " + legends[g][1],
                                      std::string(legends[g][0]), std::string(legends[g][1])})
      EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end()) << wanted;
  }
}

}  // namespace
}  // namespace sylvanex
