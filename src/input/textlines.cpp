#include "input/textlines.h"

#include <algorithm>
#include <string_view>

namespace sylvanex {

namespace {

bool isLineEndBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

bool isBlankOrTab(int c) {
  return c == ' ' || c == '\t';
}

}  // namespace

bool readLineCut(std::istream& in, std::string& line, std::size_t width) {
  LineState state;
  return readLineCut(in, line, width, state);
}

bool readLineCut(std::istream& in, std::string& line, std::size_t width, LineState& state) {
  line.clear();
  state.wordsBeyond = 0;
  state.cutInWord = false;
  if (state.emptyLine) {
    state.emptyLine = false;
    return true;
  }
  std::istream::sentry ok(in, true);
  if (!ok) return false;
  // Blanks left by a return alone start this line.
  line = state.blanks.substr(0, width);
  state.blanks.clear();
  std::streambuf* buffer = in.rdbuf();
  constexpr int kEof = std::char_traits<char>::eof();
  // Blanks and tabs next in the file, taken out of it.
  auto takeBlanks = [buffer] {
    std::string blanks;
    for (int c = buffer->sgetc(); isBlankOrTab(c); c = buffer->sgetc())
      blanks.push_back(static_cast<char>(buffer->sbumpc()));
    return blanks;
  };
  bool any = false;
  bool afterBlank = true;
  std::size_t length = line.size();
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == kEof) {
      in.setstate(any ? std::ios::eofbit : (std::ios::eofbit | std::ios::failbit));
      break;
    }
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      // CR LF, CR CR LF and CR alone each end one line, with or without
      // blanks before the line feed; two returns without a line feed after
      // them end this line and an empty one.
      std::string blanks = takeBlanks();
      int after = buffer->sgetc();
      if (after == '\n') {
        buffer->sbumpc();
      } else if (after == '\r') {
        buffer->sbumpc();
        blanks = takeBlanks();
        after = buffer->sgetc();
        if (after == '\n') {
          buffer->sbumpc();
        } else if (after != kEof) {
          state.emptyLine = true;
          state.blanks = std::move(blanks);
        }
      } else if (after != kEof) {
        state.blanks = std::move(blanks);
      }
      break;
    }
    // Trailing blanks and tabs past the buffer are dropped with the rest;
    // within it they are dropped below. Words beyond it are counted.
    const bool blank = isBlankOrTab(c);
    if (length >= width && !blank && (afterBlank || length == width)) {
      ++state.wordsBeyond;
      if (length == width && !afterBlank) state.cutInWord = true;
    }
    afterBlank = blank;
    if (length < width) line.push_back(static_cast<char>(c));
    ++length;
  }
  if (!any) {
    line.clear();
    return false;
  }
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
  if (!readLineCut(in_, line, first ? width + kByteOrderMark.size() : width, state_)) {
    hasLast_ = false;
    lastWordsBeyond_ = 0;
    lastCutInWord_ = false;
    return false;
  }
  lastWordsBeyond_ = state_.wordsBeyond;
  lastCutInWord_ = state_.cutInWord;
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

namespace sylvanex {

void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

Utf16 utf16Of(std::string_view head) {
  if (head.starts_with("\xFF\xFE")) return Utf16::kLittleEndian;
  if (head.starts_with("\xFE\xFF")) return Utf16::kBigEndian;
  // Without a mark: ASCII text of the first line with a zero byte after
  // (little endian) or before (big endian) each character.
  const std::size_t pairs = std::min<std::size_t>(head.size() / 2, 64);
  if (pairs < 2) return Utf16::kNone;
  bool little = true, big = true;
  std::size_t seen = 0;
  for (; seen < pairs; ++seen) {
    const char first = head[2 * seen], second = head[2 * seen + 1];
    if (first == '\n' || second == '\n') break;
    little = little && second == '\0' && first != '\0';
    big = big && first == '\0' && second != '\0';
  }
  if (seen < 2) return Utf16::kNone;
  return little ? Utf16::kLittleEndian : big ? Utf16::kBigEndian : Utf16::kNone;
}

std::optional<std::string> utf16ToUtf8(std::string_view bytes, Utf16 order) {
  if (order == Utf16::kNone || bytes.size() % 2 != 0) return std::nullopt;
  auto unit = [&](std::size_t k) {
    const auto a = static_cast<unsigned char>(bytes[2 * k]);
    const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
    return order == Utf16::kLittleEndian ? static_cast<unsigned>(a | (b << 8))
                                         : static_cast<unsigned>((a << 8) | b);
  };
  const std::size_t units = bytes.size() / 2;
  std::size_t k = units > 0 && unit(0) == 0xFEFF ? 1 : 0;
  std::string text;
  text.reserve(units);
  for (; k < units; ++k) {
    unsigned code = unit(k);
    if (code >= 0xDC00 && code <= 0xDFFF) return std::nullopt;
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (k + 1 >= units || unit(k + 1) < 0xDC00 || unit(k + 1) > 0xDFFF) return std::nullopt;
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    }
    appendUtf8(text, code);
  }
  return text;
}

}  // namespace sylvanex
