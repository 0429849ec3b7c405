#include "input/tucson.h"

#include <cmath>
#include <stdexcept>

#include "common/dataset.h"
#include "common/fieldread.h"
#include "common/fixedfmt.h"
#include "common/limits.h"
#include "common/text.h"
#include "input/editfmt.h"

namespace sylvanex {

namespace {

constexpr int kMeasurementEnd = -9999;  // thousandths of a millimetre
constexpr int kHundredthsEnd = 999;     // hundredths of a millimetre
constexpr int kFillerIndex = 9990;      // chronology slot without a value
constexpr int kLastIndex = 9989;        // a larger index ends a chronology
constexpr int kMaxHeaderLines = 25;     // per call; more ends the call
constexpr std::size_t kDatarLine = 80;
constexpr std::size_t kDatarRecord = 4096;  // value lines of the column-80 format

// Values in the first measurement line of a series starting in `year`: up to
// the end of its decade. Negative decades run from the multiple of 10 upward
// (-1920 .. -1911), so -1923 leaves three values (-1923 .. -1921).
int valuesInFirstLine(int year) {
  const int rem = year % 10;  // sign of year, as the remainder of the format
  if (year >= 0) return 10 - rem;
  return rem == 0 ? 10 : -rem;
}

// Slot (1..10) of the first value of a chronology starting in `year`.
int firstSlot(int year) {
  const int rem = year % 10;
  if (year >= 0) return rem + 1;
  return rem == 0 ? 1 : 11 + rem;
}

// Nearest integer to value x 1000, halves away from zero, in `width` columns
// (asterisks when it does not fit).
std::string thousandths(float value, int width, bool avoidEndMarker) {
  const double scaled = std::round(static_cast<double>(value) * 1000.0);
  if (!std::isfinite(scaled) || std::fabs(scaled) > 1e15)
    return std::string(static_cast<std::size_t>(width), '*');
  long long k = static_cast<long long>(scaled);
  // A width of exactly 0.999 mm must not read back as the end marker 999.
  if (avoidEndMarker && k == kHundredthsEnd) k = 1000;
  return fmtI(k, width);
}

// Identifier and year of a measurement line ("(a8,i4", "(a7,i5", "(a6,i6").
std::string measurementLineStart(std::string_view id, int year) {
  if (year >= -999) return fmtText(id, 8) + fmtI(year, 4);
  if (year >= -9999 && year != -1000) return fmtText(id, 7) + fmtI(year, 5);
  return fmtText(id, 6) + fmtI(year, 6);
}

// Identifier and year of a chronology line ("(a6,i4", "(a5,i5", "(a4,i6").
std::string chronologyLineStart(std::string_view id, int year) {
  if (year >= -999) return fmtText(id, 6) + fmtI(year, 4);
  if (year >= -9999 && year != -1000) return fmtText(id, 5) + fmtI(year, 5);
  return fmtText(id, 4) + fmtI(year, 6);
}

char columnOf(std::string_view line, std::size_t column) {
  return column <= line.size() ? line[column - 1] : ' ';
}

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

void scaleInto(std::vector<float>& values, float divisor) {
  // Division of the exact integers gives the same value for 104 hundredths
  // and 1040 thousandths, so a series reads alike in either unit.
  for (float& v : values) v /= divisor;
}

}  // namespace

void trrwWriteMeasurements(std::ostream& out, std::string_view id, int firstYear,
                           std::span<const float> values, std::string_view tag) {
  const std::size_t n = values.size();
  if (n < 1) return;
  const std::string crntag = fmtText(tag, 6);
  std::size_t next = 0;
  int year = firstYear;
  int perLine = valuesInFirstLine(firstYear);
  static std::string line;  // reused: the writer runs once per series and file
  for (;;) {
    line = measurementLineStart(id, year);
    int written = 0;
    while (written < perLine && next < n) {
      line += thousandths(values[next++], 6, true);
      ++written;
    }
    if (next == n && written < perLine) {
      // The end marker closes the line in which the values ran out.
      line += fmtI(kMeasurementEnd, 6);
      out << line << '\n';
      return;
    }
    if (written == 10) {
      padTo(line, 75);
      line += crntag;
    }
    out << line << '\n';
    year += written;
    perLine = 10;
    if (next == n) {
      // The last value filled its line: the marker stands alone.
      out << measurementLineStart(id, year) << fmtI(kMeasurementEnd, 6) << '\n';
      return;
    }
  }
}

void trrwWriteChronology(std::ostream& out, std::string_view id, int firstYear,
                         std::span<const float> values, std::span<const int> depths,
                         std::string_view tag) {
  const std::size_t n = values.size();
  if (n < 1) return;
  const bool depthsGiven = !depths.empty() && depths[0] >= 1;
  const std::string tail = "  " + fmtText(tag, 6);
  std::size_t next = 0;
  int year = firstYear;
  int slot = firstSlot(firstYear);
  static std::string line;  // reused: the writer runs once per chronology and file
  for (;;) {
    line = chronologyLineStart(id, year);
    bool lastInSlot10 = false;
    for (int s = 1; s <= 10; ++s) {
      if (s >= slot && next < n) {
        const int depth = !depthsGiven ? 1 : (next < depths.size() ? depths[next] : 1);
        line += thousandths(values[next], 4, false);
        line += fmtI(depth, 3);
        ++next;
        lastInSlot10 = s == 10 && next == n;
      } else {
        line += fmtI(kFillerIndex, 4);
        line += fmtI(0, 3);
      }
    }
    out << line << tail << '\n';
    year += 11 - slot;
    slot = 1;
    if (next == n) {
      if (lastInSlot10) {
        line = chronologyLineStart(id, year);
        for (int s = 1; s <= 10; ++s) line += fmtI(kFillerIndex, 4) + fmtI(0, 3);
        out << line << tail << '\n';
      }
      return;
    }
  }
}

TucsonReader::TucsonReader(Console& con, std::istream& in, std::string fileName, std::ostream* echo)
    : con_(con), lines_(in), fileName_(std::move(fileName)), echo_(echo) {
  for (auto& t : title_) t.assign(kLineBuffer, ' ');
}

void TucsonReader::warnLine(const std::string& what) {
  con_.say("WARNING: line " + std::to_string(lines_.lineNumber()) + " of " + fileName_ + ": " +
           what);
}

void TucsonReader::header(TucsonSeries& series, int count) {
  // Control characters (a binary file) are shown as '?', so they cannot
  // disturb the terminal; the title keeps the line as read.
  std::string text(trimRight(line_));
  for (char& c : text)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) c = '?';
  if (count == 1) {
    con_.put();
    con_.say("title of data:");
    series.line1 = padded(line_, kLineBuffer);
    title_[0] = series.line1;
    if (echo_) *echo_ << "\n title of data:\n";
  } else if (count < 4) {
    title_[static_cast<std::size_t>(count - 1)] = padded(line_, kLineBuffer);
  }
  con_.put(text);
  if (echo_) *echo_ << text << '\n';
}

