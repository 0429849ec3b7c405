// Line reading for the data file readers: every line lands in a buffer of a
// fixed width, as the file formats define their records. A longer line is cut
// to the buffer, and a trailing carriage return (a file with Windows line
// ends) is dropped, so the same file reads alike on every system.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace sylvanex {

// Width of the line buffer of the Tucson reader and of the file viewer.
inline constexpr std::size_t kLineBuffer = 100;

// Reads the next line of `in` into `line`, keeping at most `width` characters
// (the rest of a longer line is read and dropped). Returns false, with `line`
// empty, at the end of the file. Memory stays bounded by `width` whatever the
// file holds (a binary file without line ends included).
bool readLineCut(std::istream& in, std::string& line, std::size_t width);

// Reads lines of one open file and can step back one line, which the readers
// need when the line that ends one series is the first line of the next.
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
  long long count_ = 0;
  long long lineNumber_ = 0;
};

}  // namespace sylvanex
