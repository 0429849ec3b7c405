#include "input/tucson.h"

#include <cctype>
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

// What a file that cannot be used does not look like.
constexpr std::string_view kRingWidthFile = "a file of ring widths";
constexpr std::string_view kChronologyFile = "a file of chronologies (Tucson index format)";
constexpr std::string_view kColumn80File = "the column-80 format";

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

// Where the fields of a line stand in one kind of Tucson file. Each kind has
// three layouts: the identifier takes `idWidth` columns for the years from
// -999 up, one column less for the years -1001 to -9999 and two less for the
// year -1000 and the years below -9999; the year fills the columns up to the
// first value.
struct LineLayout {
  int idWidth;     // identifier columns of the widest layout
  int firstValue;  // column of the first value
  int step;        // columns from one value to the next
  int valueWidth;  // columns of a value
  int depthWidth;  // columns of the sample depth after each value (0: none)

  int yearEnd() const { return firstValue - 1; }
  // The last column of the fixed fields.
  int lastColumn() const { return yearEnd() + 10 * step; }
  // The year field of the widest layout (a line with nothing there is skipped).
  bool yearFieldBlank(std::string_view line) const {
    return trim(fieldAt(line, idWidth + 1, yearEnd() - idWidth)).empty();
  }
  // Identifier and year of a line written in the layout of `year`.
  std::string lineStart(std::string_view id, int year) const {
    const int width = year >= -999                     ? idWidth
                      : year >= -9999 && year != -1000 ? idWidth - 1
                                                       : idWidth - 2;
    return tucsonIdentifier(id, width) + fmtI(year, yearEnd() - width);
  }
};

// Ring widths "(a8,i4,10i6)"; chronologies "(a6,i4,10(i4,i3))".
constexpr LineLayout kMeasurementLayout{8, 13, 6, 6, 0};
constexpr LineLayout kChronologyLayout{6, 11, 7, 4, 3};
// Ring widths written one column to the left, as some writers do: a
// 6-character identifier and a blank, or a 7-character identifier run into
// the year, the year in columns 8-11 and the values from column 12
// "(a7,i4,10i6)".
constexpr LineLayout kShiftedLayout{7, 12, 6, 6, 0};

char columnOf(std::string_view line, std::size_t column) {
  return column <= line.size() ? line[column - 1] : ' ';
}

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

// ASCII stand-ins of the letters U+00C0 to U+017F (Latin-1 and Latin
// Extended-A): the base letter, "_" for the two signs among them.
constexpr std::string_view kLatinBase =
    "AAAAAAACEEEEIIIIDNOOOOO_OUUUUYTsaaaaaaaceeeeiiiidnooooo_ouuuuyty"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOo"
    "RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(kLatinBase.size() == 0x180 - 0xC0);

// The next character of UTF-8 `text` from `at` (moved past it); nothing
// for a byte that does not start a well-formed character (it is passed over).
std::optional<unsigned> nextCharacter(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  const int more = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
  if (more < 0 || lead >= 0xF5) return std::nullopt;
  unsigned code = lead & (0x3Fu >> more);
  for (int k = 0; k < more; ++k) {
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
      return std::nullopt;
    code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3Fu);
  }
  if (code < 0x80) return std::nullopt;  // an overlong form of an ASCII character
  return code;
}

}  // namespace

std::string tucsonIdentifier(std::string_view name, int width) {
  std::string out;
  std::size_t at = 0;
  while (at < name.size() && static_cast<int>(out.size()) < width) {
    const std::optional<unsigned> code = nextCharacter(name, at);
    if (code && *code < 0x80)
      out += static_cast<char>(*code);
    else if (code && *code >= 0xC0 && *code < 0x180)
      out += kLatinBase[*code - 0xC0];
    else
      out += '_';
  }
  out.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return out;
}

void appendMeasurements(std::string& out, std::string_view id, int firstYear,
                        std::span<const float> values, std::string_view tag) {
  const std::size_t n = values.size();
  if (n < 1) return;
  const std::string crntag = fmtText(tag, 6);
  // The start of a line (identifier and year) straight into `out`; the
  // identifier is written once for each width the years ask for.
  std::string identifier;
  int identifierWidth = -1;
  auto lineStart = [&](int year) {
    const LineLayout& l = kMeasurementLayout;
    const int width = year >= -999                     ? l.idWidth
                      : year >= -9999 && year != -1000 ? l.idWidth - 1
                                                       : l.idWidth - 2;
    if (width != identifierWidth) {
      identifier = tucsonIdentifier(id, width);
      identifierWidth = width;
    }
    out += identifier;
    appendI(out, year, l.yearEnd() - width);
  };
  std::size_t next = 0;
  int year = firstYear;
  int perLine = yearsToDecadeEnd(firstYear);
  for (;;) {
    const std::size_t lineAt = out.size();
    lineStart(year);
    int written = 0;
    while (written < perLine && next < n) {
      appendThousandths(out, values[next++], 6, true);
      ++written;
    }
    if (next == n && written < perLine) {
      // The end marker closes the line in which the values ran out.
      appendI(out, kMeasurementEnd, 6);
      out += '\n';
      return;
    }
    if (written == 10) {
      // The tag from column 75.
      if (out.size() - lineAt < 74) out.append(74 - (out.size() - lineAt), ' ');
      out += crntag;
    }
    out += '\n';
    year += written;
    perLine = 10;
    if (next == n) {
      // The last value filled its line: the marker stands alone.
      lineStart(year);
      appendI(out, kMeasurementEnd, 6);
      out += '\n';
      return;
    }
  }
}

