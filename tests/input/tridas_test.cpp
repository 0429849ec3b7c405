/*
 * Tests for readTridas, which turns TRiDaS XML into a SeriesFile. Each test passes text through
 * readText and then checks the series it gets back: their names, first years and values. Warnings
 * land in the KeptReport, and a refusal lands in file.problem. Ms and tridas build test documents
 * in which every series sits in its own element, sample and radius. The cases cover naming, units
 * and year suffixes, parts that are left out, input that is not TRiDaS, and the kMaxYears limit,
 * where the reader throws FatalStop instead of returning a problem.
 */
#include "input/tridas.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/limits.h"
#include "format_fixtures.h"

namespace sylvanex {
namespace {

using testing::KeptReport;

SeriesFile readText(const std::string& text, KeptReport& report) {
  std::istringstream in(text);
  return readTridas(report, in, "test.xml");
}

// A file written by dplR's write.tridas (two cores of the first tree, one of
// each other): dplR's read.tridas names the cores of the first tree by tree
// and core ("FX01X01A"), the other series by their tree, and reads the same
// years and widths.
TEST(ReadTridas, AFileWrittenByDplr) {
  KeptReport report;
  testing::expectFixtureSeries(readText(testing::fixtureText("dplr_cores.xml"), report),
                               {"FX01X01A", "FX01X01B", "FX02A", "FX03A"});
  EXPECT_EQ(report.warnings, std::vector<std::string>{});
}

// A series of a file: its titles down from the tree, its first year and
// values, written with the "tridas:" prefix or without one.
struct Ms {
  std::string tree, sample, radius, series;
  // The default year and values give the baseline case: 123 and 45 in hundredths of a millimetre
  // come back as 1.23 and 0.45 from 1900.
  std::string firstYear = "<firstYear suffix=\"AD\">1900</firstYear>";
  std::string values =
      "<variable normalTridas=\"Ring width\"/><unit "
      "normalTridas=\"1/100th millimetres\"/><value value=\"123\"/><value "
      "value=\"45\"/>";
};

// Each Ms gets its own element, sample and radius, even when tree titles repeat. `extra` goes
// after the last element but still inside <object>, which is where the derivedSeries case puts its
// chronology. The leading declaration and comment check that the reader passes over both.
std::string tridas(const std::vector<Ms>& all, const std::string& extra = {}) {
  std::string text =
      "<?xml version=\"1.0\"?>\n<!-- a comment -->\n<tridas "
      "xmlns=\"http://www.tridas.org/1.2.2\"><project><title>P</title>"
      "<object><title>Site</title>\n";
  for (const Ms& m : all)
    text += "<element><title>" + m.tree + "</title><sample><title>" + m.sample +
            "</title><radius><title>" + m.radius + "</title><measurementSeries><title>" + m.series +
            "</title><interpretation>" + m.firstYear + "</interpretation><values>" + m.values +
            "</values></measurementSeries></radius></sample></element>\n";
  return text + extra + "</object></project></tridas>\n";
}

// Series are named by the titles that tell them apart, as dplR's
// read.tridas names them.
TEST(ReadTridas, SeriesAreNamedByTheTitlesThatTellThemApart) {
  struct Case {
    const char* what;
    std::vector<Ms> series;
    std::vector<std::string> names;
  };
  // Naming traced by example: in "trees and series", T1 holds one series and is named by its tree
  // alone, while T2 holds two and each gets tree plus series title ("T2X", "T2Y"). A lone series
  // takes its own title, not its tree's.
  const std::vector<Case> cases = {
      {"one series a tree: the trees' titles",
       {{"E1", "1", "1", "1"}, {"E2", "1", "1", "1"}},
       {"E1", "E2"}},
      {"one tree of two series", {{"T1", "A", "1", "X"}, {"T1", "A", "1", "Y"}}, {"X", "Y"}},
      {"one tree of two samples", {{"T1", "A", "1", "1"}, {"T1", "B", "1", "1"}}, {"A", "B"}},
      {"trees and series",
       {{"T1", "A", "1", "X"}, {"T2", "A", "1", "X"}, {"T2", "A", "1", "Y"}},
       {"T1", "T2X", "T2Y"}},
      {"a single series: its own title", {{"LongTreeName01", "A", "1", "1"}}, {"1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Consecutive series of one tree (sample, radius) share its element
    // (sample, radius) in the file.
    std::string text = "<tridas><project><title>P</title><object><title>S</title>";
    // Unlike tridas(), this builds a shared nesting: an element opens only when the tree title
    // changes, and a sample with its radius opens only when the sample title changes. The radius
    // title is always "1", so m.radius plays no part here.
    for (std::size_t k = 0; k < c.series.size(); ++k) {
      const Ms& m = c.series[k];
      const Ms* before = k > 0 ? &c.series[k - 1] : nullptr;
      const Ms* after = k + 1 < c.series.size() ? &c.series[k + 1] : nullptr;
      const bool sameTree = before && before->tree == m.tree;
      const bool sameSample = sameTree && before->sample == m.sample;
      if (!sameTree) text += "<element><title>" + m.tree + "</title>";
      if (!sameSample) text += "<sample><title>" + m.sample + "</title><radius><title>1</title>";
      text += "<measurementSeries><title>" + m.series + "</title><interpretation>" + m.firstYear +
              "</interpretation><values>" + m.values + "</values></measurementSeries>";
      const bool nextSameTree = after && after->tree == m.tree;
      // The look-ahead closes the radius and sample unless the next series has the same tree and
      // sample. It closes the element unless the next series has the same tree, so the tags stay
      // balanced.
      if (!(nextSameTree && after->sample == m.sample)) text += "</radius></sample>";
      if (!nextSameTree) text += "</element>";
    }
    text += "</object></project></tridas>";
    KeptReport report;
    const SeriesFile file = readText(text, report);
    std::vector<std::string> names;
    // Ids are compared after trimRight because they may come back padded with blanks.
    for (const SeriesRecord& s : file.series) names.emplace_back(trimRight(s.id));
    EXPECT_EQ(names, c.names) << report.all() << file.problem;
  }
}

TEST(ReadTridas, YearsUnitsAndWhatIsLeftOut) {
  // M stands for a year whose value could not be read; it is kept in place so later values stay at
  // their years.
  const float M = kMissing;
  struct Case {
    const char* what;
    std::string text;
    int first;
    std::vector<float> values;  // of the one series read; empty when none is
    std::string said;
  };
  // An empty argument keeps the Ms default, so one("", "") is the 1900 AD hundredths baseline.
  auto one = [](const std::string& firstYear, const std::string& values) {
    Ms m{"T1", "A", "1", "1"};
    if (!firstYear.empty()) m.firstYear = firstYear;
    if (!values.empty()) m.values = values;
    return tridas({m});
  };
  const std::string mm =
      "<variable normalTridas=\"Ring width\"/><unit normalTridas=\"millimetres\"/>"
      "<value value=\"1.25\"/><value value=\"0.5\"/>";
  // The units are scaled to millimetres, e.g. 1250 micrometres become 1.25. BP counts back from
  // 1950, so 450 BP gives a first year of 1500.
  const std::vector<Case> cases = {
      {"hundredths of a millimetre, the year AD", one("", ""), 1900, {1.23f, 0.45f}, ""},
      {"millimetres with decimals, the year BC (5 BC is -4)",
       one("<firstYear suffix=\"BC\">5</firstYear>", mm),
       -4,
       {1.25f, 0.5f},
       ""},
      {"the year BP", one("<firstYear suffix=\"BP\">450</firstYear>", mm), 1500, {1.25f, 0.5f}, ""},
      {"a first year without its suffix is read as AD",
       one("<firstYear>1900</firstYear>", mm),
       1900,
       {1.25f, 0.5f},
       "its first year 1900 has no suffix (AD, BC or BP); it is read as AD."},
      {"a value that cannot be read is missing at its year",
       one("",
           "<unit normalTridas=\"micrometres\"/><value value=\"1250\"/><value "
           "value=\"n/a\"/><value value=\"500\"/>"),
       1900,
       {1.25f, M, 0.5f},
       "1 value(s) cannot be read; their years are missing."},
      {"no unit: the values as they stand",
       one("", "<variable normalTridas=\"Ring width\"/><unitless/><value value=\"3\"/>"),
       1900,
       {3.0f},
       "gives no unit; its values are taken as they stand."},
      {"a last year that does not fit the values",
       one("<firstYear suffix=\"AD\">1900</firstYear><lastYear suffix=\"AD\">1905</lastYear>", mm),
       1900,
       {1.25f, 0.5f},
       "gives the last year 1905, but its 2 values from 1900 end in 1901; they are read from its "
       "first year."},
      {"an undated series",
       one("<pithYear suffix=\"AD\">1890</pithYear>", ""),
       0,
       {},
       "has no first year; it is undated and left out."},
      {"earlywood widths",
       one("",
           "<variable normalTridas=\"Earlywood width\"/><unit "
           "normalTridas=\"micrometres\"/><value value=\"1\"/>"),
       0,
       {},
       "its values of earlywood width are not read (ring widths only)."},
      {"a unit that is not a length",
       one("", "<unit>g/cm3</unit><value value=\"1\"/>"),
       0,
       {},
       "its unit \"g/cm3\" is not a length; it is left out."},
      {"a chronology beside the series",
       tridas({Ms{"T1", "A", "1", "1"}},
              "<derivedSeries><title>crn</title><values><value value=\"1\"/></values>"
              "</derivedSeries>"),
       1900,
       {1.23f, 0.45f},
       "1 derived series (chronologies) are not read"},
      {"references in a title",
       tridas({Ms{"A&amp;B", "1", "1", "1"}, Ms{"C&#68;", "1", "1", "1"}}),
       1900,
       {1.23f, 0.45f},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeptReport report;
    const SeriesFile file = readText(c.text, report);
    // The report and the problem are joined so that an expected message may come from either one.
    // An empty expectation requires both to be silent.
    const std::string said = report.all() + file.problem;
    if (c.said.empty())
      EXPECT_EQ(said, "");
    else
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
    // An empty `values` marks a case whose only series is left out. The file then has no series
    // and must say why in file.problem.
    if (c.values.empty()) {
      EXPECT_TRUE(file.series.empty());
      EXPECT_NE(file.problem, "");
      continue;
    }
    ASSERT_GE(file.series.size(), 1u) << said;
    EXPECT_EQ(file.series[0].first, c.first);
    EXPECT_EQ(file.series[0].values, c.values);
  }
  // This reads the case again to check the ids. The named reference &amp; must come back decoded
  // as "&", and the character reference in the second title must resolve too, so titles are not
  // kept raw.
  KeptReport named;
  const SeriesFile references =
      readText(tridas({Ms{"A&amp;B", "1", "1", "1"}, Ms{"C&#68;", "1", "1", "1"}}), named);
  ASSERT_EQ(references.series.size(), 2u);
  EXPECT_EQ(trimRight(references.series[0].id), "A&B");
  EXPECT_EQ(trimRight(references.series[1].id), "CD");
}

// XML that cannot be read, and a file of another kind, are refused naming
// the line.
TEST(ReadTridas, FilesThatAreNotTridasAreRefused) {
  struct Case {
    std::string text;
    std::string problem;
  };
  // Each text fails at a different stage: a close tag that does not match (reported with its
  // line), input ending inside an element, an unquoted attribute, a root other than <tridas>,
  // plain Tucson text, and a named reference other than XML's own.
  const std::vector<Case> cases = {
      {"<tridas>\n<project>\n</object>\n</tridas>",
       "test.xml cannot be read as a TRiDaS file: line 3: </object> closes <project>"},
      {"<tridas>\n<project><title>P</title>\n", "it ends inside <project>"},
      {"<tridas>\n<project a=b>\n", "line 2: an attribute's value is not quoted"},
      {"<html><body/></html>", "does not look like a TRiDaS file: its root element is <html>"},
      {"ABC01   1900   125   999\n", "holds no <tridas> element"},
      {"<tridas><project><title>&nbsp;</title></project></tridas>",
       "a character reference (&...;) cannot be read"},
  };
  for (const Case& c : cases) {
    KeptReport report;
    const SeriesFile file = readText(c.text, report);
    EXPECT_TRUE(file.series.empty());
    EXPECT_NE(file.problem.find(c.problem), std::string::npos) << file.problem;
  }
}

// 1000 micrometres per value; at exactly kMaxYears values the series is read in full, and one
// value more stops the run with FatalStop rather than a problem text.
TEST(ReadTridas, ValuesAtTheLimitAndOnePast) {
  for (const int count : {kMaxYears, kMaxYears + 1}) {
    std::string values = "<unit normalTridas=\"micrometres\"/>";
    for (int k = 0; k < count; ++k) values += "<value value=\"1000\"/>";
    Ms m{"T1", "A", "1", "1"};
    m.values = values;
    KeptReport report;
    if (count == kMaxYears)
      EXPECT_EQ(readText(tridas({m}), report).series.at(0).values.size(),
                static_cast<std::size_t>(kMaxYears));
    else
      EXPECT_THROW(readText(tridas({m}), report), FatalStop);
  }
}

}  // namespace
}  // namespace sylvanex
