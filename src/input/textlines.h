// Line reading for every text file the program reads (data files of every
// format, list files, pith offset files): every line lands in a buffer of a
// fixed width, as the file formats define their records, and reads alike
// whatever system wrote it.
//
// A line ends at LF, CR LF, CR alone (old Macintosh files) or CR CR LF (a
// Windows file passed once more through a line-end conversion); the
// carriage returns, blanks and tabs at the end of a line are dropped, and a
// UTF-8 byte-order mark at the start of the file is no text. So no line
// handed on ever holds a carriage return.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

namespace sylvanex {

// Width of the line buffer of the Tucson reader and of the file viewer.
inline constexpr std::size_t kLineBuffer = 100;

// Reads the next line of `in` into `line`, keeping at most `width` characters
// (the rest of a longer line is read and dropped). Returns false, with `line`
// empty, at the end of the file. Memory stays bounded by `width` whatever the
// file holds (a binary file without line ends included). `pendingEmptyLine`
// carries, from one call to the next, the empty line that two carriage
// returns in a row without a line feed stand for; a caller without it loses
// that empty line (the file viewer, which steps back by position).
bool readLineCut(std::istream& in, std::string& line, std::size_t width);
bool readLineCut(std::istream& in, std::string& line, std::size_t width, bool& pendingEmptyLine);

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

 private:
  std::istream& in_;
  std::string last_;
  bool hasLast_ = false;
  bool replay_ = false;
  bool pendingEmptyLine_ = false;
  long long count_ = 0;
  long long lineNumber_ = 0;
};

// The UTF-8 byte-order mark some editors put at the start of a text file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace sylvanex
