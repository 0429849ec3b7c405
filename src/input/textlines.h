// Line reading for every text file the program reads (data files of every
// format, list files, pith offset files): every line lands in a buffer of a
// fixed width, as the file formats define their records, and reads alike
// whatever system wrote it.
//
// A line ends at LF, CR LF, CR alone (old Macintosh files) or CR CR LF (a
// Windows file passed once more through a line-end conversion); blanks and
// tabs between the returns and the line feed are part of the one line end
// (CR, blanks, LF is one line end, not two), and the carriage returns,
// blanks and tabs at the end of a line are dropped. A UTF-8 byte-order mark
// at the start of the file is no text. So no line handed on ever holds a
// carriage return, and line numbers count the lines an editor shows.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace sylvanex {

// Width of the line buffer of the Tucson reader and of the file viewer.
inline constexpr std::size_t kLineBuffer = 100;

// What reading one line leaves for the next, and what it dropped.
struct LineState {
  // Two carriage returns in a row without a line feed: an empty line comes
  // next.
  bool emptyLine = false;
  // Blanks after a carriage return alone (an old Macintosh file): they start
  // the next line, where they may be the indent of a fixed column.
  std::string blanks;
  // Of the line read last: the words (runs of characters other than blanks
  // and tabs) that reach beyond `width`, cut or dropped with the rest, and
  // whether the cut fell inside a word (the last word kept is then cut).
  std::size_t wordsBeyond = 0;
  bool cutInWord = false;
};

// Reads the next line of `in` into `line`, keeping at most `width` characters
// (the rest of a longer line is read and dropped, its words counted in
// state.wordsBeyond). Returns false, with `line` empty, at the end of the
// file. Memory stays bounded by `width` whatever the file holds (a binary
// file without line ends included). `state` carries what one line end leaves
// for the next line; a caller without it loses that (the file viewer, which
// steps back by position).
bool readLineCut(std::istream& in, std::string& line, std::size_t width);
bool readLineCut(std::istream& in, std::string& line, std::size_t width, LineState& state);

// Reads lines of one open file, from its start, and can step back one line,
// which the readers need when the line that ends one series is the first line
// of the next. A byte-order mark before the first line is dropped.
class LineSource {
 public:
  explicit LineSource(std::istream& in) : in_(in) {}

  // The next line, cut to `width` characters; false at the end of the file.
  // A line given back by stepBack() comes again as it was cut before.
  bool next(std::string& line, std::size_t width = kLineBuffer);
  // Makes the last line read the next line again (one line deep).
  void stepBack() { replay_ = hasLast_; }
  // Number of lines handed out so far (a line read again counts again).
  long long count() const { return count_; }
  // Line number in the file of the line handed out last (1 for the first).
  long long lineNumber() const { return lineNumber_; }
  // Words of the line handed out last that reach beyond the width it was
  // cut to (0 when nothing but blanks was cut off), and whether the cut fell
  // inside a word.
  std::size_t wordsBeyond() const { return lastWordsBeyond_; }
  bool cutInWord() const { return lastCutInWord_; }

 private:
  std::istream& in_;
  std::string last_;
  bool hasLast_ = false;
  bool replay_ = false;
  LineState state_;
  std::size_t lastWordsBeyond_ = 0;
  bool lastCutInWord_ = false;
  long long count_ = 0;
  long long lineNumber_ = 0;
};

// The UTF-8 byte-order mark some editors put at the start of a text file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Text saved as UTF-16 (as Windows editors offer "Unicode"), recognised by its
// byte-order mark or, without one, by a zero byte beside each character of
// its first line.
enum class Utf16 { kNone, kLittleEndian, kBigEndian };
Utf16 utf16Of(std::string_view head);
// The text of UTF-16 `bytes` (a byte-order mark at the start dropped) as
// UTF-8; nothing when the bytes are not UTF-16 (an odd count, a lone half of
// a surrogate pair).
std::optional<std::string> utf16ToUtf8(std::string_view bytes, Utf16 order);
// Appends the character `code` (a Unicode code point) to `out` in UTF-8.
void appendUtf8(std::string& out, unsigned code);

}  // namespace sylvanex
