/*
 * Reads series files in which each series is a header line ended by "~", followed by values read
 * through an EditFormat. parseHeader takes the header apart from the right: first the last
 * parenthesised format, then the signed power of ten right before it, then whitespace tokens where
 * the "=N" count and "=I" first year must precede any name. readCompact loops over headers and
 * checks each one. It lets the format pull as many following lines from the same LineSource as its
 * values need, scales the values and appends the series. Any failure sets problem and returns the
 * file at once.
 */
#include "input/compact.h"

#include <cctype>
#include <cmath>
#include <optional>

#include "common/fieldread.h"
#include "common/limits.h"
#include "common/text.h"
#include "input/editfmt.h"
#include "input/textlines.h"

namespace sylvanex {

namespace {

// Line limit passed to every lines.next call, for headers and value lines alike.
constexpr std::size_t kCompactLine = std::size_t{1} << 16;

struct Header {
  long long count = 0;
  long long first = 0;
  std::string name;
  int exponent = 0;
  std::string format;
};

// For "33=N 1798=I MTH01A -3(20F4.0)~" the result is count 33, first 1798, name "MTH01A", exponent
// -3 and format "(20F4.0)".
std::optional<Header> parseHeader(std::string_view line) {
  std::string_view body = trim(line);
  if (!body.ends_with('~')) return std::nullopt;
  body = trimRight(body.substr(0, body.size() - 1));
  const std::size_t open = body.rfind('(');
  if (open == std::string_view::npos || !body.ends_with(')')) return std::nullopt;
  Header h;
  h.format = std::string(body.substr(open));
  // The power of ten: the digits (and sign) right before the format.
  std::size_t start = open;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(body[start - 1]))) --start;
  // The power must touch the format: "-3 (20F4.0)" has a blank before "(" and is no header.
  if (start == open) return std::nullopt;
  if (start > 0 && (body[start - 1] == '-' || body[start - 1] == '+')) --start;
  const auto exponent = parseFreeInt(body.substr(start, open - start));
  // Powers beyond 30 either way are refused.
  if (!exponent || std::llabs(*exponent) > 30) return std::nullopt;
  h.exponent = static_cast<int>(*exponent);
  // The count and the first year, then the name.
  std::string_view rest = body.substr(0, start);
  bool count = false, first = false;
  std::size_t nameStart = 0;
  for (std::size_t at = 0; at < rest.size();) {
    at = rest.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    std::size_t end = rest.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view token = rest.substr(at, end - at);
    // A token of more than two characters ending in "=N" or "=I" sets the count or the first year;
    // a repeated one overwrites the earlier value.
    if (token.size() > 2 && (token.ends_with("=N") || token.ends_with("=I"))) {
      const auto value = parseFreeInt(token.substr(0, token.size() - 2));
      if (!value) return std::nullopt;
      (token.back() == 'N' ? h.count : h.first) = *value;
      (token.back() == 'N' ? count : first) = true;
      // The name begins after the last such token.
      nameStart = end;
    } else if (!count || !first) {
      return std::nullopt;  // the count and the year come first
    }
    at = end;
  }
  if (!count || !first) return std::nullopt;
  h.name = std::string(trim(rest.substr(nameStart)));
  return h;
}

}  // namespace

bool compactHeader(std::string_view line) {
  return parseHeader(line).has_value();
}

SeriesFile readCompact(ReadReport& report, std::istream& in, const std::string& fileName) {
  SeriesFile file;
  LineSource lines(in);
  NameCutter cut(report, fileName);
  std::string text;
  auto refuse = [&](long long line, const std::string& what) {
    file.problem =
        fileName + " cannot be read as a compact file: line " + std::to_string(line) + " " + what;
    return std::move(file);
  };
  std::vector<double> raw;
  while (lines.next(text, kCompactLine)) {
    if (trim(text).empty()) continue;
    const long long headerLine = lines.lineNumber();
    const std::optional<Header> h = parseHeader(text);
    if (!h) {
      return refuse(headerLine,
                    file.series.empty() && headerLine == 1
                        ? "is not the header of a series (its count \"=N\", its first year "
                          "\"=I\", its name, a power of ten and the format of its values, then "
                          "\"~\")"
                        : "is not the header of a series, where one is expected after the "
                          "values of the last");
    }
    const std::string name =
        h->name.empty() ? "series " + std::to_string(file.series.size() + 1) : h->name;
    if (h->count < 1) return refuse(headerLine, "gives no values for series " + name);
    if (h->count > kMaxYears)
      limitExceeded(fileName, "series " + name + " has more than " + std::to_string(kMaxYears) +
                                  " values (" + std::to_string(h->count) + ")");
    // The first year is bounded to eight digits either way, so the int cast below keeps it.
    if (h->first < -99999999 || h->first > 99999999)
      return refuse(headerLine, "gives a first year that cannot be used");
    std::string why;
    const std::optional<EditFormat> format = EditFormat::parse(h->format, &why);
    if (!format) return refuse(headerLine, "gives the format " + h->format + ": " + why);
    raw.clear();
    // readNumbers reads the lines after the header, so lineNumber in the messages below is the
    // last line it consumed.
    const EditFormat::Result result =
        format->readNumbers([&lines](std::string& line) { return lines.next(line, kCompactLine); },
                            static_cast<int>(h->count), raw);
    if (result.status == EditFormat::Status::kError)
      return refuse(lines.lineNumber(), "cannot be read with the format " + h->format +
                                            " of series " + name + " (value " +
                                            std::to_string(result.count + 1) + ")");
    // kOk with pastRecordEnd > 0 is refused too, naming pastRecordEnd as the values the series
    // lacks.
    if (result.status == EditFormat::Status::kOk && result.pastRecordEnd > 0)
      return refuse(lines.lineNumber(), "ends before the values the format " + h->format +
                                            " reads there: series " + name + " lacks " +
                                            std::to_string(result.pastRecordEnd) + " of its " +
                                            std::to_string(h->count) + " values");
    // kEnd means the input ended first, after raw.size() values.
    if (result.status == EditFormat::Status::kEnd)
      return refuse(lines.lineNumber(), "is the last: series " + name + " has " +
                                            std::to_string(raw.size()) + " of its " +
                                            std::to_string(h->count) + " values");
    checkSeriesCount(file.series, fileName);
    SeriesRecord series;
    series.id = cut(name);
    series.first = static_cast<int>(h->first);
    // Times ten to the power: a division for negative powers, so that 1118
    // thousandths give the float nearest 1.118.
    const double scale = std::pow(10.0, std::abs(h->exponent));
    // Exponent -3 and 1118 give 1118 / 1000 = 1.118; exponent 2 and 5 give 500; exponent 0 leaves
    // the values as read.
    for (double v : raw)
      series.values.push_back(static_cast<float>(h->exponent < 0 ? v / scale : v * scale));
    file.series.push_back(std::move(series));
  }
  // A file of blank lines only reaches here with no series.
  if (file.series.empty()) file.problem = fileName + " holds no series of the compact format";
  return file;
}

}  // namespace sylvanex
