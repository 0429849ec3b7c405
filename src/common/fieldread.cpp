#include "common/fieldread.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace sylvanex {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Removes the blanks of a fixed field (they carry no value).
std::string squeeze(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field)
    if (!isBlank(c)) out += c;
  return out;
}

std::optional<long long> parseInteger(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return text.empty() ? std::optional<long long>(0) : std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    if (value > (std::numeric_limits<long long>::max() - 9) / 10) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// Parses [sign] digits [. digits] [exponent]; `decimals` applies when there is
// no decimal point.
std::optional<double> parseReal(const std::string& text, int decimals) {
  if (text.empty()) return 0.0;
  std::size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  std::string mantissa;
  bool point = false;
  int fractionDigits = 0;
  int digitCount = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      mantissa += c;
      ++digitCount;
      if (point) ++fractionDigits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digitCount == 0) return std::nullopt;
  long exponent = 0;
  if (i < text.size()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (c == 'E' || c == 'D' || c == 'Q')
      ++i;
    else if (c != '+' && c != '-')
      return std::nullopt;
    auto e = parseInteger(text.substr(i));
    if (!e || i == text.size() || std::llabs(*e) > 9999) return std::nullopt;
    exponent = static_cast<long>(*e);
  }
  int scale = point ? -fractionDigits : -decimals;
  // Build the value from its decimal digits for exact rounding by strtod.
  std::string literal = (negative ? "-" : "") + mantissa + "e" + std::to_string(exponent + scale);
  char* end = nullptr;
  double value = std::strtod(literal.c_str(), &end);
  // Every number read is kept as a single-precision value: one beyond its
  // range would become infinite, so it cannot be read.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
    return std::nullopt;
  return value;
}

}  // namespace

std::string_view fieldAt(std::string_view line, int column, int width) {
  std::size_t start = static_cast<std::size_t>(column - 1);
  if (start >= line.size()) return {};
  return line.substr(start, static_cast<std::size_t>(width));
}

std::optional<long long> readIntField(std::string_view field) {
  return parseInteger(squeeze(field));
}

std::optional<long long> readWholeIntField(std::string_view field) {
  // Read for every value of a data file: the blanks around the number are
  // skipped in place.
  std::size_t start = 0, end = field.size();
  while (start < end && isBlank(field[start])) ++start;
  if (start == end) return 0;
  while (isBlank(field[end - 1])) --end;
  // A blank inside the number is no digit: the field cannot be read.
  return parseInteger(field.substr(start, end - start));
}

std::optional<double> readRealField(std::string_view field, int decimals) {
  return parseReal(squeeze(field), decimals);
}

std::vector<std::string> freeItems(std::string_view line) {
  std::vector<std::string> items;
  std::string current;
  bool inItem = false;
  for (char c : line) {
    if (isBlank(c) || c == ',' || c == '\r' || c == '\n') {
      if (inItem) items.push_back(current);
      current.clear();
      inItem = false;
    } else {
      current += c;
      inItem = true;
    }
  }
  if (inItem) items.push_back(current);
  return items;
}

std::string_view firstWord(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const std::size_t end = line.find_first_of(" \t", start);
  return line.substr(start, end == std::string_view::npos ? line.npos : end - start);
}

std::optional<long long> parseFreeInt(std::string_view item) {
  return parseInteger(item);
}

std::optional<double> parseFreeReal(std::string_view item) {
  return parseReal(std::string(item), 0);
}

std::optional<long long> firstFreeInt(std::string_view line) {
  auto items = freeItems(line);
  if (items.empty()) return std::nullopt;
  return parseFreeInt(items.front());
}

std::optional<double> firstFreeReal(std::string_view line) {
  auto items = freeItems(line);
  if (items.empty()) return std::nullopt;
  return parseFreeReal(items.front());
}

}  // namespace sylvanex
