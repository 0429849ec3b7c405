#include "input/textlines.h"

namespace sylvanex {

bool readLineCut(std::istream& in, std::string& line, std::size_t width) {
  line.clear();
  std::istream::sentry ok(in, true);
  if (!ok) return false;
  std::streambuf* buffer = in.rdbuf();
  std::size_t length = 0;  // characters of the whole line
  bool any = false;
  bool lastWasReturn = false;
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(any ? std::ios::eofbit : (std::ios::eofbit | std::ios::failbit));
      break;
    }
    any = true;
    if (c == '\n') break;
    ++length;
    lastWasReturn = c == '\r';
    // One character beyond the buffer is kept so that a carriage return just
    // past it can be told from text.
    if (line.size() <= width) line.push_back(static_cast<char>(c));
  }
  if (!any) return false;
  if (lastWasReturn) --length;
  if (line.size() > length) line.resize(length);
  if (line.size() > width) line.resize(width);
  return true;
}

bool LineSource::next(std::string& line, std::size_t width) {
  if (replay_) {
    replay_ = false;
    line = last_.size() > width ? last_.substr(0, width) : last_;
    ++count_;
    return true;  // the same line again: its number stays
  }
  if (!readLineCut(in_, line, width)) {
    hasLast_ = false;
    return false;
  }
  last_ = line;
  hasLast_ = true;
  ++count_;
  ++lineNumber_;
  return true;
}

}  // namespace sylvanex