void trrwWriteMeasurements(std::ostream& out, std::string_view id, int firstYear,
                           std::span<const float> values, std::string_view tag) {
  std::string text;
  appendMeasurements(text, id, firstYear, values, tag);
  out << text;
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
    line = kChronologyLayout.lineStart(id, year);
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
        line = kChronologyLayout.lineStart(id, year);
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
  // Ring widths: the field after the tenth value (columns 73-78), where some
  // writers put the end marker of a series whose last line is full.
  std::optional<long long> eleventh;
  bool shifted = false;   // read in kShiftedLayout
  bool tabs = false;      // tab characters in the fixed columns
  bool control = false;   // other control characters (a binary or UTF-16 file)
  bool readable = false;  // every field reads, no tabs

  int lastFilled() const {
    for (int k = 9; k >= 0; --k)
      if (!blank[static_cast<std::size_t>(k)]) return k;
    return -1;
  }
  int filled() const {
    int n = 0;
    for (bool b : blank) n += b ? 0 : 1;
    return n;
  }
  // The first value field that cannot be read (-1: none).
  int firstUnreadable() const {
    for (std::size_t k = 0; k < 10; ++k)
      if (!value[k] || (depthRead && !depth[k])) return static_cast<int>(k);
    return -1;
  }
  bool depthRead = false;
};

bool hasTab(std::string_view line, std::size_t columns) {
  return line.substr(0, std::min(line.size(), columns)).find('\t') != std::string_view::npos;
}

// The layout of each line follows from where a minus sign of the year falls.
// A field holds one number: blanks inside it (a line written free form) make
// it unreadable rather than join two numbers into one.
DataLine dataLine(std::string_view line, const LineLayout& layout) {
  DataLine d;
  const int wide = layout.idWidth;
  d.idWidth = columnOf(line, static_cast<std::size_t>(wide)) == '-'       ? wide - 1
              : columnOf(line, static_cast<std::size_t>(wide - 1)) == '-' ? wide - 2
                                                                          : wide;
  d.id = std::string(fieldAt(line, 1, d.idWidth));
  d.year = readWholeIntField(fieldAt(line, d.idWidth + 1, layout.yearEnd() - d.idWidth));
  // The year -1000 is written with the narrowest layout although its minus
  // sign falls where the middle layout puts it.
  if (d.year == -1000) d.idWidth = std::min(d.idWidth, wide - 2);
  d.tabs = hasTab(line, static_cast<std::size_t>(layout.lastColumn()));
  d.control = holdsControlCharacters(line);
  d.readable = d.year.has_value() && !d.tabs;
  d.depthRead = layout.depthWidth > 0;
  d.shifted = &layout == &kShiftedLayout;
  for (std::size_t k = 0; k < 10; ++k) {
    const int column = layout.firstValue + layout.step * static_cast<int>(k);
    d.blank[k] = trim(fieldAt(line, column, layout.step)).empty();
    d.value[k] = readWholeIntField(fieldAt(line, column, layout.valueWidth));
    d.readable = d.readable && d.value[k].has_value();
    if (layout.depthWidth > 0) {
      d.depth[k] = readWholeIntField(fieldAt(line, column + layout.valueWidth, layout.depthWidth));
      d.readable = d.readable && d.depth[k].has_value();
    }
  }
  if (layout.depthWidth == 0) {
    const std::string_view after = fieldAt(line, layout.lastColumn() + 1, layout.valueWidth);
    if (!trim(after).empty()) d.eleventh = readWholeIntField(after);
  }
  return d;
}

// Whether a ring-width line is written one column to the left. In the
// Tucson layout the year ends in column 12, so a year followed by a blank
// column 12 is not in its place; the line is shifted when, read one column
// to the left, its year ends in column 11 and every value field is a number
// that ends in the last column of its field, as a writer puts it.
// The line as read in that layout when it is; nothing otherwise.
std::optional<DataLine> shiftedRingWidthLine(std::string_view line) {
  if (columnOf(line, 12) != ' ' || !std::isdigit(static_cast<unsigned char>(columnOf(line, 11))))
    return std::nullopt;
  DataLine d = dataLine(line, kShiftedLayout);
  if (!d.readable || d.filled() == 0) return std::nullopt;
  for (int k = 0; k <= d.lastFilled(); ++k) {
    const int last = kShiftedLayout.firstValue + kShiftedLayout.step * (k + 1) - 1;
    if (!d.blank[static_cast<std::size_t>(k)] &&
        columnOf(line, static_cast<std::size_t>(last)) == ' ')
      return std::nullopt;
  }
  return d;
}

