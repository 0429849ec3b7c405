/*
 * Checks the synthetic tree generator. The same seed must reproduce ids and widths, and a new seed
 * must change them. Trees must stay within the configured ranges and id format. Mean widths must
 * follow ageCurve once the climate cycle is switched off. writeExample must lay down the list
 * file, the two ring-width files and the pith file.
 */
#include "synth/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sylvanex::synth {
namespace {

TEST(Synth, SameSeedSameTrees) {
  Settings s;
  s.series = 5;
  auto a = generate(s);
  auto b = generate(s);
  ASSERT_EQ(a.size(), 5u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].id, b[i].id);
    EXPECT_EQ(a[i].widths, b[i].widths);
  }
  s.seed = 2;
  // Only the seed changes here, so the first tree's widths must differ.
  EXPECT_NE(generate(s)[0].widths, a[0].widths);
}

TEST(Synth, TreesRespectTheSettings) {
  Settings s;
  s.series = 40;
  s.firstYear = -1200;
  s.spread = 50;
  s.minLength = 80;
  s.maxLength = 90;
  s.maxPith = 7;
  s.idPrefix = "ABCDEF";
  auto trees = generate(s);
  for (const Tree& t : trees) {
    EXPECT_GE(t.firstYear, -1200);
    EXPECT_LE(t.firstYear, -1150);
    EXPECT_GE(t.widths.size(), 80u);
    EXPECT_LE(t.widths.size(), 90u);
    EXPECT_GE(t.pithOffset, 0);
    EXPECT_LE(t.pithOffset, 7);
    // The six-letter prefix is cut to four so that the four-digit running number fits in eight
    // characters, as the next two checks show with ABCD0001 and ABCD0040.
    EXPECT_EQ(t.id.size(), 8u);
    for (float w : t.widths) EXPECT_GE(w, 0.0f);
  }
  EXPECT_EQ(trees[0].id, "ABCD0001");
  EXPECT_EQ(trees[39].id, "ABCD0040");
}

TEST(Synth, WidthsFollowTheAgeTrendOnAverage) {
  // Averaged over many trees and years the noise and climate factors have a
  // known mean, so the mean width of young rings must exceed that of old ones
  // by about the age trend's ratio.
  Settings s;
  s.series = 400;
  s.minLength = s.maxLength = 200;
  s.signalAmplitude = 0.0;
  auto trees = generate(s);
  double young = 0, old = 0;
  for (const Tree& t : trees) {
    for (int k = 0; k < 10; ++k) young += t.widths[static_cast<std::size_t>(k)];
    for (int k = 190; k < 200; ++k) old += t.widths[static_cast<std::size_t>(k)];
  }
  double expected = 0, expectedOld = 0;
  for (int k = 0; k < 10; ++k) {
    // Assumes pith offset zero, so that ring k has age k + 1 as generate computes it.
    expected += ageCurve(s, k + 1);
    expectedOld += ageCurve(s, k + 191);
  }
  EXPECT_NEAR(young / old, expected / expectedOld, 0.1 * expected / expectedOld);
}

TEST(Synth, ExampleFolderHoldsTheListAndTheFiles) {
  auto dir = std::filesystem::temp_directory_path() / "sylvanex_synth_example";
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(writeExample(dir.string()));
  std::ifstream list(dir / "example.lst");
  std::string first, second;
  std::getline(list, first);
  std::getline(list, second);
  EXPECT_EQ(first, "pine.rwl");
  EXPECT_EQ(second, "larch.rwl");
  EXPECT_TRUE(std::filesystem::exists(dir / "larch.pth"));
  std::ifstream rwl(dir / "pine.rwl");
  std::string header;
  std::getline(rwl, header);
  // The header starts with the six-character site code followed by " 1 ".
  EXPECT_EQ(header.substr(0, 8), "PINE01 1");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sylvanex::synth
