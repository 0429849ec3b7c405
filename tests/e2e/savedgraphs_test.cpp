// Saved graphs in a whole run: every graph of a regional run of both example
// data sets saved once. No save may replace a different graph's file, each
// save says which file it wrote, and the files show the texts as typed on
// upright pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

// The names after "Graph saved as " in the console, in order.
std::vector<std::string> savedNames(const std::string& console) {
  std::vector<std::string> names;
  const std::string mark = "Graph saved as ";
  for (std::size_t at = console.find(mark); at != std::string::npos;
       at = console.find(mark, at + 1)) {
    const std::size_t from = at + mark.size();
    names.push_back(console.substr(from, console.find('\n', from) - from));
  }
  return names;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SavedGraphs, EveryGraphOfARunKeepsItsOwnFile) {
  Scratch dir;
  dir.example("pine.rwl\nlarch.rwl\n");
  Conversation talk;
  talk.on("Signal Free list file name", "run.lst")
      .on("Opt <8> is default", "-2", -1)
      .on("Graph saved as", "", -1)         // after its save, go on
      .on("enter option number", "s", -1);  // save every graph once
  const RunResult result = talk.run(dir);
  ASSERT_EQ(result.status, 0) << result.console;

  const std::vector<std::string> names = savedNames(result.console);
  ASSERT_GT(names.size(), 20u);
  const std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), names.size()) << "a save replaced another graph's file";
  EXPECT_EQ(static_cast<int>(names.size()), result.count("enter option number") / 2);

  // The documented names where no graph had them before; numbers after.
  for (const char* name :
       {"fig11.ps", "fig1", "fig1b.ps", "fig1b_2.ps", "fig1b_3.ps", "fig1b_4.ps",
        "MeanSegmentLengthAndMeanTreeAge.ps", "MeanSegmentLengthAndMeanTreeAge_2.ps"})
    EXPECT_TRUE(distinct.contains(name)) << name;

  bool iterationPanels = false;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(dir.exists(name));
    const std::string ps = dir.read(name);
    EXPECT_EQ(ps.rfind("%!PS", 0), 0u);
    EXPECT_FALSE(contains(ps, "%%CreationDate"));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const std::size_t box = ps.find("%%BoundingBox:");
    ASSERT_NE(box, std::string::npos);
    ASSERT_EQ(std::sscanf(ps.c_str() + box, "%%%%BoundingBox: %d %d %d %d", &x0, &y0, &x1, &y1), 4);
    EXPECT_GT(x1 - x0, y1 - y0) << "not upright";
    // panel titles of the regional curve iterations keep their "#"
    if (contains(ps, "(Initial RC and Fit)")) {
      iterationPanels = true;
      EXPECT_TRUE(contains(ps, "(Iteration #  1)"));
    }
  }
  EXPECT_TRUE(iterationPanels);

  // Both spectrum graphs call the standard chronology STD.
  const std::string whole = dir.read("fig1b.ps"), low = dir.read("fig1b_2.ps");
  EXPECT_TRUE(contains(whole, "(STD Power Spectrum)"));
  EXPECT_TRUE(contains(whole, "(SSF Power Spectrum)"));
  EXPECT_TRUE(contains(low, "(STD >10Yr Spectrum)"));
  EXPECT_TRUE(contains(low, "(SSF >10Yr Spectrum)"));
  EXPECT_FALSE(contains(low, "RAW"));
}

}  // namespace
}  // namespace sylvanex::e2e