// Numbers standing after column 80 of a ring-width line: a line that holds
// more than one decade (a whole series on one line, as spreadsheets write
// it). Column 73 to 80 may hold a tag, a card number or an end marker.
bool numbersAfterColumn80(std::string_view line) {
  if (line.size() <= 80) return false;
  for (const std::string& word : freeItems(line.substr(80)))
    if (parseFreeReal(word)) return true;
  return false;
}

// What in a line that looks like data cannot be read, for the message of a
// file from which no series comes.
std::string unreadablePart(std::string_view text, const DataLine& d, const LineLayout& layout) {
  if (d.control) return "it holds control characters (is the file saved as UTF-16, or binary?)";
  if (d.tabs) return "it holds tab characters in the fixed columns";
  auto quoted = [&](int column, int width) {
    return "\"" + std::string(fieldAt(text, column, width)) + "\"";
  };
  auto columns = [](int from, int width) {
    return "columns " + std::to_string(from) + "-" + std::to_string(from + width - 1);
  };
  if (!d.year) {
    const int from = d.idWidth + 1, width = layout.yearEnd() - d.idWidth;
    return "its year (" + columns(from, width) + ") reads " + quoted(from, width);
  }
  const int k = d.firstUnreadable();
  if (k < 0) return "it cannot be read";
  const int from = layout.firstValue + layout.step * k;
  std::string field(fieldAt(text, from, layout.step));
  std::string why = "value " + std::to_string(k + 1) + " (" + columns(from, layout.step) +
                    ") reads " + quoted(from, layout.step);
  if (field.find('.') != std::string::npos)
    why += ": a Tucson value is a whole number, no \".\"";
  else if (!trim(field).empty() && trim(field).find(' ') != std::string_view::npos)
    why +=
        ": numbers written free form, not in fields of " + std::to_string(layout.step) + " columns";
  return why;
}

// Identifiers are compared on the narrower of the two layouts, since a
// series that crosses the year -1000 loses characters of its identifier.
std::string_view comparedId(std::string_view id, std::size_t width) {
  return trimRight(id.substr(0, std::min(width, id.size())));
}

bool sameIdentifier(const DataLine& line, const TucsonSeries& series, int seriesIdWidth) {
  const auto width = static_cast<std::size_t>(std::min(line.idWidth, seriesIdWidth));
  return comparedId(line.id, width) == comparedId(series.id, width);
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && toUpper(a) == toUpper(b);
}

