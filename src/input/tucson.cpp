#include "input/tucson.h"

#include <cmath>
#include <optional>

#include "common/dataset.h"
#include "common/decade.h"
#include "common/fieldread.h"
#include "common/fixedfmt.h"
#include "common/limits.h"
#include "common/text.h"
#include "input/editfmt.h"
#include "input/textlines.h"

namespace sylvanex {

namespace {

constexpr int kMeasurementEnd = -9999;  // thousandths of a millimetre
constexpr int kHundredthsEnd = 999;     // hundredths of a millimetre
constexpr int kFillerIndex = 9990;      // chronology slot without a value
constexpr int kLastIndex = 9989;        // a larger index ends a chronology
constexpr int kMaxHeaderLines = 25;     // per call; more ends the call
constexpr std::size_t kDatarLine = 80;
constexpr std::size_t kDatarRecord = 4096;  // value lines of the column-80 format

// Appends to `line` the nearest integer to value x 1000, halves away from
// zero, in `width` columns (asterisks when it does not fit).
void appendThousandths(std::string& line, float value, int width, bool avoidEndMarker) {
  const double scaled = std::round(static_cast<double>(value) * 1000.0);
  if (!std::isfinite(scaled) || std::fabs(scaled) > 1e15) {
    line.append(static_cast<std::size_t>(width), '*');
    return;
  }
  long long k = static_cast<long long>(scaled);
  // A width of exactly 0.999 mm must not read back as the end marker 999.
  if (avoidEndMarker && k == kHundredthsEnd) k = 1000;
  appendI(line, k, width);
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

}  // namespace

void trrwWriteMeasurements(std::ostream& out, std::string_view id, int firstYear,
                           std::span<const float> values, std::string_view tag) {
  const std::size_t n = values.size();
  if (n < 1) return;
  const std::string crntag = fmtText(tag, 6);
  std::size_t next = 0;
  int year = firstYear;
  int perLine = yearsToDecadeEnd(firstYear);
  std::string line;
  for (;;) {
    line = measurementLineStart(id, year);
    int written = 0;
    while (written < perLine && next < n) {
      appendThousandths(line, values[next++], 6, true);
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
  int slot = decadeSlot(firstYear);
  std::string line;
  for (;;) {
    line = chronologyLineStart(id, year);
    bool lastInSlot10 = false;
    for (int s = 1; s <= 10; ++s) {
      if (s >= slot && next < n) {
        const int depth = !depthsGiven ? 1 : (next < depths.size() ? depths[next] : 1);
        appendThousandths(line, values[next], 4, false);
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

namespace {

// One line cut into the fields of its layout.
struct DataLine {
  std::string id;  // the identifier columns as they stand
  int idWidth = 8;
  std::optional<long long> year;
  std::array<std::optional<long long>, 10> value{};  // no value: the field cannot be read
  std::array<std::optional<long long>, 10> depth{};  // chronologies
  std::array<bool, 10> blank{};                      // the field holds only blanks
  bool tabs = false;                                 // tab characters in the fixed columns
  bool readable = false;                             // every field reads, no tabs

  int lastFilled() const {
    for (int k = 9; k >= 0; --k)
      if (!blank[static_cast<std::size_t>(k)]) return k;
    return -1;
  }
};

bool hasTab(std::string_view line, std::size_t columns) {
  return line.substr(0, std::min(line.size(), columns)).find('\t') != std::string_view::npos;
}

// Ring widths: the layout follows from where a minus sign of the year falls.
DataLine measurementLine(std::string_view line) {
  DataLine d;
  d.idWidth = columnOf(line, 8) == '-' ? 7 : columnOf(line, 7) == '-' ? 6 : 8;
  d.id = std::string(fieldAt(line, 1, d.idWidth));
  d.year = readIntField(fieldAt(line, d.idWidth + 1, 12 - d.idWidth));
  // The year -1000 is written with the narrowest layout although its minus
  // sign falls where the middle layout puts it: the identifier has 6
  // characters there.
  if (d.year == -1000) d.idWidth = std::min(d.idWidth, 6);
  d.tabs = hasTab(line, 72);
  d.readable = d.year.has_value() && !d.tabs;
  for (std::size_t k = 0; k < 10; ++k) {
    const std::string_view field = fieldAt(line, 13 + 6 * static_cast<int>(k), 6);
    d.blank[k] = trim(field).empty();
    d.value[k] = readIntField(field);
    d.readable = d.readable && d.value[k].has_value();
  }
  return d;
}

DataLine chronologyLine(std::string_view line) {
  DataLine d;
  d.idWidth = columnOf(line, 6) == '-' ? 5 : columnOf(line, 5) == '-' ? 4 : 6;
  d.id = std::string(fieldAt(line, 1, d.idWidth));
  d.year = readIntField(fieldAt(line, d.idWidth + 1, 10 - d.idWidth));
  if (d.year == -1000) d.idWidth = std::min(d.idWidth, 4);  // as for ring widths
  d.tabs = hasTab(line, 80);
  d.readable = d.year.has_value() && !d.tabs;
  for (std::size_t k = 0; k < 10; ++k) {
    const int column = 11 + 7 * static_cast<int>(k);
    d.blank[k] = trim(fieldAt(line, column, 7)).empty();
    d.value[k] = readIntField(fieldAt(line, column, 4));
    d.depth[k] = readIntField(fieldAt(line, column + 4, 3));
    d.readable = d.readable && d.value[k].has_value() && d.depth[k].has_value();
  }
  return d;
}

// Identifiers are compared on the narrower of the two layouts, since a
// series that crosses the year -1000 loses characters of its identifier.
bool sameIdentifier(const DataLine& line, const TucsonSeries& series, int seriesIdWidth) {
  const auto width = static_cast<std::size_t>(std::min(line.idWidth, seriesIdWidth));
  return trimRight(std::string_view(line.id).substr(0, std::min(width, line.id.size()))) ==
         trimRight(std::string_view(series.id).substr(0, width));
}

// The first word of a line, up to a blank or a tab.
std::string_view leadingWord(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const std::size_t end = line.find_first_of(" \t", start);
  return line.substr(start, end == std::string_view::npos ? line.npos : end - start);
}

// The scale of a ring-width series, known from its end marker.
enum class Scale { kUnknown, kHundredths, kThousandths };

std::string yearsText(long long from, long long to) {
  return from == to ? std::to_string(from) : std::to_string(from) + " to " + std::to_string(to);
}

// The reading half of `trrw` on one open file. The ring-width and the
// chronology routines share the line source, the header lines and the
// warnings; each keeps its own series state.
class TucsonScan {
 public:
  TucsonScan(Console& con, std::istream& in, const std::string& fileName)
      : con_(con), lines_(in), fileName_(fileName) {
    for (auto& t : file_.title) t.assign(kLineBuffer, ' ');
  }

  TucsonFile readRingWidths();
  TucsonFile readChronologies();

 private:
  // A series being read.
  struct Open {
    TucsonSeries series;
    std::vector<char> missing;  // per value: the year could not be read
    int idWidth = 8;
    bool active = false;
  };

  void warnLine(const std::string& what) {
    if (++warnings_ > kMostWarnings) {
      if (warnings_ == kMostWarnings + 1)
        con_.say("WARNING: further damaged lines of " + fileName_ + " are not listed.");
      return;
    }
    con_.say("WARNING: line " + std::to_string(lines_.lineNumber()) + " of " + fileName_ + ": " +
             what);
  }
  void header();
  // A line that is not data. Returns false when too many stand in a row
  // before a series (the fatal read error of ring-width files).
  bool notData(bool ringWidths);
  void failNotData(bool ringWidths);
  void noteMisfit() {
    if (firstMisfit_ == 0 && lines_.lineNumber() > 3) firstMisfit_ = lines_.lineNumber();
  }
  // The file is not of the kind read: named by its first line after the
  // title lines that is not data, or else by the line read last.
  void fail(const std::string& what, const std::string& problem) {
    file_.failed = true;
    file_.problem = fileName_ + " does not look like " + what + ": line " +
                    (firstMisfit_ != 0 ? std::to_string(firstMisfit_) + " is not a data line"
                                       : std::to_string(lines_.lineNumber()) + " " + problem);
  }

  void start(Open& open, const DataLine& line);
  void push(Open& open, float value, bool missing);
  void fillTo(Open& open, long long year);
  // Ring widths: takes the values of one line; true when the series ended.
  bool takeMeasurements(Open& open, const DataLine& line, Scale& scale);
  bool nextLineContinues(const Open& open, long long year);
  void closeRingWidths(Open& open, Scale scale);
  void resolveScales();
  bool datar();

  static constexpr int kMostWarnings = 20;

  Console& con_;
  LineSource lines_;
  const std::string& fileName_;
  TucsonFile file_;
  std::string line_;
  int headers_ = 0;  // header lines since the last series ended
  int warnings_ = 0;
  bool tabsReported_ = false;
  long long firstMisfit_ = 0;          // first line after the title that is not data
  std::vector<std::size_t> unmarked_;  // ring-width series without an end marker, by index
  std::vector<float> raw_;             // their values as read, not yet scaled
  std::vector<std::vector<char>> rawMissing_;
  int hundredths_ = 0, thousandths_ = 0;  // series ended by each marker
  std::vector<double> work_;              // values of the column-80 format as read
};

void TucsonScan::header() {
  ++headers_;
  // Control characters (a binary file) are shown as '?', so they cannot
  // disturb the terminal; the title keeps the line as read.
  std::string text(trimRight(line_));
  for (char& c : text)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) c = '?';
  if (headers_ == 1) {
    con_.put();
    con_.say("title of data:");
  }
  if (headers_ < 4)
    file_.title[static_cast<std::size_t>(headers_ - 1)] = padded(line_, kLineBuffer);
  con_.put(text);
}

bool TucsonScan::notData(bool ringWidths) {
  noteMisfit();
  if (headers_ >= kMaxHeaderLines) {
    failNotData(ringWidths);
    return false;
  }
  header();
  return true;
}

// No value after too many lines that are not data, or none in the whole
// file: the file is not of the kind it is read as.
void TucsonScan::failNotData(bool ringWidths) {
  file_.failed = true;
  file_.problem =
      fileName_ + " does not look like " +
      (ringWidths ? "a file of ring widths" : "a file of chronologies (Tucson index format)") +
      ": line " + std::to_string(firstMisfit_ != 0 ? firstMisfit_ : lines_.lineNumber()) +
      " is not a data line";
}

void TucsonScan::start(Open& open, const DataLine& line) {
  open = Open{};
  open.active = true;
  open.idWidth = line.idWidth;
  open.series.id = padded(line.id, 8);
  open.series.first = static_cast<int>(*line.year);
}

void TucsonScan::push(Open& open, float value, bool missing) {
  if (static_cast<int>(open.series.values.size()) >= kMaxYears) {
    limitExceeded(fileName_, "series " + std::string(trimRight(open.series.id)) +
                                 " has more than " + std::to_string(kMaxYears) + " values");
  }
  open.series.values.push_back(value);
  open.missing.push_back(missing ? 1 : 0);
}

void TucsonScan::fillTo(Open& open, long long year) {
  while (open.series.first + static_cast<long long>(open.series.values.size()) < year)
    push(open, kMissing, true);
}

// Whether the next line goes on with the same series at `year`: then a 999
// that fills the last field of its line is a width of 0.999 mm, not the end.
bool TucsonScan::nextLineContinues(const Open& open, long long year) {
  std::string next;
  if (!lines_.next(next, kLineBuffer)) return false;
  lines_.stepBack();
  const DataLine line = measurementLine(next);
  return line.readable && line.year == year && sameIdentifier(line, open.series, open.idWidth);
}

bool TucsonScan::takeMeasurements(Open& open, const DataLine& line, Scale& scale) {
  const long long year = *line.year;
  const int count = yearsToDecadeEnd(static_cast<int>(year));
  // Blank fields after the last value of a line are no rings: a short line
  // leaves the rest of its decade missing, never filled with zeros.
  const int last = line.lastFilled();
  std::vector<long long> unreadable;
  auto reportUnreadable = [&] {
    if (unreadable.empty()) return;
    std::string years;
    for (long long y : unreadable) years += (years.empty() ? "" : ", ") + std::to_string(y);
    warnLine("cannot read " + std::to_string(unreadable.size()) + " value(s) of series " +
             std::string(trimRight(open.series.id)) + "; year(s) " + years + " are missing.");
  };
  for (int k = 0; k < count && k <= last; ++k) {
    const auto& field = line.value[static_cast<std::size_t>(k)];
    if (!field) {
      unreadable.push_back(year + k);
      push(open, kMissing, true);
      continue;
    }
    if (*field == kMeasurementEnd) {
      reportUnreadable();
      scale = Scale::kThousandths;
      return true;
    }
    // 999 ends a series only where nothing follows it: a 999 followed by
    // further values, or filling its line while the next line goes on with
    // the series, is a ring width.
    if (*field == kHundredthsEnd && k == last &&
        !(k == count - 1 && nextLineContinues(open, year + count))) {
      reportUnreadable();
      scale = Scale::kHundredths;
      return true;
    }
    push(open, static_cast<float>(*field), false);
  }
  reportUnreadable();
  // After the decade only the end marker may stand.
  for (int k = count; k <= last; ++k) {
    const auto& field = line.value[static_cast<std::size_t>(k)];
    if (line.blank[static_cast<std::size_t>(k)]) continue;
    if (field == kMeasurementEnd || field == kHundredthsEnd) {
      scale = *field == kMeasurementEnd ? Scale::kThousandths : Scale::kHundredths;
      return true;
    }
    warnLine("values after the end of the decade of series " +
             std::string(trimRight(open.series.id)) + " are not read.");
    break;
  }
  return false;
}

void TucsonScan::closeRingWidths(Open& open, Scale scale) {
  open.active = false;
  headers_ = 0;
  TucsonSeries& s = open.series;
  if (s.values.empty()) return;
  if (scale == Scale::kUnknown) {
    unmarked_.push_back(file_.series.size());
    rawMissing_.push_back(open.missing);
  } else {
    (scale == Scale::kThousandths ? thousandths_ : hundredths_) += 1;
    // Division of the exact integers gives the same value for 104 hundredths
    // and 1040 thousandths, so a series reads alike in either unit.
    const float divisor = scale == Scale::kThousandths ? 1000.0f : 100.0f;
    for (std::size_t t = 0; t < s.values.size(); ++t)
      if (open.missing[t] == 0) s.values[t] /= divisor;
  }
  file_.series.push_back(std::move(s));
}

// A series whose end marker is missing takes the scale of the other series
// of the file when they all agree; otherwise hundredths.
void TucsonScan::resolveScales() {
  const bool thousandths = thousandths_ > 0 && hundredths_ == 0;
  for (std::size_t u = 0; u < unmarked_.size(); ++u) {
    TucsonSeries& s = file_.series[unmarked_[u]];
    for (std::size_t t = 0; t < s.values.size(); ++t)
      if (rawMissing_[u][t] == 0) s.values[t] /= thousandths ? 1000.0f : 100.0f;
    const std::string why =
        thousandths                            ? "like the other series of the file."
        : hundredths_ > 0 && thousandths_ == 0 ? "like the other series of the file."
        : hundredths_ + thousandths_ == 0      ? "as no series of the file has an end marker."
                                               : "as the other series of the file differ in scale.";
    con_.say("WARNING: series " + std::string(trimRight(s.id)) + " in " + fileName_ +
             " has no end marker;");
    con_.say(std::string("         its values are read as ") +
             (thousandths ? "thousandths" : "hundredths") + " of a millimetre, " + why);
  }
}

TucsonFile TucsonScan::readRingWidths() {
  Open open;
  Scale scale = Scale::kUnknown;
  for (;;) {
    if (!lines_.next(line_, kLineBuffer)) break;
    if (!open.active && columnOf(line_, 80) == '#') {
      lines_.stepBack();
      if (!datar()) return std::move(file_);
      continue;
    }
    if (trim(fieldAt(line_, 9, 4)).empty()) continue;
    const DataLine line = measurementLine(line_);
    const bool ownDamagedLine =
        open.active && !line.readable && leadingWord(line_) == trimRight(open.series.id);
    if (line.tabs && !tabsReported_ && !ownDamagedLine) {
      tabsReported_ = true;
      warnLine("tab characters in the fixed columns; replace them with blanks.");
      con_.say("         Lines with tabs are not read as data.");
    }
    if (!line.readable && !ownDamagedLine) {
      // A title line, or damage outside a series. A series still open ended
      // without its marker.
      if (open.active) closeRingWidths(open, Scale::kUnknown);
      if (!notData(true)) return std::move(file_);
      continue;
    }
    if (open.active) {
      const std::string id(trimRight(open.series.id));
      if (ownDamagedLine && (!line.year || line.tabs)) {
        // Without a year (or with fields shifted by tabs) nothing of the line
        // can be placed: its decade stays missing, as the next line's year shows.
        warnLine("cannot be read as data inside series " + id + "; its years are missing.");
        continue;
      }
      const long long expected =
          open.series.first + static_cast<long long>(open.series.values.size());
      if (!ownDamagedLine && !sameIdentifier(line, open.series, open.idWidth)) {
        warnLine("identifier " + std::string(trim(line.id)) + " inside series " + id +
                 " (is an end marker missing?); it starts a new series.");
        closeRingWidths(open, Scale::kUnknown);
        start(open, line);
      } else if (*line.year < expected) {
        if (ownDamagedLine) {
          warnLine("year " + std::to_string(*line.year) + " out of step in series " + id +
                   "; the line is not read.");
          continue;
        }
        warnLine("year " + std::to_string(*line.year) + " where " + std::to_string(expected) +
                 " was expected in series " + id +
                 " (is an end marker missing?); it starts a new series.");
        closeRingWidths(open, Scale::kUnknown);
        start(open, line);
      } else if (*line.year > expected) {
        warnLine("year " + std::to_string(*line.year) + " where " + std::to_string(expected) +
                 " was expected in series " + id + "; the years " +
                 yearsText(expected, *line.year - 1) + " are missing.");
        fillTo(open, *line.year);
      }
    } else {
      start(open, line);
    }
    scale = Scale::kUnknown;
    if (takeMeasurements(open, line, scale)) closeRingWidths(open, scale);
  }
  if (open.active) closeRingWidths(open, Scale::kUnknown);
  resolveScales();
  if (file_.series.empty() && firstMisfit_ != 0) failNotData(true);
  return std::move(file_);
}

TucsonFile TucsonScan::readChronologies() {
  Open open;
  long long nextYear = 0;  // year of the next line of the open chronology
  const std::string kind = "a file of chronologies (Tucson index format)";
  auto close = [&] {
    open.active = false;
    headers_ = 0;
    if (!open.series.values.empty()) file_.series.push_back(std::move(open.series));
  };
  for (;;) {
    if (!lines_.next(line_, kLineBuffer)) break;
    if (!open.active && columnOf(line_, 80) == '#') {
      lines_.stepBack();
      if (!datar()) return std::move(file_);
      continue;
    }
    if (trim(fieldAt(line_, 7, 4)).empty()) continue;
    const DataLine line = chronologyLine(line_);
    if (!line.readable) {
      if (line.tabs && !tabsReported_) {
        tabsReported_ = true;
        warnLine("tab characters in the fixed columns; replace them with blanks.");
        con_.say("         Lines with tabs are not read as data.");
      }
      if (open.active) {
        warnLine("chronology " + std::string(trimRight(open.series.id)) +
                 " ends without its filler 9990.");
        close();
      }
      if (!notData(false)) return std::move(file_);
      continue;
    }
    int slot = 1;
    if (open.active && !sameIdentifier(line, open.series, open.idWidth)) {
      warnLine("identifier " + std::string(trim(line.id)) + " inside chronology " +
               std::string(trimRight(open.series.id)) + " (is its filler 9990 missing?)");
      close();
    }
    if (open.active) {
      if (*line.year != nextYear) {
        fail(kind, "holds the year " + std::to_string(*line.year) + " where " +
                       std::to_string(nextYear) + " was expected");
        return std::move(file_);
      }
    } else {
      start(open, line);
      slot = decadeSlot(open.series.first);
      // The slots before the first value of a chronology hold filler.
      for (int s = 1; s < slot; ++s) {
        const auto k = static_cast<std::size_t>(s - 1);
        if (!line.blank[k] && *line.value[k] <= kLastIndex) {
          fail(kind, "does not fit: a chronology starting in " + std::to_string(*line.year) +
                         " has a value in slot " + std::to_string(s));
          return std::move(file_);
        }
      }
    }
    nextYear = *line.year + (11 - slot);
    for (int s = slot; s <= 10; ++s) {
      const auto k = static_cast<std::size_t>(s - 1);
      if (*line.value[k] > kLastIndex) {
        close();
        break;
      }
      if (static_cast<int>(open.series.values.size()) >= kMaxYears) {
        limitExceeded(fileName_, "series " + std::string(trimRight(open.series.id)) +
                                     " has more than " + std::to_string(kMaxYears) + " values");
      }
      open.series.values.push_back(static_cast<float>(*line.value[k]) / 1000.0f);
      open.series.depths.push_back(static_cast<int>(*line.depth[k]));
    }
  }
  if (open.active) close();
  if (file_.series.empty() && firstMisfit_ != 0) failNotData(false);
  return std::move(file_);
}

// The column-80 format: a header text, a line "n" with the count, the first
// year and a format text, then the values in that format, taken as they stand.
bool TucsonScan::datar() {
  std::string record;
  std::string headerText;
  const long long hashLine = lines_.lineNumber();  // the line given back to be read again
  for (;;) {
    if (!lines_.next(record, kDatarLine)) {
      fail("the column-80 format", "");
      file_.problem = fileName_ + " does not look like the column-80 format: line " +
                      std::to_string(hashLine) +
                      " has \"#\" in column 80, but no line with the count, first year and "
                      "format follows";
      return false;
    }
    if (!record.starts_with("n  ")) headerText = record;
    auto count = readIntField(fieldAt(record, 3, 8));
    auto first = readIntField(fieldAt(record, 13, 8));
    const std::string formatText = padded(fieldAt(record, 23, 8), 8);
    if (!count || !first) continue;
    if (formatText.find('(') == std::string::npos || formatText.find(')') == std::string::npos)
      continue;

    const std::string id = padded(headerText, 8);
    const int n = static_cast<int>(*count);
    if (n > kMaxYears) {
      limitExceeded(fileName_, "series " + std::string(trimRight(id)) + " has more than " +
                                   std::to_string(kMaxYears) + " values (" + std::to_string(n) +
                                   ")");
    }
    if (n <= 0) {
      fail("the column-80 format",
           "gives no values (" + std::to_string(n) + ") for series " + std::string(trimRight(id)));
      return false;
    }
    EditFormat::Result result{EditFormat::Status::kError, 0};
    work_.clear();
    if (auto format = EditFormat::parse(formatText)) {
      result = format->readNumbers(
          [this](std::string& line) { return lines_.next(line, kDatarRecord); }, n, work_);
    }
    if (result.status == EditFormat::Status::kError) {
      con_.say(">> sbr datar:  error reading data");
      fail("the column-80 format", "cannot be read with the format " +
                                       std::string(trimRight(formatText)) + " of series " +
                                       std::string(trimRight(id)));
      return false;
    }
    if (result.status == EditFormat::Status::kEnd) {
      con_.say(">> sbr datar:  unexpected end reading data");
      fail("the column-80 format", "is the last: series " + std::string(trimRight(id)) + " has " +
                                       std::to_string(work_.size()) + " of its " +
                                       std::to_string(n) + " values");
      return false;
    }
    TucsonSeries series;
    series.id = id;
    series.first = static_cast<int>(*first);
    for (double v : work_) series.values.push_back(static_cast<float>(v));
    file_.series.push_back(std::move(series));
    line_ = headerText;
    headers_ = 0;
    return true;
  }
}

}  // namespace

TucsonFile trrwRead(Console& con, std::istream& in, const std::string& fileName, TucsonKind kind) {
  TucsonScan scan(con, in, fileName);
  switch (kind) {
    case TucsonKind::kRingWidths:
      return scan.readRingWidths();
    case TucsonKind::kChronologies:
      return scan.readChronologies();
  }
  return {};
}

}  // namespace sylvanex
