#include "input/textlines.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace sylvanex {
namespace {

std::vector<std::string> allLines(const std::string& text, std::size_t width) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  std::string line;
  LineState state;
  while (readLineCut(in, line, width, state)) lines.push_back(line);
  return lines;
}

// Every line end a file may carry ends one line: LF, CR LF, CR alone and
// CR CR LF, with or without blanks before the line feed; what ends a line
// (returns, blanks, tabs) is no part of it, and the blanks that begin a line
// after a return alone are.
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
      {"a\rb\r", 100, {"a", "b"}},                  // old Macintosh files
      {"a\r\r\nb\r\r\n", 100, {"a", "b"}},          // CR CR LF
      {"a\r\rb\r", 100, {"a", "", "b"}},            // two returns alone: an empty line
      {"a \t\r\nb\t \n", 100, {"a", "b"}},          // trailing blanks, tabs and returns
      {"a\r  \nb\r\t\nc\n", 100, {"a", "b", "c"}},  // CR, blanks, LF: one line end
      {"a\r \r \nb\n", 100, {"a", "b"}},            // CR, blanks, CR, blanks, LF
      {"1901 1.2\r  1902 1.3\r", 100, {"1901 1.2", "  1902 1.3"}},  // an indent after CR
      {"a\r  \r  b\r", 100, {"a", "", "  b"}},                      // blanks between two returns
      {"a\r   ", 100, {"a"}},                                       // blanks at the end of the file
      {"a\r   bc", 4, {"a", "   b"}},  // the indent counts in the width
      {"abcdef  \n", 7, {"abcdef"}},   // blanks cut at the buffer are dropped too
      {std::string(5000, 'x') + "\nnext\n", 100, {std::string(100, 'x'), "next"}},
      {std::string("bin\0ary\n", 8), 100, {std::string("bin\0ary", 7)}},
  };
  for (const auto& c : cases) EXPECT_EQ(allLines(c.text, c.width), c.lines) << c.text.substr(0, 20);
}

// Line numbers count the lines as an editor shows them, whatever ends them.
TEST(LineSource, NumbersLinesAcrossEveryLineEnd) {
  std::istringstream in("one\r  \ntwo\r\r\nthree\rfour\n");
  LineSource lines(in);
  std::string line;
  std::vector<std::pair<long long, std::string>> seen;
  while (lines.next(line)) seen.emplace_back(lines.lineNumber(), line);
  const std::vector<std::pair<long long, std::string>> expected = {
      {1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}};
  EXPECT_EQ(seen, expected);
}

// A line longer than its buffer says how many words were cut off with it.
TEST(LineSource, CountsTheWordsBeyondTheWidth) {
  struct Case {
    std::string text;
    std::size_t width;
    std::size_t beyond;
  };
  const std::vector<Case> cases = {{"abc def ghi\n", 100, 0},
                                   {"abc def ghi\n", 8, 1},  // "ghi"
                                   {"abc def ghi\n", 4, 2},  // "def" (from its start) and "ghi"
                                   {"abc def ghi\n", 5, 2},  // "def" cut, and "ghi"
                                   {"abc def ghi\n", 7, 1},  // "def" whole, "ghi" dropped
                                   {"abc       \n", 4, 0},   // blanks only
                                   {"x" + std::string(200, ' ') + "1 2 3\n", 100, 3}};
  for (const auto& c : cases) {
    std::istringstream in("first\n" + c.text);  // (the first line is read wider, for a mark)
    LineSource lines(in);
    std::string line;
    ASSERT_TRUE(lines.next(line, c.width));
    ASSERT_TRUE(lines.next(line, c.width));
    EXPECT_EQ(lines.wordsBeyond(), c.beyond) << c.text << " " << c.width;
  }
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

namespace sylvanex {
namespace {

// Lists saved as UTF-16, with and without a byte-order mark, in either byte
// order, come back as the UTF-8 text they hold; bytes that are not UTF-16
// come back as nothing.
TEST(Utf16, DecodesEitherByteOrderAndRefusesWhatIsNotUtf16) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    Utf16 order;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {"\xFF\xFE"
       "a\0.\0r\0w\0l\0\n\0"s,
       Utf16::kLittleEndian, "a.rwl\n"},
      {"\xFE\xFF"
       "\0a\0.\0r\0w\0l\0\n"s,
       Utf16::kBigEndian, "a.rwl\n"},
      {"s\0i\0t\0e\0\n\0"s, Utf16::kLittleEndian, "site\n"},  // no mark
      // B, a-umlaut (U+00E4), a letter beyond the basic plane (U+1D11E).
      {"\xFF\xFE"
       "B\0\xE4\0\x34\xD8\x1E\xDD"s,
       Utf16::kLittleEndian, "B\xC3\xA4\xF0\x9D\x84\x9E"},
      {"\xFF\xFE"
       "a\0\x00\xD8"s,
       Utf16::kLittleEndian, std::nullopt},  // a lone half
      {"\xFF\xFE"
       "a\0b"s,
       Utf16::kLittleEndian, std::nullopt},          // an odd count
      {"\nsite.rwl\n", Utf16::kNone, std::nullopt},  // plain text
      {"site.rwl\n", Utf16::kNone, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(utf16Of(c.bytes), c.order);
    EXPECT_EQ(utf16ToUtf8(c.bytes, c.order), c.text);
  }
}

}  // namespace
}  // namespace sylvanex