// Whether a line that cannot be read as data names the series being read: by
// its identifier field (an identifier may hold blanks or start after them),
// or by its first word when tabs have shifted the fields.
bool namesSeries(std::string_view line, const TucsonSeries& series, int seriesIdWidth) {
  return trim(fieldAt(line, 1, seriesIdWidth)) == trim(series.id) ||
         firstWord(line) == trimRight(series.id);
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
  TucsonScan(ReadReport& report, std::istream& in, const std::string& fileName)
      : report_(report), lines_(in), fileName_(fileName) {
    for (auto& t : file_.title) t.assign(kLineBuffer, ' ');
  }

  TucsonFile readRingWidths();
  TucsonFile readChronologies();

 private:
  // A series being read.
  struct Open {
    TucsonSeries series;
    std::vector<char> missing;  // ring widths, per value: the year could not be read
    int idWidth = 8;
    bool active = false;
    bool shifted = false;  // its first line is written one column to the left
  };

  // A ring-width line read in its layout (below; DataLine::shifted says which).
  DataLine ringWidthLine(std::string_view text, const Open& open) const;

  bool nextLine() {
    if (!lines_.next(line_, kLineBuffer)) return false;
    current_ = lines_.lineNumber();
    return true;
  }
  void warnLine(const std::string& what, const std::string& more = {}) {
    warnAt(current_, what, more);
  }
  void warnAt(long long lineNumber, const std::string& what, const std::string& more = {}) {
    if (++warnings_ > kMostWarnings) {
      if (warnings_ == kMostWarnings + 1)
        report_.warning({"WARNING: further damaged lines of " + fileName_ + " are not listed."});
      return;
    }
    std::vector<std::string> lines{"WARNING: line " + std::to_string(lineNumber) + " of " +
                                   fileName_ + ": " + what};
    if (!more.empty()) lines.push_back(more);
    report_.warning(lines);
  }
  // Tabs shift the fixed columns, so a line holding them cannot be read as
  // data; the file is told once. Only a line meant as data counts, one whose
  // year can be read or a damaged line of a series: a title line may hold
  // tabs.
  void noteTabs(const DataLine& line, bool seriesLine) {
    if (!line.tabs || tabsReported_ || !(line.year || seriesLine)) return;
    tabsReported_ = true;
    warnLine("tab characters in the fixed columns; replace them with blanks.",
             "         Lines with tabs are not read as data.");
  }
  void header();
  // A line that is not data. Before the first data line of the file it is a
  // title line; after it, it is reported and not read. Returns false when
  // too many stand in a row (the fatal read error of ring-width files).
  bool notData(std::string_view kind, const DataLine& line, const LineLayout& layout);
  // The file is not of the `kind` read: the current line shows `problem`
  // (none: it is not a data line). While the file has yielded nothing, no
  // series read and none open, its first line after the title lines that is
  // not data tells best what the file holds and is named instead.
  void fail(std::string_view kind, const std::string& problem = {}, bool seriesOpen = false) {
    const bool byMisfit = file_.series.empty() && !seriesOpen && firstMisfit_ != 0;
    file_.notData = byMisfit || problem.empty();
    if (byMisfit && !firstMisfitWhy_.empty()) {
      failAt(kind, firstMisfit_, "looks like data, but " + firstMisfitWhy_);
      return;
    }
    failAt(kind, byMisfit ? firstMisfit_ : current_,
           file_.notData ? "is not a data line" : problem);
  }
  void failAt(std::string_view kind, long long lineNumber, const std::string& problem) {
    file_.failed = true;
    file_.problem = fileName_ + " does not look like " + std::string(kind) + ": line " +
                    std::to_string(lineNumber) + " " + problem;
  }

  void start(Open& open, const DataLine& line, long long first);
  // Stops the run before a series grows beyond kMaxYears values.
  void checkRoom(const TucsonSeries& series) const;
  void push(Open& open, float value, bool missing);
  void fillTo(Open& open, long long year);
  // Ring widths: takes the values of one line; true when the series ended.
  bool takeMeasurements(Open& open, const DataLine& line, Scale& scale);
  bool nextLineContinues(const Open& open, long long year);
  // A line that cannot be read although the next line goes on from it with
  // the same identifier: the damaged first line of a series. Gives the year
  // of its first value.
  std::optional<long long> damagedFirstLine(const DataLine& line);
  void closeRingWidths(Open& open, Scale scale);
  void resolveScales();
  // One warning for the series written one column to the left.
  void reportShiftedSeries();
  bool datar();

  static constexpr int kMostWarnings = 20;

  ReadReport& report_;
  LineSource lines_;
  const std::string& fileName_;
  TucsonFile file_;
  std::string line_;
  long long current_ = 0;  // line number of line_
  int headers_ = 0;        // lines in a row that are not data
  int warnings_ = 0;
  bool tabsReported_ = false;
  bool dataSeen_ = false;  // a data line has been read: no more title lines
  bool caseReported_ = false;
  int titleLines_ = 0;                 // title lines met (of the current chronology)
  long long firstMisfit_ = 0;          // first line after the title that is not data
  std::string firstMisfitWhy_;         // ... and what cannot be read in it, when it looks like data
  std::vector<std::size_t> unmarked_;  // ring-width series without an end marker, by index
  std::vector<std::vector<char>> rawMissing_;  // per unmarked series: years that could not be read
  int hundredths_ = 0, thousandths_ = 0;       // series ended by each marker
  std::vector<double> work_;                   // values of the column-80 format as read
  std::vector<std::string> shiftedSeries_;     // series read one column to the left
};

void TucsonScan::header() {
  // Control characters (a binary file) are shown as '?', so they cannot
  // disturb the terminal; the title keeps the line as read.
  std::string text(trimRight(line_));
  for (char& c : text)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) c = '?';
  const int titles = titleLines_++;
  if (titles == 0) {
    report_.put();
    report_.say("title of data:");
  }
  if (titles < 3) file_.title[static_cast<std::size_t>(titles)] = padded(line_, kLineBuffer);
  report_.put(text);
}

bool TucsonScan::notData(std::string_view kind, const DataLine& line, const LineLayout& layout) {
  if (firstMisfit_ == 0 && current_ > 3) {
    firstMisfit_ = current_;
  }
  // A line with a year or values that cannot all be read is the best clue
  // to what the file holds, wherever it stands.
  if (firstMisfitWhy_.empty() && !dataSeen_ && (line.year || line.control)) {
    firstMisfit_ = current_;
    firstMisfitWhy_ = unreadablePart(line_, line, layout);
  }
  if (headers_ >= kMaxHeaderLines) {
    fail(kind);
    return false;
  }
  ++headers_;
  // Chronology files hold a block of title lines before each chronology.
  if (!dataSeen_ || kind == kChronologyFile) {
    header();
  } else {
    warnLine("not a data line (" + unreadablePart(line_, line, layout) + "); it is not read.");
  }
  return true;
}

void TucsonScan::start(Open& open, const DataLine& line, long long first) {
  open = Open{};
  open.active = true;
  open.idWidth = line.idWidth;
  open.shifted = line.shifted;
  open.series.id = padded(line.id, 8);
  open.series.first = static_cast<int>(first);
  dataSeen_ = true;
}

void TucsonScan::checkRoom(const TucsonSeries& series) const {
  if (static_cast<int>(series.values.size()) >= kMaxYears) {
    limitExceeded(fileName_, "series " + std::string(trimRight(series.id)) + " has more than " +
                                 std::to_string(kMaxYears) + " values");
  }
}

