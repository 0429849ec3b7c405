// The public site collections run through the whole program, when they are
// present beside the project.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/console.h"
#include "e2e/harness.h"
#include "input/tucson.h"

namespace sylvanex::e2e {
namespace {

namespace fs = std::filesystem;

// Runs public tree-ring collections from the shared data folder through the whole program and
// checks what a user reads, skipping each test when its file is absent. `coverage` counts the
// series covering each calendar year straight from the ring-width file, independently of the run,
// and the parameterized test compares those counts with the sample-size column that `columnTable`
// parses by fixed widths. Each collection runs twice in its own scratch folder, once on defaults
// and once answering "-2" at the option 8 question, which must leave an RCS curves file. Two
// further collections contain a missing ring or a misplaced block and must end with status 1 and a
// report naming the series.
fs::path sharedFile(const std::string& name) {
  return fs::path(SYLVANEX_SHARED_DATA) / name;
}

// Number of series covering each calendar year, read independently of the run.
std::map<int, int> coverage(const fs::path& file) {
  std::ifstream in(file);
  // The reader gets an empty input stream, and its messages go to a stream the test never reads,
  // so parsing leaves no text in the test output.
  std::ostringstream quiet;
  std::istringstream none;
  Console con(none, quiet);
  std::map<int, int> depth;
  for (const TucsonSeries& s : trrwRead(con, in, file.string(), TucsonKind::kRingWidths).series)
    for (std::size_t t = 0; t < s.values.size(); ++t) ++depth[s.first + static_cast<int>(t)];
  return depth;
}

struct Row {
  int year, depth;
  double crn[8];
};

std::vector<Row> columnTable(const Scratch& dir, const std::string& name) {
  std::vector<Row> rows;
  auto lines = dir.lines(name);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    // Value-initialised so that unparsed crn slots are zero.
    Row r{};
    r.year = std::stoi(l.substr(0, 6));
    r.depth = std::stoi(l.substr(6, 6));
    // Fixed layout: year in columns 0-5, depth in 6-11, then eight 8-wide fields from column 13,
    // so field 2 is columns 29-36. A field containing '*' is read as NaN instead of going to stod.
    for (int c = 0; c < 8; ++c) {
      std::string field = l.substr(13 + 8 * static_cast<std::size_t>(c), 8);
      r.crn[c] = field.find('*') == std::string::npos ? std::stod(field) : NAN;
    }
    rows.push_back(r);
  }
  return rows;
}

// The years after the leading run in which one series alone makes the
// chronology: the signal-free chronology has mean 1 over them.
double meanAfterLeadingSingleSeries(const std::vector<Row>& rows, int column) {
  // Skips the leading rows of depth 1: depths 1,1,3,4 give k = 2 and the mean of the last two
  // rows. If every row has depth 1, all rows are averaged.
  std::size_t k = 0;
  while (k < rows.size() && rows[k].depth == 1) ++k;
  if (k == rows.size()) k = 0;
  double sum = 0;
  for (std::size_t i = k; i < rows.size(); ++i) sum += rows[i].crn[column];
  return sum / static_cast<double>(rows.size() - k);
}

class RealData : public ::testing::TestWithParam<const char*> {};

TEST_P(RealData, DefaultsAndRegionalCurve) {
  const std::string name = GetParam();
  if (!fs::exists(sharedFile(name + ".rwl"))) GTEST_SKIP() << "no shared data";
  const auto depth = coverage(sharedFile(name + ".rwl"));
  for (bool regional : {false, true}) {
    SCOPED_TRACE(regional ? "regional curve" : "defaults");
    Scratch dir;
    // A link rather than a copy puts the collection in the scratch folder under its own name.
    fs::create_symlink(sharedFile(name + ".rwl"), dir / (name + ".rwl"));
    dir.write("list.lst", name + ".rwl\n");
    Conversation talk;
    talk.on("Signal Free list file name", "list.lst");
    if (regional) talk.on("Opt <8> is default", "-2");
    RunResult result = talk.run(dir);
    ASSERT_EQ(result.status, 0) << result.console.substr(result.console.size() - 2000);
    EXPECT_TRUE(result.contains("Final iteration with convergence") ||
                result.contains("Maximum iterations used without converging"));

    auto rows = columnTable(dir, name + "_crns_col.txt");
    ASSERT_EQ(rows.size(),
              static_cast<std::size_t>(depth.rbegin()->first - depth.begin()->first + 1));
    int fiveOrMore = 0;
    for (const Row& r : rows) {
      auto it = depth.find(r.year);
      EXPECT_EQ(r.depth, it == depth.end() ? 0 : it->second) << r.year;
      if (r.depth >= 5) ++fiveOrMore;
    }
    EXPECT_NEAR(meanAfterLeadingSingleSeries(rows, 1), 1.0, 0.002);  // SsfCrn
    // The spectrum's maximum lag is a fifth of the years of depth 5 or more when there are over
    // 1000 such years, otherwise a third: 1200 gives 240, 900 gives 300. The file holds maxlag + 2
    // lines.
    const int maxlag = fiveOrMore > 1000 ? fiveOrMore / 5 : fiveOrMore / 3;
    EXPECT_EQ(dir.lines(name + "_spectra.txt").size(), static_cast<std::size_t>(maxlag + 2));
    std::string log = dir.read(name + "_out_vSylvanex_Batch_MWRE.txt");
    EXPECT_NE(log.find("| -------- SIGNAL FREE CONVERGENCE STATISTICS ------- |"),
              std::string::npos);
    if (regional) {
      EXPECT_TRUE(dir.exists(name + "_RCScurves.txt"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Collections, RealData, ::testing::Values("ca533", "co021", "ca667"));

// Runs a shared collection, linked into `dir`, with every question answered
// by its default.
RunResult runWithDefaults(const Scratch& dir, const std::string& file) {
  fs::create_symlink(sharedFile(file), dir / file);
  dir.write("list.lst", file + "\n");
  Conversation talk;
  talk.on("Signal Free list file name", "list.lst");
  return talk.run(dir);
}

TEST(RealDataGaps, WaCollectionStopsOnItsMissingRing) {
  if (!fs::exists(sharedFile("wa082.rwl"))) GTEST_SKIP() << "no shared data";
  Scratch dir;
  RunResult result = runWithDefaults(dir, "wa082.rwl");
  // Status 1 is the run stopped by the data.
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.contains(" Series 712011   has   1 missing (negative) values"));
  // Its first header line is the data set's title.
  std::ifstream in(sharedFile("wa082.rwl"));
  std::string first;
  std::getline(in, first);
  // A CRLF file leaves '\r' on the line, which would stop it matching the title in the log.
  if (!first.empty() && first.back() == '\r') first.pop_back();
  EXPECT_NE(dir.read("wa082_out_vSylvanex_Batch_MWRE.txt").find(" DATA TITLE: " + first),
            std::string::npos);
}

TEST(RealDataGaps, DamagedCollectionIsReportedNotCrashed) {
  if (!fs::exists(sharedFile("cana326_error.rwl"))) GTEST_SKIP() << "no shared data";
  Scratch dir;
  RunResult result = runWithDefaults(dir, "cana326_error.rwl");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.contains(
      " WARNING: line 733 of cana326_error.rwl: identifier NRX14A inside series NRX14B"));
  // The misplaced NRX14A block (gap values -7) is a series of its own; the
  // missing-value test names it with its years.
  EXPECT_TRUE(
      result.contains(" Series NRX14A   has  50 missing (negative) values in 1300 to 1349"));
  EXPECT_TRUE(result.contains(" Missing (negative) values encountered:"));
}

}  // namespace
}  // namespace sylvanex::e2e
