// The files of tests/input/fixtures (made by make_fixtures.R there): four
// series whose widths follow a formula, written by dplR's writers and in the
// Heidelberg format. The tests derive every expected value from the formula.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/dataset.h"
#include "common/text.h"
#include "input/readreport.h"
#include "input/seriesfile.h"

namespace sylvanex::testing {

// Series i = 1..4: first year 1801 + 7 i, 60 + 11 i values; the width of year
// y is (10 + (37 y + 53 i) mod 290) / 100 mm.
inline int fixtureFirst(int i) {
  return 1801 + 7 * i;
}
inline int fixtureLength(int i) {
  return 60 + 11 * i;
}
inline float fixtureWidth(int year, int i) {
  return static_cast<float>((10 + (37 * year + 53 * i) % 290) / 100.0);
}

inline std::string fixtureText(const std::string& name) {
  std::ifstream in(std::string(SYLVANEX_SOURCE_DIR) + "/tests/input/fixtures/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in.is_open()) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A report that keeps the warnings and the rest of the text.
struct KeptReport final : ReadReport {
  std::vector<std::string> warnings;
  std::string text;
  using ReadReport::warning;
  void warning(const std::vector<std::string>& lines) override {
    for (const std::string& line : lines) warnings.push_back(line);
  }
  void say(std::string_view line) override { text += " " + std::string(line) + "\n"; }
  void put(std::string_view line) override { text += std::string(line) + "\n"; }
  void pause(std::string_view) override {}
  std::string all() const {
    std::string out = text;
    for (const std::string& w : warnings) out += w + "\n";
    return out;
  }
};

// The four series of the fixtures, by the names `names`, as the formula
// gives them.
inline void expectFixtureSeries(const SeriesFile& file, const std::vector<std::string>& names) {
  EXPECT_EQ(file.problem, "");
  ASSERT_EQ(file.series.size(), 4u);
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(names[static_cast<std::size_t>(i - 1)]);
    const SeriesRecord& s = file.series[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(trimRight(s.id), names[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(s.first, fixtureFirst(i));
    ASSERT_EQ(s.values.size(), static_cast<std::size_t>(fixtureLength(i)));
    for (int k = 0; k < fixtureLength(i); ++k)
      EXPECT_FLOAT_EQ(s.values[static_cast<std::size_t>(k)], fixtureWidth(s.first + k, i))
          << s.first + k;
  }
}

}  // namespace sylvanex::testing
