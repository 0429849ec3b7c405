#include "input/textlines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace sylvanex {
namespace {

std::vector<std::string> allLines(const std::string& text, std::size_t width) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  std::string line;
  bool pendingEmptyLine = false;
  while (readLineCut(in, line, width, pendingEmptyLine)) lines.push_back(line);
  return lines;
}

// Every line end a file may carry ends one line: LF, CR LF, CR alone and
// CR CR LF; what ends a line (returns, blanks, tabs) is no part of it.
TEST(ReadLineCut, CutsLongLinesAndReadsEveryLineEnd) {
  struct Case {
    std::string text;
    std::size_t width;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"abc\r\ndef\r\n", 100, {"abc", "def"}},
      {"abcdef\n", 4, {"abcd"}},
      {"abcd\r\n", 4, {"abcd"}},  // the return just past the buffer is no text
      {"abc\r\n", 3, {"abc"}},
      {"last line without end", 100, {"last line without end"}},
      {"", 100, {}},
      {"\n\n", 100, {"", ""}},
      {"a\rb\r", 100, {"a", "b"}},          // old Macintosh files
      {"a\r\r\nb\r\r\n", 100, {"a", "b"}},  // CR CR LF
      {"a\r\rb\r", 100, {"a", "", "b"}},    // two returns alone: an empty line
      {"a \t\r\nb\t \n", 100, {"a", "b"}},  // trailing blanks, tabs and returns
      {"abcdef  \n", 7, {"abcdef"}},        // blanks cut at the buffer are dropped too
      {std::string(5000, 'x') + "\nnext\n", 100, {std::string(100, 'x'), "next"}},
      {std::string("bin\0ary\n", 8), 100, {std::string("bin\0ary", 7)}},
  };
  for (const auto& c : cases) EXPECT_EQ(allLines(c.text, c.width), c.lines) << c.text.substr(0, 20);
}

TEST(LineSource, DropsAByteOrderMarkAtTheStartOnly) {
  std::istringstream in(
      "\xEF\xBB\xBF"
      "abcd\n\xEF\xBB\xBF"
      "x\n");
  LineSource lines(in);
  std::string line;
  ASSERT_TRUE(lines.next(line, 4));
  EXPECT_EQ(line, "abcd");  // the mark takes nothing from the width
  ASSERT_TRUE(lines.next(line, 4));
  EXPECT_EQ(line,
            "\xEF\xBB\xBF"
            "x");
}

TEST(LineSource, StepsBackOneLine) {
  std::istringstream in("one\ntwo\nthree\n");
  LineSource lines(in);
  std::string line;
  ASSERT_TRUE(lines.next(line));
  ASSERT_TRUE(lines.next(line));
  EXPECT_EQ(line, "two");
  lines.stepBack();
  ASSERT_TRUE(lines.next(line));
  EXPECT_EQ(line, "two");
  ASSERT_TRUE(lines.next(line));
  EXPECT_EQ(line, "three");
  EXPECT_FALSE(lines.next(line));
  lines.stepBack();  // nothing to give back at the end of the file
  EXPECT_FALSE(lines.next(line));
  EXPECT_EQ(lines.count(), 4);
}

}  // namespace
}  // namespace sylvanex