void TucsonScan::push(Open& open, float value, bool missing) {
  checkRoom(open.series);
  open.series.values.push_back(value);
  open.missing.push_back(missing ? 1 : 0);
}

void TucsonScan::fillTo(Open& open, long long year) {
  while (open.series.first + static_cast<long long>(open.series.values.size()) < year)
    push(open, kMissing, true);
}

// A line in the Tucson columns, or written one column to the left. Inside a
// series, the layout in which the line goes on with it (its identifier, the
// year it expects next) is the line's layout, whatever the other lines of the
// file: a year read a column off never turns 1801 into 801. Otherwise the
// line is read one column to the left when it plainly is
// (shiftedRingWidthLine). The line is read once in each layout it is tried in.
DataLine TucsonScan::ringWidthLine(std::string_view text, const Open& open) const {
  std::optional<DataLine> inColumns;  // read in the Tucson columns, once tried
  if (open.active) {
    const long long expected =
        open.series.first + static_cast<long long>(open.series.values.size());
    auto continues = [&](const DataLine& d) {
      return d.readable && d.year == expected && sameIdentifier(d, open.series, open.idWidth);
    };
    DataLine own = dataLine(text, open.shifted ? kShiftedLayout : kMeasurementLayout);
    if (continues(own)) return own;
    DataLine other = dataLine(text, open.shifted ? kMeasurementLayout : kShiftedLayout);
    if (continues(other)) return other;
    inColumns = std::move(open.shifted ? other : own);
  }
  if (std::optional<DataLine> shifted = shiftedRingWidthLine(text)) return std::move(*shifted);
  return inColumns ? std::move(*inColumns) : dataLine(text, kMeasurementLayout);
}

// Whether the next line goes on with the same series at `year`: then a 999
// that fills the last field of its line is a width of 0.999 mm, not the end.
// The line is given back to be read again.
bool TucsonScan::nextLineContinues(const Open& open, long long year) {
  std::string next;
  if (!lines_.next(next, kLineBuffer)) return false;
  lines_.stepBack();
  const DataLine line = ringWidthLine(next, open);
  return line.readable && line.year == year && sameIdentifier(line, open.series, open.idWidth);
}

std::optional<long long> TucsonScan::damagedFirstLine(const DataLine& line) {
  if (trim(line.id).empty() || line.filled() == 0) return std::nullopt;
  std::string text;
  if (!lines_.next(text, kLineBuffer)) return std::nullopt;
  lines_.stepBack();
  const DataLine next = ringWidthLine(text, Open{});
  if (!next.readable || trimRight(next.id) != trimRight(line.id)) return std::nullopt;
  if (line.year) {
    if (*next.year != *line.year + yearsToDecadeEnd(static_cast<int>(*line.year)))
      return std::nullopt;
    return line.year;
  }
  // Without a year the line held the years of its decade up to the next
  // line's: as many as it has values.
  if (decadeSlot(static_cast<int>(*next.year)) != 1) return std::nullopt;
  return *next.year - line.filled();
}

