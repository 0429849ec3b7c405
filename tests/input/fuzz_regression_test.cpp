// Inputs found by the fuzz targets of fuzz/, each with the behaviour the
// reader must show for it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "input/editfmt.h"
#include "input/loaddat.h"
#include "input/pithy.h"
#include "scripted_console.h"

namespace sylvanex {
namespace {

using testing::ScratchFolder;
using testing::ScriptedConsole;

EditFormat::NextRecord oneRecord(const std::string& text) {
  return [text, given = false](std::string& out) mutable {
    if (given) return false;
    out = text;
    given = true;
    return true;
  };
}

// The parser descended once per "(": a text of a few thousand of them
// overflowed the stack (found as "(i2,4(/x,a3)" followed by 3400 of them).
TEST(FuzzRegression, EditFormatRefusesGroupsNestedTooDeep) {
  const std::string nested = "(" + std::string(5000, '(') + "i1" + std::string(5001, ')');
  for (const std::string& text : {"(i2,4(/x,a3)" + std::string(3400, '('), nested}) {
    std::string why;
    EXPECT_FALSE(EditFormat::parse(text, &why).has_value());
    EXPECT_EQ(why, "groups nest more than 100 deep");
  }

  // A hundred levels are still read.
  const std::string hundred = "(" + std::string(100, '(') + "i1" + std::string(101, ')');
  auto format = EditFormat::parse(hundred);
  ASSERT_TRUE(format.has_value());
  std::vector<double> values;
  EXPECT_EQ(format->readNumbers(oneRecord("7"), 1, values).status, EditFormat::Status::kOk);
  EXPECT_EQ(values, std::vector<double>{7});
}

// Repeats were written out up to 100000 steps, and the reader walks the whole
// list for every value: "(9(9999(x)),i1)" took about a second for a pith
// offset file of 3001 lines, and ten seconds in the fuzz target. A list is
// now at most one repeat count long once written out.
TEST(FuzzRegression, EditFormatRefusesListsLongerThanOneRepeatCount) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"(9(9999(x)),i1)", false},  // the input found
      {"(10000i1,x)", false},      // one step beyond
      {"(2(5000(:)),i1)", false},  // control steps count as well
      {"(10000i1)", true},         // the largest repeat count on one field
      {"(9999(x),i1)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    auto format = EditFormat::parse(c.text, &why);
    EXPECT_EQ(format.has_value(), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(why, "the format is too long once its repeat counts are written out");
    }
  }
  std::vector<double> values;
  auto wide = EditFormat::parse("(9999(x),i1)");
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(wide->readNumbers(oneRecord(std::string(9999, ' ') + "5"), 1, values).status,
            EditFormat::Status::kOk);
  EXPECT_EQ(values, std::vector<double>{5});

  // In the pith offset dialogue such a format is a read error with its reason.
  ScratchFolder folder("fuzz_fmt");
  const std::string name = folder.file("pith.txt", "   1\n   2\n");
  ScriptedConsole session("T\n" + name + "\n2\n0\n(9(9999(x)),i1)\n\\\n");
  try {
    pithy(session.con, "site.rwl", 2);
    ADD_FAILURE() << "the run did not stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.status(), ExitStatus::kUserStop);
  }
  EXPECT_TRUE(
      session.shows(" The format (9(9999(x)),i1) cannot be used: the format is too long "
                    "once its repeat counts are written out\n"));
  EXPECT_TRUE(session.shows("There was an error reading the pith offset"));
}

}  // namespace
}  // namespace sylvanex

namespace sylvanex {
namespace {

// Found by fuzz_formats: a Heidelberg chronology section without a
// DataFormat key looked the key up to name it; a DateEnd before DateBegin
// gave a negative count of values; a TRiDaS series opened inside another left
// the reader pointing into the values of the first. Each is now a series left
// out with a warning, the file read on.
TEST(FuzzRegression, HeidelbergAndTridasSectionsThatDoNotFit) {
  struct Case {
    int format;
    std::string text;
    std::size_t series;
    std::string warning;
  };
  const std::string tree = "HEADER:\nKeyCode=OK\nLength=2\nDateEnd=1901\nDATA:Tree\n   100   200\n";
  const std::vector<Case> cases = {
      {5, "HEADER:\nKeyCode=A\nLength=2\nDateEnd=5\nDATA:HalfChrono\n 1 2 3 4\n" + tree, 1,
       "the series of line 1 (A) is left out: it is a chronology (DATA:HalfChrono)"},
      {5, "HEADER:\nKeyCode=B\nDateBegin=1815\nDateEnd=-16\nDATA:Single\n 1\n" + tree, 1,
       "the series of line 1 (B) is left out: its DateBegin, DateEnd and Length do not agree"},
      {7,
       "<tridas><project><object><element><title>T</title><sample><radius><measurementSeries>"
       "<title>O</title><values><value value=\"1\"/><measurementSeries><title>I</title>"
       "<interpretation><firstYear suffix=\"AD\">1900</firstYear></interpretation><values>"
       "<value value=\"2\"/></values></measurementSeries></values></measurementSeries></radius>"
       "</sample></element></object></project></tridas>",
       1, "has no first year; it is undated and left out."},
  };
  for (const Case& c : cases) {
    ScriptedConsole session(std::to_string(c.format) + "\n");
    std::istringstream in(c.text);
    ConsoleReport report(session.con);
    const LoadResult result = loaddat(session.con, in, "fuzz.dat", report);
    EXPECT_EQ(result.series.size(), c.series) << session.text();
    EXPECT_NE(session.text().find(c.warning), std::string::npos) << session.text();
  }
}

}  // namespace
}  // namespace sylvanex
