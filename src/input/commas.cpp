/*
 * Chooses one reading for every comma-written value cell of a file. observe must see every cell
 * first: plain numbers feed plain_ and a histogram of their magnitudes, and each comma cell feeds
 * decimal_ and, when it parses with thousands separators, thousands_. decide then measures how
 * many orders of magnitude each reading reaches outside the plain values. A reading under two
 * orders is acceptable, and the histogram's median settles a tie. A decimal reading too far off,
 * with no usable thousands reading, yields a refusal. value then reads each cell with the decided
 * Reading.
 */
#include "input/commas.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "common/fieldread.h"

namespace sylvanex {

namespace {

// Values further than this many orders of magnitude from the file's other
// values are not among them (ring widths of one file span about two).
constexpr double kOrders = 2.0;
// The histogram of magnitudes: hundredths of an order from 1e-20 to 1e20.
constexpr double kLowest = -20.0;
constexpr int kBins = 4000;

// Only a comma without any point marks a cell as comma-written; "1,234.5" stays plain and goes to
// parseFreeReal.
bool commaNumber(std::string_view cell) {
  return cell.find(',') != std::string_view::npos && cell.find('.') == std::string_view::npos;
}

// Exactly one comma with something after it is turned into a point: "1,25" reads 1.25, while
// "1,2,3" and "12," give nothing.
std::optional<double> decimalReading(std::string_view cell) {
  const std::size_t comma = cell.find(',');
  if (comma == std::string_view::npos || cell.find(',', comma + 1) != std::string_view::npos ||
      comma + 1 >= cell.size())
    return std::nullopt;
  std::string text(cell);
  text[comma] = '.';
  return parseFreeReal(text);
}

// "2,015", "-12,345,678": groups of three digits after a first group of one
// to three that does not begin with 0.
std::optional<double> thousandsReading(std::string_view cell) {
  // A leading sign is skipped for the digit checks but copied into digits, so "-12,345" reads
  // -12345.
  std::size_t at = cell.starts_with('-') || cell.starts_with('+') ? 1 : 0;
  std::string digits(cell.substr(0, at));
  const std::size_t firstComma = cell.find(',', at);
  if (firstComma == std::string_view::npos) return std::nullopt;
  const std::size_t lead = firstComma - at;
  // Every character before the first comma is a digit; for "-12,345,678" at is 1, firstComma 3 and
  // lead 2.
  if (lead < 1 || lead > 3 || cell[at] == '0') return std::nullopt;
  for (std::size_t k = at; k < cell.size(); ++k) {
    const char c = cell[k];
    // Counted from the first comma, every fourth position must be a comma and all others digits:
    // in "2,015,300" the commas stand at 1 and 5.
    const bool commaPlace = k > firstComma ? (k - firstComma) % 4 == 0 : k == firstComma;
    if (commaPlace) {
      if (c != ',') return std::nullopt;
    } else if (!std::isdigit(static_cast<unsigned char>(c))) {
      return std::nullopt;
    } else {
      digits += c;
    }
  }
  // The last group must hold three digits: "2,01" leaves 3 characters from the first comma, not a
  // multiple of four, and is refused.
  if ((cell.size() - firstComma) % 4 != 0) return std::nullopt;
  return parseFreeReal(digits);
}

std::string withoutCommas(std::string_view cell) {
  std::string text;
  for (char c : cell)
    if (c != ',') text += c;
  return text;
}

std::string numberText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

void CommaRule::Span::add(double value, std::string_view cell, long long line, int column) {
  if (value == 0.0 || !std::isfinite(value)) return;
  const double magnitude = std::log10(std::fabs(value));
  if (!any || magnitude < low) {
    low = magnitude;
    lowCell = cell;
    lowLine = line;
    lowColumn = column;
  }
  if (!any || magnitude > high) {
    high = magnitude;
    highCell = cell;
    highLine = line;
    highColumn = column;
  }
  any = true;
}

double CommaRule::Span::outside(const Span& other) const {
  if (!any || !other.any) return 0.0;
  // The larger overshoot below or above other: this span [-1, 1.5] against [-0.5, 1] gives max(0,
  // 0.5, 0.5) = 0.5; an empty span on either side gives 0.
  return std::max({0.0, other.low - low, high - other.high});
}

void CommaRule::observe(std::string_view cell, long long line, int column) {
  if (!commaNumber(cell)) {
    const std::optional<double> value = parseFreeReal(cell);
    if (!value || *value == 0.0 || !std::isfinite(*value)) return;
    plain_.add(*value, cell, line, column);
    if (histogram_.empty()) histogram_.assign(kBins, 0);
    // Bin = (log10|v| + 20) * 100, truncated: 1.0 lands in bin 2000, 0.5 in bin 1969; the clamp
    // keeps magnitudes beyond 1e-20 and 1e20 in the end bins.
    const double bin = (std::log10(std::fabs(*value)) - kLowest) * 100.0;
    ++histogram_[static_cast<std::size_t>(std::clamp(bin, 0.0, kBins - 1.0))];
    return;
  }
  const std::optional<double> decimal = decimalReading(cell);
  const std::optional<double> grouped = thousandsReading(cell);
  if (!decimal && !grouped) return;  // no number either way: the reader says so
  // A comma cell with a reading either way is counted; one without a grouped reading clears
  // allGrouped_, which rules the thousands reading out for the whole file.
  commas_ = true;
  if (decimal) decimal_.add(*decimal, cell, line, column);
  if (grouped)
    thousands_.add(*grouped, cell, line, column);
  else
    allGrouped_ = false;
}

CommaRule::Decision CommaRule::decide(const std::string& fileName) const {
  Decision decision;
  // Without values written otherwise, a comma is the decimal comma.
  if (!commas_ || !plain_.any) return decision;
  const double decimalOff = decimal_.any ? decimal_.outside(plain_) : 0.0;
  // The thousands reading counts only when every comma cell has it; HUGE_VAL keeps it out of both
  // comparisons below.
  const double groupedOff = allGrouped_ && thousands_.any ? thousands_.outside(plain_) : HUGE_VAL;
  bool thousands = false;
  if (decimalOff < kOrders && groupedOff < kOrders) {
    // Both put the values among the others: the one nearer their median.
    long long total = 0, half = 0;
    for (long long n : histogram_) total += n;
    std::size_t bin = 0;
    // Stops at the first bin where the running count reaches half the total: counts 1, 2, 1 stop
    // at bin 1 (3 * 2 >= 4), and the median is that bin's centre.
    for (; bin < histogram_.size() && (half += histogram_[bin]) * 2 < total; ++bin) {
    }
    const double median = kLowest + (static_cast<double>(bin) + 0.5) / 100.0;
    // The reading whose span midpoint lies nearer the median wins; a tie keeps the decimal comma.
    thousands = std::fabs((thousands_.low + thousands_.high) / 2 - median) <
                std::fabs((decimal_.low + decimal_.high) / 2 - median);
  } else if (groupedOff < kOrders) {
    thousands = true;
  } else if (decimalOff >= kOrders) {
    // Neither: the value furthest from the others is named.
    const bool below = plain_.low - decimal_.low >= decimal_.high - plain_.high;
    const std::string& cell = below ? decimal_.lowCell : decimal_.highCell;
    const long long line = below ? decimal_.lowLine : decimal_.highLine;
    const int column = below ? decimal_.lowColumn : decimal_.highColumn;
    decision.refusal = {
        "Error reading y values: line " + std::to_string(line) + " of " + fileName + ", column " +
            std::to_string(column) + ": \"" + cell + "\" reads " +
            numberText(*decimalReading(cell)) + " with a decimal comma,",
        "         orders of magnitude from the file's other values (" + plain_.lowCell + " to " +
            plain_.highCell + "), and is no number with",
        "         thousands separators either: write the values of the file in one way."};
    return decision;
  }
  // Also reached when only the decimal reading fits, which keeps the default decision.
  if (!thousands) return decision;
  decision.reading = Reading::kThousands;
  const std::string& cell = thousands_.highCell;
  decision.warning = {"WARNING: " + fileName + ": values written with a comma, such as \"" + cell +
                          "\" (line " + std::to_string(thousands_.highLine) + ", column " +
                          std::to_string(thousands_.highColumn) + "),",
                      "         are read with a thousands separator (" + withoutCommas(cell) +
                          "), like the file's other values (" + plain_.lowCell + " to " +
                          plain_.highCell + "); no comma of the file is a decimal comma."};
  return decision;
}

std::optional<double> CommaRule::value(std::string_view cell, Reading reading) {
  // Plain cells ignore reading; a comma cell that fails the chosen reading gives nothing.
  if (!commaNumber(cell)) return parseFreeReal(cell);
  return reading == Reading::kThousands ? thousandsReading(cell) : decimalReading(cell);
}

}  // namespace sylvanex
