#include "input/textlines.h"

#include <string_view>

namespace sylvanex {

namespace {

bool isLineEndBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

bool readLineCut(std::istream& in, std::string& line, std::size_t width) {
  bool pending = false;
  return readLineCut(in, line, width, pending);
}

bool readLineCut(std::istream& in, std::string& line, std::size_t width, bool& pendingEmptyLine) {
  line.clear();
  if (pendingEmptyLine) {
    pendingEmptyLine = false;
    return true;
  }
  std::istream::sentry ok(in, true);
  if (!ok) return false;
  std::streambuf* buffer = in.rdbuf();
  constexpr int kEof = std::char_traits<char>::eof();
  bool any = false;
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == kEof) {
      in.setstate(any ? std::ios::eofbit : (std::ios::eofbit | std::ios::failbit));
      break;
    }
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      // CR LF, CR CR LF and CR alone each end one line; two returns without
      // a line feed after them end this line and an empty one.
      int after = buffer->sgetc();
      if (after == '\n') {
        buffer->sbumpc();
      } else if (after == '\r') {
        buffer->sbumpc();
        after = buffer->sgetc();
        if (after == '\n')
          buffer->sbumpc();
        else
          pendingEmptyLine = true;
      }
      break;
    }
    // Trailing blanks and tabs past the buffer are dropped with the rest;
    // within it they are dropped below.
    if (line.size() < width) line.push_back(static_cast<char>(c));
  }
  if (!any) return false;
  while (!line.empty() && isLineEndBlank(line.back())) line.pop_back();
  return true;
}

bool LineSource::next(std::string& line, std::size_t width) {
  if (replay_) {
    replay_ = false;
    line = last_.size() > width ? last_.substr(0, width) : last_;
    ++count_;
    return true;  // the same line again: its number stays
  }
  // The first line is read three characters wider, so that a byte-order
  // mark in front of it takes nothing from its width.
  const bool first = lineNumber_ == 0;
  if (!readLineCut(in_, line, first ? width + kByteOrderMark.size() : width, pendingEmptyLine_)) {
    hasLast_ = false;
    return false;
  }
  if (first) {
    if (line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
    if (line.size() > width) line.resize(width);
    while (!line.empty() && isLineEndBlank(line.back())) line.pop_back();
  }
  last_ = line;
  hasLast_ = true;
  ++count_;
  ++lineNumber_;
  return true;
}

}  // namespace sylvanex