bool TucsonScan::takeMeasurements(Open& open, const DataLine& line, Scale& scale) {
  const long long year = *line.year;
  const int count = yearsToDecadeEnd(static_cast<int>(year));
  // Blank fields after the last value of a line are no rings: a short line
  // leaves the rest of its decade missing, never filled with zeros.
  const int last = line.lastFilled();
  // An end marker after a full decade, in the field after the tenth value.
  const bool markerAfter = count == 10 && last == 9 &&
                           (line.eleventh == kMeasurementEnd || line.eleventh == kHundredthsEnd);
  // Warnings name this line, also after a look at the next one.
  const long long lineNumber = current_;
  std::vector<long long> unreadable;
  auto reportUnreadable = [&] {
    if (unreadable.empty()) return;
    std::string years;
    for (long long y : unreadable) years += (years.empty() ? "" : ", ") + std::to_string(y);
    warnAt(lineNumber, "cannot read " + std::to_string(unreadable.size()) + " value(s) of series " +
                           std::string(trimRight(open.series.id)) + "; year(s) " + years +
                           " are missing.");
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
    if (*field == kHundredthsEnd && k == last && !markerAfter &&
        !(k == count - 1 && nextLineContinues(open, year + count))) {
      reportUnreadable();
      scale = Scale::kHundredths;
      return true;
    }
    push(open, static_cast<float>(*field), false);
  }
  reportUnreadable();
  if (markerAfter) {
    if (line.eleventh == kMeasurementEnd || !nextLineContinues(open, year + count)) {
      scale = line.eleventh == kMeasurementEnd ? Scale::kThousandths : Scale::kHundredths;
      return true;
    }
    warnAt(lineNumber, "the value after the tenth of series " +
                           std::string(trimRight(open.series.id)) + " is not read.");
    return false;
  }
  // After the decade only the end marker may stand.
  for (int k = count; k <= last; ++k) {
    const auto& field = line.value[static_cast<std::size_t>(k)];
    if (line.blank[static_cast<std::size_t>(k)]) continue;
    if (field == kMeasurementEnd || field == kHundredthsEnd) {
      scale = *field == kMeasurementEnd ? Scale::kThousandths : Scale::kHundredths;
      return true;
    }
    warnAt(lineNumber, "values after the end of the decade of series " +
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
  if (open.shifted) shiftedSeries_.emplace_back(trimRight(s.id));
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
    report_.warning({"WARNING: series " + std::string(trimRight(s.id)) + " in " + fileName_ +
                         " has no end marker;",
                     std::string("         its values are read as ") +
                         (thousandths ? "thousandths" : "hundredths") + " of a millimetre, " +
                         why});
  }
}

void TucsonScan::reportShiftedSeries() {
  if (shiftedSeries_.empty()) return;
  constexpr std::size_t kNamed = 10;
  std::string names;
  for (std::size_t k = 0; k < std::min(shiftedSeries_.size(), kNamed); ++k)
    names += (k == 0 ? "" : ", ") + shiftedSeries_[k];
  if (shiftedSeries_.size() > kNamed)
    names += " and " + std::to_string(shiftedSeries_.size() - kNamed) + " more";
  const bool one = shiftedSeries_.size() == 1;
  report_.warning({"WARNING: " + fileName_ + ": series " + names + (one ? " is" : " are") +
                       " written one column to the left of the Tucson layout",
                   "         (identifier in columns 1-7, year in columns 8-11, values from column "
                   "12); " +
                       std::string(one ? "it is" : "they are") + " read in that layout."});
}

TucsonFile TucsonScan::readRingWidths() {
  Open open;
  Scale scale = Scale::kUnknown;
  while (nextLine()) {
    if (!open.active && columnOf(line_, 80) == '#') {
      lines_.stepBack();
      if (!datar()) return std::move(file_);
      continue;
    }
    // A line without a year (an empty line among them) is passed over, unless
    // it is a damaged line of a series.
    DataLine line = ringWidthLine(line_, open);
    const LineLayout& layout = line.shifted ? kShiftedLayout : kMeasurementLayout;
    const bool blankYear = layout.yearFieldBlank(line_);
    if (blankYear) {
      line.year.reset();
      line.readable = false;
    }
    const bool ownDamagedLine =
        open.active && !line.readable && namesSeries(line_, open.series, open.idWidth);
    if (blankYear && !ownDamagedLine && line.filled() == 0) continue;
    std::optional<long long> firstOfDamaged;
    if (!line.readable && !ownDamagedLine) firstOfDamaged = damagedFirstLine(line);
    noteTabs(line, ownDamagedLine || firstOfDamaged.has_value());
    if (blankYear && !ownDamagedLine && !firstOfDamaged) continue;
    if (firstOfDamaged) {
      // The first line of a series is a data line like any other: what cannot
      // be read of it is missing, and the series keeps its first years.
      if (open.active) closeRingWidths(open, Scale::kUnknown);
      start(open, line, *firstOfDamaged);
      const std::string id(trimRight(open.series.id));
      if (!line.year || line.tabs) {
        const long long next = *firstOfDamaged + line.filled();
        warnLine("cannot be read as the first line of series " + id + "; its years " +
                 yearsText(*firstOfDamaged, next - 1) + " are missing.");
        fillTo(open, next);
        continue;
      }
    } else if (!line.readable && !ownDamagedLine) {
      // A title line, or a line that is not data after the first series. A
      // series still open ended without its marker.
      if (open.active) closeRingWidths(open, Scale::kUnknown);
      if (!notData(kRingWidthFile, line, layout)) return std::move(file_);
      continue;
    } else if (open.active) {
      const std::string id(trimRight(open.series.id));
      if (ownDamagedLine && (!line.year || line.tabs)) {
        // Without a year (or with fields shifted by tabs) nothing of the line
        // can be placed: its decade stays missing, as the next line's year shows.
        warnLine("cannot be read as data inside series " + id + "; its years are missing.");
        continue;
      }
      const long long expected =
          open.series.first + static_cast<long long>(open.series.values.size());
      const bool sameId = ownDamagedLine || sameIdentifier(line, open.series, open.idWidth);
      // An identifier that differs only in letter case, on the line the
      // series expects next, is the series' own (typed by hand).
      const bool caseOnly = !sameId && *line.year == expected &&
                            sameIgnoringCase(comparedId(line.id, 8), comparedId(open.series.id, 8));
      if (caseOnly && !caseReported_) {
        caseReported_ = true;
        warnLine("identifier " + std::string(trim(line.id)) + " differs from " + id +
                     " only in letter case; it is read as series " + id + ".",
                 "         (Further such lines of the file are not listed.)");
      }
      if (!sameId && !caseOnly) {
        warnLine("identifier " + std::string(trim(line.id)) + " inside series " + id +
                 " (is an end marker missing?); it starts a new series.");
        closeRingWidths(open, Scale::kUnknown);
        start(open, line, *line.year);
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
        start(open, line, *line.year);
      } else if (*line.year > expected) {
        warnLine("year " + std::to_string(*line.year) + " where " + std::to_string(expected) +
                 " was expected in series " + id + "; the years " +
                 yearsText(expected, *line.year - 1) + " are missing.");
        fillTo(open, *line.year);
      }
    } else {
      start(open, line, *line.year);
    }
    if (numbersAfterColumn80(line_)) {
      // Values beyond a decade are never dropped, and a scale is never
      // guessed from a missing end marker that stood among them.
      const std::size_t values =
          freeItems(fieldAt(line_, layout.firstValue, static_cast<int>(kLineBuffer))).size() +
          lines_.wordsBeyond() - (lines_.cutInWord() ? 1 : 0);
      fail(kRingWidthFile,
           "holds " + std::to_string(values) +
               " values after its year, where a Tucson line holds one decade (at most 10 "
               "values in columns " +
               std::to_string(layout.firstValue) + "-" + std::to_string(layout.lastColumn()) +
               ", then its end marker): is each series written on one line?",
           /*seriesOpen=*/true);
      return std::move(file_);
    }
    if (line.shifted != open.shifted) {
      // One line of a series a column off the others: its year says where
      // it belongs, and it is read in its own columns.
      warnLine(std::string(line.shifted ? "written one column to the left of"
                                        : "written in the Tucson columns, unlike") +
               " the other lines of series " + std::string(trimRight(open.series.id)) +
               "; it is read in its own columns.");
    }
    headers_ = 0;
    scale = Scale::kUnknown;
    if (takeMeasurements(open, line, scale)) closeRingWidths(open, scale);
  }
  if (open.active) closeRingWidths(open, Scale::kUnknown);
  resolveScales();
  reportShiftedSeries();
  if (file_.series.empty() && firstMisfit_ != 0) fail(kRingWidthFile);
  return std::move(file_);
}

TucsonFile TucsonScan::readChronologies() {
  Open open;
  long long nextYear = 0;  // year of the next line of the open chronology
  auto close = [&] {
    open.active = false;
    headers_ = 0;
    titleLines_ = 0;
    if (!open.series.values.empty()) file_.series.push_back(std::move(open.series));
  };
  while (nextLine()) {
    if (!open.active && columnOf(line_, 80) == '#') {
      lines_.stepBack();
      if (!datar()) return std::move(file_);
      continue;
    }
    if (kChronologyLayout.yearFieldBlank(line_)) continue;
    const DataLine line = dataLine(line_, kChronologyLayout);
    noteTabs(line, false);
    if (!line.readable) {
      if (open.active) {
        warnLine("chronology " + std::string(trimRight(open.series.id)) +
                 " ends without its filler 9990.");
        close();
      }
      if (!notData(kChronologyFile, line, kChronologyLayout)) return std::move(file_);
      continue;
    }
    headers_ = 0;
    int slot = 1;
    if (open.active && !sameIdentifier(line, open.series, open.idWidth)) {
      warnLine("identifier " + std::string(trim(line.id)) + " inside chronology " +
               std::string(trimRight(open.series.id)) + " (is its filler 9990 missing?)");
      close();
    }
    if (open.active) {
      if (*line.year != nextYear) {
        fail(kChronologyFile,
             "holds the year " + std::to_string(*line.year) + " where " + std::to_string(nextYear) +
                 " was expected",
             /*seriesOpen=*/true);
        return std::move(file_);
      }
    } else {
      slot = decadeSlot(static_cast<int>(*line.year));
      // The slots before the first value of a chronology hold filler.
      for (int s = 1; s < slot; ++s) {
        const auto k = static_cast<std::size_t>(s - 1);
        if (!line.blank[k] && *line.value[k] <= kLastIndex) {
          fail(kChronologyFile, "does not fit: a chronology starting in " +
                                    std::to_string(*line.year) + " has a value in slot " +
                                    std::to_string(s));
          return std::move(file_);
        }
      }
      start(open, line, *line.year);
    }
    nextYear = *line.year + (11 - slot);
    const int last = line.lastFilled();
    for (int s = slot; s <= 10; ++s) {
      const auto k = static_cast<std::size_t>(s - 1);
      if (s - 1 > last) {
        // Blank slots after the last value are no indices: the line is the
        // last of its chronology, cut before the filler.
        warnLine("chronology " + std::string(trimRight(open.series.id)) +
                 " ends without its filler 9990.");
        close();
        break;
      }
      if (*line.value[k] > kLastIndex) {
        close();
        break;
      }
      checkRoom(open.series);
      open.series.values.push_back(static_cast<float>(*line.value[k]) / 1000.0f);
      open.series.depths.push_back(static_cast<int>(*line.depth[k]));
    }
  }
  if (open.active) close();
  if (file_.series.empty() && firstMisfit_ != 0) fail(kChronologyFile);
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
      failAt(kColumn80File, hashLine,
             "has \"#\" in column 80, but no line with the count, first year and format follows");
      return false;
    }
    current_ = lines_.lineNumber();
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
      fail(kColumn80File,
           "gives no values (" + std::to_string(n) + ") for series " + std::string(trimRight(id)),
           /*seriesOpen=*/true);
      return false;
    }
    EditFormat::Result result{EditFormat::Status::kError, 0};
    work_.clear();
    if (auto format = EditFormat::parse(formatText)) {
      result = format->readNumbers(
          [this](std::string& line) { return lines_.next(line, kDatarRecord); }, n, work_);
    }
    if (result.status == EditFormat::Status::kError) {
      current_ = lines_.lineNumber();
      report_.say(">> sbr datar:  error reading data");
      fail(kColumn80File,
           "cannot be read with the format " + std::string(trimRight(formatText)) + " of series " +
               std::string(trimRight(id)),
           /*seriesOpen=*/true);
      return false;
    }
    if (result.status == EditFormat::Status::kEnd) {
      current_ = lines_.lineNumber();
      report_.say(">> sbr datar:  unexpected end reading data");
      fail(kColumn80File,
           "is the last: series " + std::string(trimRight(id)) + " has " +
               std::to_string(work_.size()) + " of its " + std::to_string(n) + " values",
           /*seriesOpen=*/true);
      return false;
    }
    TucsonSeries series;
    series.id = id;
    series.first = static_cast<int>(*first);
    for (double v : work_) series.values.push_back(static_cast<float>(v));
    file_.series.push_back(std::move(series));
    headers_ = 0;
    return true;
  }
}