void TucsonReader::trrw(TucsonSeries& series, std::string_view mode) {
  if (mode != "mr" && mode != "ir") throw std::invalid_argument("trrw reads in mode mr or ir");
  const bool chronology = mode == "ir";
  const bool storeDepths = !(chronology && series.id.starts_with("******"));
  series.line1.assign(kLineBuffer, ' ');
  series.n = 0;
  series.values.clear();
  series.depths.clear();
  int headers = 0;
  if (status_ < 0) status_ = 0;
  if (status_ == 0)
    for (auto& t : title_) t.assign(kLineBuffer, ' ');
  ++status_;

  bool started = false;
  int firstIdWidth = 8;     // identifier width of the series' first line
  bool idReported = false;  // the checks of later lines warn once per series
  bool yearReported = false;
  int firstCount = 10;  // "mr": values of the first line
  int startSlot = 1;    // "ir": slot of the first value
  std::array<long long, 10> fields{};
  std::array<long long, 10> sampleDepths{};

  auto storeValue = [&](long long raw) {
    if (static_cast<int>(series.values.size()) >= kMaxYears) {
      limitExceeded(fileName_, "series " + std::string(trimRight(series.id)) + " has more than " +
                                   std::to_string(kMaxYears) + " values");
    }
    series.values.push_back(static_cast<float>(raw));
  };
  auto finish = [&](float divisor) {
    scaleInto(series.values, divisor);
    series.n = static_cast<int>(series.values.size());
  };

  for (;;) {
    if (!lines_.next(line_, kLineBuffer)) {
      status_ = kTucsonEnd;
      if (series.values.empty()) {
        series.n = kTucsonEnd;
        return;
      }
      // The file ended inside a series. Its values are kept rather than
      // dropped; without an end marker they are taken as hundredths.
      if (!chronology) {
        con_.say("WARNING: series " + std::string(trimRight(series.id)) + " in " + fileName_ +
                 " has no end marker;");
        con_.say("         its values are read as hundredths of a millimetre.");
      }
      finish(chronology ? 1000.0f : 100.0f);
      return;
    }
    if (!started && columnOf(line_, 80) == '#') {
      lines_.stepBack();
      datar(series);
      series.id = padded(line_, 8);
      return;
    }
    if (trim(fieldAt(line_, chronology ? 7 : 9, 4)).empty()) continue;

    // The layout of the line follows from where a minus sign of the year falls.
    int idWidth;
    if (chronology) {
      if (columnOf(line_, 6) == '-')
        idWidth = 5;
      else if (columnOf(line_, 5) == '-')
        idWidth = 4;
      else
        idWidth = 6;
    } else {
      if (columnOf(line_, 8) == '-')
        idWidth = 7;
      else if (columnOf(line_, 7) == '-')
        idWidth = 6;
      else
        idWidth = 8;
    }
    const int yearColumn = idWidth + 1;
    const int yearWidth = (chronology ? 10 : 12) - idWidth;
    auto year = readIntField(fieldAt(line_, yearColumn, yearWidth));
    bool readable = year.has_value();
    // Tucson files are read by fixed columns; a tab in them shifts every
    // field, so such a line cannot be read as data.
    if (readable &&
        line_.substr(0, std::min<std::size_t>(line_.size(), chronology ? 80 : 72)).find('\t') !=
            std::string::npos) {
      readable = false;
      if (!tabsReported_) {
        tabsReported_ = true;
        warnLine("tab characters in the fixed columns; replace them with blanks.");
        con_.say("         Lines with tabs are not read as data.");
      }
    }
    for (int k = 0; readable && k < 10; ++k) {
      if (chronology) {
        auto index = readIntField(fieldAt(line_, 11 + 7 * k, 4));
        auto depth = readIntField(fieldAt(line_, 15 + 7 * k, 3));
        readable = index && depth;
        if (readable) {
          fields[static_cast<std::size_t>(k)] = *index;
          sampleDepths[static_cast<std::size_t>(k)] = *depth;
        }
      } else {
        auto value = readIntField(fieldAt(line_, 13 + 6 * k, 6));
        readable = value.has_value();
        if (readable) fields[static_cast<std::size_t>(k)] = *value;
      }
    }
    if (!readable) {
      // Inside a series an unreadable line is damage (text in a number field),
      // not a title: say so, as the series goes on without its values.
      if (started && strayTitlesReported_ < 5) {
        ++strayTitlesReported_;
        warnLine("cannot be read as data inside series " + std::string(trimRight(series.id)) +
                 "; it is taken as a title line.");
      }
      if (++headers > kMaxHeaderLines) {
        finish(chronology ? 1000.0f : 100.0f);
        return;
      }
      header(series, headers);
      continue;
    }

    if (started) {
      // Later lines are not required to repeat the identifier or follow the
      // decades, but a line that does not is a sign of damage (often a
      // missing end marker, so the series runs on into the next one).
      const auto width = static_cast<std::size_t>(std::min(idWidth, firstIdWidth));
      const std::string id(trimRight(fieldAt(line_, 1, static_cast<int>(width))));
      if (!idReported && id != trimRight(std::string_view(series.id).substr(0, width))) {
        idReported = true;
        warnLine("identifier " + id + " inside series " + std::string(trimRight(series.id)) +
                 " (is an end marker missing?)");
      }
      const long long expected = static_cast<long long>(series.first) + series.values.size();
      if (!yearReported && *year != expected) {
        yearReported = true;
        warnLine("year " + std::to_string(*year) + " where " + std::to_string(expected) +
                 " was expected in series " + std::string(trimRight(series.id)) + ".");
      }
    }
    if (!started) {
      started = true;
      firstIdWidth = idWidth;
      series.id = padded(fieldAt(line_, 1, idWidth), 8);
      series.first = static_cast<int>(*year);
      if (chronology)
        startSlot = firstSlot(series.first);
      else
        firstCount = valuesInFirstLine(series.first);
    }
    if (chronology) {
      for (int s = startSlot; s <= 10; ++s) {
        const long long index = fields[static_cast<std::size_t>(s - 1)];
        if (index > kLastIndex) {
          finish(1000.0f);
          return;
        }
        storeValue(index);
        if (storeDepths)
          series.depths.push_back(static_cast<int>(sampleDepths[static_cast<std::size_t>(s - 1)]));
      }
      startSlot = 1;
    } else {
      for (int k = 0; k < firstCount; ++k) {
        const long long value = fields[static_cast<std::size_t>(k)];
        if (value == kMeasurementEnd) {
          finish(1000.0f);
          return;
        }
        if (value == kHundredthsEnd) {
          finish(100.0f);
          return;
        }
        storeValue(value);
      }
      firstCount = 10;
    }
  }
}

