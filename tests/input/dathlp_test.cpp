/*
 * Checks the data-file viewer snoop and the input-format help dathlp through a ScriptedConsole,
 * whose scripted answers drive each prompt and whose recorded text the tests compare. The helpers
 * rebuild the viewer's ruler, numbered lines and closing lines so that whole screens can be
 * matched exactly. The help test then cuts each example screen out of the recorded text with
 * screen and reads it back with loaddat. Every example must therefore be a file the readers
 * accept.
 */
#include "input/dathlp.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "input/loaddat.h"
#include "input/tucson.h"
#include "scripted_console.h"

namespace sylvanex {
namespace {

using testing::ScriptedConsole;

// Five blanks cover the line-number column, then come nine dots and a digit per ten characters.
// The digit d sits above character 10·d of a line, up to the 10 that starts at character 100.
std::string ruler() {
  std::string r(5, ' ');
  for (int d = 1; d <= 9; ++d) r += std::string(9, '.') + std::to_string(d);
  return r + std::string(9, '.') + "10";
}

std::string numberedLines(int from, int to, const std::string& prefix = "line ") {
  std::string out;
  for (int k = from; k <= to; ++k) {
    const std::string number = std::to_string(k);
    out.append(4 - number.size(), ' ');
    out += number;
    out += ' ';
    out += prefix;
    out += number;
    out += '\n';
  }
  return out;
}

std::string fileOfLines(int count) {
  std::string out;
  for (int k = 1; k <= count; ++k) out += "line " + std::to_string(k) + "\n";
  return out;
}

const std::string kMore = "\n more <ret>, read to end <e>, return to main program <m> ";
const std::string kAgain = "\n more <ret> or return to main program <m> ";

// The count is right-aligned in five columns, so 12 gives "   12", and the question asked after
// the last page follows.
std::string endOfSnoop(int count) {
  std::string number = std::to_string(count);
  return " end-of-snoop: " + std::string(5 - number.size(), ' ') + number + " lines read\n" +
         kAgain;
}

TEST(Snoop, ASevenLineFileShowsFiveLinesAsksAndShowsTheRest) {
  // RETURN shows the next page, and m leaves at the question after the last line.
  ScriptedConsole session("\nm\n");
  std::istringstream data(fileOfLines(7));
  snoop(session.con, data);
  EXPECT_EQ(session.text(), "\n snooping in the data file (first 100 characters/line):\n" +
                                ruler() + "\n" + numberedLines(1, 5) + kMore + ruler() + "\n" +
                                numberedLines(6, 7) + endOfSnoop(7));
  std::string first;
  std::getline(data, first);
  EXPECT_EQ(first, "line 1");  // rewound for the read that follows
}

TEST(Snoop, ReadToTheEndShowsTheLastFiveLines) {
  ScriptedConsole session("e\nm\n");
  std::istringstream data(fileOfLines(12));
  snoop(session.con, data);
  EXPECT_EQ(session.text(), "\n snooping in the data file (first 100 characters/line):\n" +
                                ruler() + "\n" + numberedLines(1, 5) + kMore +
                                "\n last 5 lines in file (first 80 characters):\n" + ruler() +
                                "\n" + numberedLines(8, 12) + endOfSnoop(12));
  std::string first;
  std::getline(data, first);
  EXPECT_EQ(first, "line 1");
}

TEST(Snoop, TabsShowAsBlanksAndLongLinesAreCut) {
  ScriptedConsole session("m\n");
  std::istringstream data("YEAR\tA\tB\n1901\t1.0\t2.0\n" + std::string(130, 'x') + "\r\n");
  snoop(session.con, data);
  // The third line is cut to its first 100 characters, and each tab in the other lines prints as a
  // single blank.
  EXPECT_TRUE(
      session.shows("   1 YEAR A B\n   2 1901 1.0 2.0\n   3 " + std::string(100, 'x') + "\n"));
  EXPECT_FALSE(session.shows("\t"));
}

TEST(Snoop, LeavingAndGoingAround) {
  // "m" at the first question returns at once.
  ScriptedConsole leave("m\n");
  std::istringstream data(fileOfLines(9));
  snoop(leave.con, data);
  EXPECT_FALSE(leave.shows("line 6"));
  EXPECT_FALSE(leave.shows("end-of-snoop"));

  // RETURN at the end starts again without the heading.
  ScriptedConsole again("\nm\n");
  std::istringstream three(fileOfLines(3));
  snoop(again.con, three);
  EXPECT_EQ(again.count("snooping in the data file"), 1);
  EXPECT_EQ(again.count("end-of-snoop:     3 lines read"), 2);
  EXPECT_EQ(again.count("   3 line 3"), 2);

  // An empty file and a binary one.
  ScriptedConsole empty("m\n");
  std::istringstream nothing("");
  snoop(empty.con, nothing);
  EXPECT_TRUE(empty.shows("end-of-snoop:     0 lines read"));
  ScriptedConsole binary("e\nm\n");
  // 3000 NUL bytes, two control bytes and a final byte without a newline still count as three
  // lines.
  std::istringstream noise(std::string(3000, '\0') + "\n\x01\x02\n\xff");
  snoop(binary.con, noise);
  EXPECT_TRUE(binary.shows("end-of-snoop:     3 lines read"));
}

// The lines of an example screen between two markers, without the console's blank column.
std::string screen(const std::string& text, const std::string& from, const std::string& to) {
  auto begin = text.find(from);
  EXPECT_NE(begin, std::string::npos) << from;
  // The screen starts on the line after the one holding the marker, so the marker line itself is
  // left out; blank lines are dropped below.
  begin = text.find('\n', begin + 1) + 1;
  const auto end = text.find(to, begin);
  EXPECT_NE(end, std::string::npos) << to;
  std::istringstream lines(text.substr(begin, end - begin));
  std::string out, line;
  while (std::getline(lines, line))
    if (!line.empty()) out += line.substr(1) + "\n";
  return out;
}

TEST(Dathlp, ExampleScreensShowFilesThatReadBack) {
  // Each choice from 1 to 7 is followed by one RETURN per example screen, two for choice 4; 8 is
  // refused and 0 leaves. That gives 9 menus (the first, one after each of the 7 choices, one
  // after the refusal) and 8 return prompts.
  ScriptedConsole session("1\n\n2\n\n3\n\n4\n\n\n5\n\n6\n\n7\n\n8\n0\n");
  std::istringstream data("");
  dathlp(session.con, data);
  const std::string text = session.text();
  EXPECT_TRUE(session.shows("\n Select a file type to see an example.\n"));
  EXPECT_EQ(session.count("_____   Input Format Help Menu    _____"), 9);
  EXPECT_TRUE(session.shows(" Enter H for further help\n " + std::string(40, '_') +
                            "\n Enter a value between  [0-7]       : "));
  EXPECT_TRUE(session.shows(" You must enter a value between 0 and 7\n\n"));
  EXPECT_EQ(session.count(" <Hit Return to continue>"), 8);

  // 1: two ring-width series ended by -9999.
  const std::string rrw = screen(text, "rrw - decade format", "und so veite");
  EXPECT_TRUE(session.shows(" und so veite, und so veite, ... \n"));
  {
    ScriptedConsole quiet("1\n");
    std::istringstream in(rrw);
    // Answering 1 to loaddat reads the screen as the first file type; only the first six
    // characters of each id are checked.
    auto loaded = loaddat(quiet.con, in, "example");
    ASSERT_EQ(loaded.series.size(), 2u);
    EXPECT_EQ(loaded.series[0].id.substr(0, 6), "MTH01A");
    EXPECT_EQ(loaded.series[1].id.substr(0, 6), "MTH02B");
    // The first -9999 must end its line, and a second one must exist, one per series.
    EXPECT_EQ(rrw.find("-9999"), rrw.find("-9999\n"));
    EXPECT_NE(rrw.rfind("-9999\n"), rrw.find("-9999\n"));  // both series end with -9999
  }
  // 2: two chronologies with their header lines, tags and filler.
  const std::string crn = screen(text, "chronology - index format", "<Hit Return");
  {
    ScriptedConsole quiet("2\n");
    std::istringstream in(crn);
    auto loaded = loaddat(quiet.con, in, "example");
    ASSERT_EQ(loaded.series.size(), 2u);
    // The first chronology must give 18 values; its header line note and the raw and std tags are
    // checked as text.
    EXPECT_EQ(loaded.series[0].values.size(), 18u);
    EXPECT_NE(crn.find("1st itrdb line missing"), std::string::npos);
    EXPECT_NE(crn.find("9990  0  raw"), std::string::npos);
    EXPECT_NE(crn.find("9990  0  std"), std::string::npos);
  }
  // 3: three single-column series.
  const std::string single = screen(text, "\n Single Column\n", "<Hit Return");
  {
    ScriptedConsole quiet("3\n0\n");
    std::istringstream in(single);
    EXPECT_EQ(loaddat(quiet.con, in, "example").series.size(), 3u);
  }
  // 4: the explanation and both sentinel examples.
  EXPECT_TRUE(
      session.shows(" This format requires you to provide the total number \n"
                    " of columns in your file (e.g., 6 in the examples below)\n"
                    " along with the sentinel value or character string used \n"
                    " as a spacer to keep the rows correctly aligned by year. \n"));
  // Each sentinel table is read with the answers 4, 0, 6 columns and its sentinel, and must give 5
  // series without read errors.
  for (const auto& [title, next, sentinel] :
       {std::tuple<std::string, std::string, std::string>{"Example 1:  Sentinel = ******* ",
                                                          "<Hit Return", "*"},
        {"Example 2:  Sentinel = -9.9 ", "<Hit Return", "-9.9"}}) {
    const std::string table = screen(text, title, next);
    ScriptedConsole quiet("4\n0\n6\n" + sentinel + "\n");
    std::istringstream in(table);
    auto loaded = loaddat(quiet.con, in, "example");
    EXPECT_EQ(loaded.readerr, 0) << quiet.text();
    EXPECT_EQ(loaded.series.size(), 5u);
  }
  // 5 to 7: the two ring-width series of the first screen in the Heidelberg
  // (both layouts), compact and TRiDaS formats, which read back alike.
  ScriptedConsole first("1\n");
  std::istringstream rrwIn(rrw);
  // The rrw screen read as the first file type is the reference that the next three formats must
  // reproduce value by value.
  const LoadResult tucson = loaddat(first.con, rrwIn, "example");
  ASSERT_EQ(tucson.series.size(), 2u);
  for (const auto& [title, format] : {std::pair<std::string, int>{"Heidelberg (.fh)", 5},
                                      {"Compact (DPL)", 6},
                                      {"TRiDaS (XML)", 7}}) {
    SCOPED_TRACE(title);
    const std::string example = screen(text, "\n " + title + ":", "<Hit Return");
    ScriptedConsole quiet(std::to_string(format) + "\n");
    std::istringstream in(example);
    auto loaded = loaddat(quiet.con, in, "example");
    EXPECT_EQ(loaded.readerr, 0) << quiet.text() << example;
    ASSERT_EQ(loaded.series.size(), 2u) << quiet.text();
    EXPECT_EQ(loaded.series[0].id, "MTH01A  ");
    EXPECT_EQ(loaded.series[0].first, 1883);
    EXPECT_EQ(loaded.series[0].values.size(), 22u);
    EXPECT_EQ(loaded.series[1].id, "MTH02B  ");
    EXPECT_EQ(loaded.series[1].first, 1891);
    EXPECT_EQ(loaded.series[1].values.size(), 14u);
    for (std::size_t s = 0; s < 2; ++s)
      for (std::size_t k = 0; k < tucson.series[s].values.size(); ++k)
        EXPECT_FLOAT_EQ(loaded.series[s].values[k], tucson.series[s].values[k]) << s << " " << k;
    EXPECT_EQ(quiet.text().find("WARNING"), std::string::npos) << quiet.text();
  }
}

TEST(Dathlp, ALetterOpensTheViewerAndReturnLeaves) {
  // H at the menu opens snoop, m leaves it, and the menu is then shown a second time.
  ScriptedConsole session("H\nm\n\n");
  std::istringstream data(fileOfLines(6));
  dathlp(session.con, data);
  EXPECT_TRUE(session.shows("snooping in the data file"));
  EXPECT_EQ(session.count("_____   Input Format Help Menu    _____"), 2);
}

}  // namespace
}  // namespace sylvanex