// Ring widths named where chronologies are expected, or the other way
// round, read as nonsense (years thousands apart, indices as widths): a few
// lines of the file show which kind it is. Two pairs of lines in a row that
// go on from one decade to the next in the layout of the other kind, and
// none in the layout of `kind`, tell what the file holds; the file is then
// read from where it was. Nothing is said of a stream that cannot go back.
std::optional<std::string> otherTucsonKind(std::istream& in, TucsonKind kind) {
  constexpr int kLinesLooked = 60;
  const auto start = in.tellg();
  if (start == std::istream::pos_type(-1)) return std::nullopt;
  LineSource lines(in);
  std::string text;
  std::optional<DataLine> rwBefore, crnBefore;
  int rwPairs = 0, crnPairs = 0;
  long long firstRw = 0, firstCrn = 0;
  for (int k = 0; k < kLinesLooked && lines.next(text, kLineBuffer); ++k) {
    const DataLine rw = dataLine(text, kMeasurementLayout);
    const DataLine crn = dataLine(text, kChronologyLayout);
    const bool rwLine = rw.readable && !kMeasurementLayout.yearFieldBlank(text);
    const bool crnLine = crn.readable && !kChronologyLayout.yearFieldBlank(text);
    if (rwLine && rwBefore && rwBefore->id == rw.id &&
        *rw.year == *rwBefore->year + yearsToDecadeEnd(static_cast<int>(*rwBefore->year))) {
      if (rwPairs++ == 0) firstRw = lines.lineNumber() - 1;
    }
    if (crnLine && crnBefore && crnBefore->id == crn.id &&
        *crn.year == *crnBefore->year + yearsToDecadeEnd(static_cast<int>(*crnBefore->year))) {
      if (crnPairs++ == 0) firstCrn = lines.lineNumber() - 1;
    }
    rwBefore = rwLine ? std::optional<DataLine>(rw) : std::nullopt;
    crnBefore = crnLine ? std::optional<DataLine>(crn) : std::nullopt;
  }
  in.clear();
  in.seekg(start);
  if (kind == TucsonKind::kRingWidths && crnPairs >= 2 && rwPairs == 0) {
    return "from line " + std::to_string(firstCrn) +
           " on it holds chronologies (indices with sample depths); read it as format 2, "
           "Chronologies";
  }
  if (kind == TucsonKind::kChronologies && rwPairs >= 2 && crnPairs == 0) {
    return "from line " + std::to_string(firstRw) +
           " on it holds ring widths (a decade per line); read it as format 1, Raw ring-widths";
  }
  return std::nullopt;
}

}  // namespace

TucsonFile trrwRead(ReadReport& report, std::istream& in, const std::string& fileName,
                    TucsonKind kind) {
  if (const auto other = otherTucsonKind(in, kind)) {
    TucsonFile file;
    for (auto& t : file.title) t.assign(kLineBuffer, ' ');
    file.failed = true;
    file.problem = fileName + " does not look like " +
                   std::string(kind == TucsonKind::kRingWidths ? kRingWidthFile : kChronologyFile) +
                   ": " + *other;
    return file;
  }
  TucsonScan scan(report, in, fileName);
  switch (kind) {
    case TucsonKind::kRingWidths:
      return scan.readRingWidths();
    case TucsonKind::kChronologies:
      return scan.readChronologies();
  }
  return {};
}

TucsonFile trrwRead(Console& con, std::istream& in, const std::string& fileName, TucsonKind kind) {
  ConsoleReport report(con);
  return trrwRead(report, in, fileName, kind);
}

}  // namespace sylvanex