// The column-80 format: a header text, a line "n" with the count, the first
// year and a format text, then the values in that format, taken as they stand.
void TucsonReader::datar(TucsonSeries& series) {
  std::string record;
  for (;;) {
    if (!lines_.next(record, kDatarLine)) {
      series.n = kTucsonEnd;
      return;
    }
    if (!record.starts_with("n  ")) line_ = record;
    auto count = readIntField(fieldAt(record, 3, 8));
    auto first = readIntField(fieldAt(record, 13, 8));
    const std::string formatText = padded(fieldAt(record, 23, 8), 8);
    if (!count || !first) continue;
    if (formatText.find('(') == std::string::npos || formatText.find(')') == std::string::npos)
      continue;

    const int n = static_cast<int>(*count);
    if (n > kMaxYears) {
      limitExceeded(fileName_, "series " + std::string(trimRight(padded(line_, 8))) +
                                   " has more than " + std::to_string(kMaxYears) + " values (" +
                                   std::to_string(n) + ")");
    }
    series.n = n;
    series.first = static_cast<int>(*first);
    series.values.clear();
    if (n <= 0) return;

    EditFormat::Result result{EditFormat::Status::kError, 0};
    work_.clear();
    if (auto format = EditFormat::parse(formatText)) {
      result = format->readNumbers(
          [this](std::string& line) { return lines_.next(line, kDatarRecord); }, n, work_);
    }
    if (result.status == EditFormat::Status::kError)
      con_.say(">> sbr datar:  error reading data");
    else if (result.status == EditFormat::Status::kEnd)
      con_.say(">> sbr datar:  unexpected end reading data");
    series.values.reserve(static_cast<std::size_t>(n));
    for (double v : work_) series.values.push_back(static_cast<float>(v));
    // Values that could not be read are marked missing (negative), so the
    // missing-value test of the data set reports them instead of letting
    // stale numbers pass as measurements.
    series.values.resize(static_cast<std::size_t>(n), kMissing);
    return;
  }
}

}  // namespace sylvanex
