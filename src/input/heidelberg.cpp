/*
 * Reads a Heidelberg file line by line into ring-width series in millimetres. HeidelbergScan::read
 * switches between header lines, which fill a per-series key map, and data lines, which dataLine
 * turns into raw values with missing flags. At the "DATA:" line the header is checked, and the
 * series is either marked for reading or left out with a warning. finish turns a read section into
 * a SeriesRecord once the next "HEADER:" line or the end of the file closes it, using the years
 * and unit from its keys. readHeidelberg then passes each series id through seriesName.
 */
#include "input/heidelberg.h"

#include <cctype>
#include <cmath>
#include <map>
#include <optional>

#include "common/fieldread.h"
#include "common/limits.h"
#include "common/text.h"
#include "input/textlines.h"

namespace sylvanex {

namespace {

// Header lines can be long (a description); data lines are 60 columns.
constexpr std::size_t kHeidelbergLine = std::size_t{1} << 16;
// Warnings past this many are dropped, with one notice when the first is dropped.
constexpr int kMostWarnings = 20;
// "DATA:Tree": ten values of 6 columns a line.
constexpr int kBlockValues = 10;
constexpr int kBlockWidth = 6;

// Trims as well as lowers, so keys and section words match whatever blanks surround them.
std::string lower(std::string_view text) {
  std::string out(trim(text));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A unit as a fraction of a millimetre: "1/100 mm" is 1/100, "0.01 mm" too.
struct Unit {
  // The defaults are 1/100 mm, used when a header has no Unit key.
  double numerator = 1, denominator = 100;
};

// Blanks are removed first, so "1/100 mm" and "1 / 100mm" agree. The micrometre spellings give
// 1/1000, and "mm" alone gives 1/1.
std::optional<Unit> unitOf(std::string_view text) {
  std::string u;
  for (char c : lower(text))
    if (c != ' ') u += c;
  if (u == "\xc2\xb5m" || u == "um" || u.starts_with("micrometer") || u.starts_with("micrometre") ||
      u.starts_with("micron"))
    return Unit{1, 1000};
  if (!u.ends_with("mm")) return std::nullopt;
  const std::string amount = u.substr(0, u.size() - 2);
  if (amount.empty()) return Unit{1, 1};
  if (const auto slash = amount.find('/'); slash != std::string::npos) {
    const auto top = parseFreeInt(amount.substr(0, slash));
    const auto bottom = parseFreeInt(amount.substr(slash + 1));
    // Both parts must be positive integers, so "1/0 mm" gives no unit.
    if (!top || !bottom || *top <= 0 || *bottom <= 0) return std::nullopt;
    return Unit{static_cast<double>(*top), static_cast<double>(*bottom)};
  }
  // A decimal such as 0.01: its digits over a power of ten, so that the
  // values are divided exactly as "1/100" divides them.
  const auto point = amount.find('.');
  const std::string digits =
      point == std::string::npos ? amount : amount.substr(0, point) + amount.substr(point + 1);
  const auto whole = parseFreeInt(digits);
  // The amount must also read as a real number.
  if (!whole || *whole <= 0 || !parseFreeReal(amount)) return std::nullopt;
  // For example, "0.01" has digits "001", that is 1, and two decimals, giving 1/100; "0.5" gives
  // 5/10.
  const std::size_t decimals = point == std::string::npos ? 0 : amount.size() - point - 1;
  return Unit{static_cast<double>(*whole), std::pow(10.0, static_cast<double>(decimals))};
}

// One series: its header, then the values of its data section as read.
struct Section {
  // Line of the section's "HEADER:", quoted when the series is left out.
  long long headerLine = 0;
  std::map<std::string, std::string> keys;  // by lower-case key
  std::string layout;                       // lower case, after "DATA:"
  std::vector<double> raw;                  // values as written
  std::vector<char> missing;                // per value: it could not be read
  long long extraLine = 0;                  // a value after the series' length
};

class HeidelbergScan {
 public:
  HeidelbergScan(ReadReport& report, std::istream& in, const std::string& fileName)
      : report_(report), lines_(in), fileName_(fileName) {}

  SeriesFile read();

 private:
  // Every warning is counted, so the notice comes exactly once, at the 21st.
  void warnLine(long long line, const std::string& what) {
    if (++warnings_ > kMostWarnings) {
      if (warnings_ == kMostWarnings + 1)
        report_.warning({"WARNING: further warnings about " + fileName_ + " are not listed."});
      return;
    }
    report_.warning({"WARNING: line " + std::to_string(line) + " of " + fileName_ + ": " + what});
  }
  void leaveOut(const Section& s, const std::string& why) {
    report_.warning({"WARNING: " + fileName_ + ": the series of line " +
                     std::to_string(s.headerLine) + " (" + name(s) + ") is left out: " + why +
                     "."});
  }
  // Without a KeyCode the name uses the count of series met so far, which is the number of the
  // series being read.
  std::string name(const Section& s) const {
    const auto key = s.keys.find("keycode");
    return key != s.keys.end() && !key->second.empty() ? key->second
                                                       : "series " + std::to_string(number_);
  }
  // How many values the header asks for; nothing (and the series left out)
  // when it cannot tell them and their years.
  std::optional<long long> expected(const Section& s);
  bool dataLine(Section& s, std::string_view text);
  void finish(Section& s);

  ReadReport& report_;
  LineSource lines_;
  const std::string& fileName_;
  SeriesFile file_;
  int warnings_ = 0;
  int number_ = 0;                 // series met so far
  std::optional<long long> want_;  // values the current series asks for
  bool reading_ = false;           // a series whose values are read
};

// Example: DateBegin 1901 and DateEnd 1950 give 50, and adding Length 49 gives nothing; DateEnd
// 1950 alone needs a Length, else nothing.
std::optional<long long> HeidelbergScan::expected(const Section& s) {
  auto number = [&](const char* key) -> std::optional<long long> {
    const auto it = s.keys.find(key);
    if (it == s.keys.end() || trim(it->second).empty()) return std::nullopt;
    return parseFreeInt(trim(it->second));
  };
  const auto begin = number("datebegin"), end = number("dateend"), length = number("length");
  if ((length && *length < 1) || (!begin && !end)) return std::nullopt;
  if (begin && end) {
    const long long span = *end - *begin + 1;
    if (span < 1 || (length && *length != span)) return std::nullopt;
    return span;
  }
  return length;
}

bool HeidelbergScan::dataLine(Section& s, std::string_view text) {
  const long long line = lines_.lineNumber();
  auto take = [&](std::optional<double> value) {
    // Values up to the expected count are stored, with an unreadable one stored as 0 and flagged;
    // later values are not stored.
    if (!want_ || static_cast<long long>(s.raw.size()) < *want_) {
      checkLength(s.raw.size(), name(s), fileName_);
      s.raw.push_back(value.value_or(0.0));
      s.missing.push_back(value ? 0 : 1);
    } else if (value && *value != 0.0 && s.extraLine == 0) {
      s.extraLine = line;  // padding is 0; anything else is said
    }
  };
  if (s.layout == "tree") {
    // Anything past column 60 makes the whole file unreadable, and read stops at once.
    const std::string_view beyond = fieldAt(text, kBlockValues * kBlockWidth + 1, 1 << 20);
    if (!trim(beyond).empty()) {
      file_.problem = fileName_ + " cannot be read as a Heidelberg file: line " +
                      std::to_string(line) + " holds more than " + std::to_string(kBlockValues) +
                      " values of " + std::to_string(kBlockWidth) + " columns (\"DATA:Tree\")";
      return false;
    }
    // Only fields up to the last non-blank one are values: trailing blanks on a block's last line
    // add no years, while a blank between values is a missing year.
    int last = -1;
    for (int k = 0; k < kBlockValues; ++k)
      if (!trim(fieldAt(text, 1 + k * kBlockWidth, kBlockWidth)).empty()) last = k;
    for (int k = 0; k <= last; ++k) {
      const std::string_view field = fieldAt(text, 1 + k * kBlockWidth, kBlockWidth);
      const auto value = trim(field).empty() ? std::nullopt : readWholeIntField(field);
      if (!value)
        warnLine(line, "value " + std::to_string(k + 1) + " (\"" + std::string(trim(field)) +
                           "\") of series " + name(s) + " cannot be read; its year is missing.");
      take(value ? std::optional<double>(static_cast<double>(*value)) : std::nullopt);
    }
    return true;
  }
  // One year a line: the value first, then (Double, Quad) sample counts;
  // text after ";" is a comment. Anything else on the line makes the value
  // uncertain: its year is missing.
  const std::size_t want = s.layout == "single" ? 1 : s.layout == "double" ? 2 : 4;
  // The layout sets the items a line must hold: Single 1, Double 2, otherwise 4, which read lets
  // only Quad reach. Text from ";" on is dropped first, and a line with no items adds no year.
  const auto items = freeItems(text.substr(0, text.find(';')));
  if (items.empty()) return true;
  // The item count must match exactly and every item must read as a number, else the value is
  // missing; for Double, "0.85 3" gives 0.85.
  std::optional<double> value = items.size() == want ? parseFreeReal(items[0]) : std::nullopt;
  for (std::size_t k = 1; value && k < items.size(); ++k)
    if (!parseFreeReal(items[k])) value.reset();
  if (!value)
    warnLine(line, "\"" + std::string(trim(text)) + "\" is not a value of series " + name(s) +
                       " (\"DATA:" +
                       std::string(1, static_cast<char>(
                                          std::toupper(static_cast<unsigned char>(s.layout[0])))) +
                       s.layout.substr(1) + "\"); its year is missing.");
  take(value);
  return true;
}

void HeidelbergScan::finish(Section& s) {
  // Only sections accepted at their "DATA:" line pass this check; clearing the flag makes a second
  // call do nothing.
  if (!reading_) return;
  reading_ = false;
  const auto count = expected(s);
  if (!count) return;  // said when the data section began
  // Too few values leaves the series out, while extra values only warn.
  if (static_cast<long long>(s.raw.size()) < *count) {
    leaveOut(s, "its header gives " + std::to_string(*count) + " values, its data section holds " +
                    std::to_string(s.raw.size()));
    return;
  }
  if (s.extraLine != 0)
    warnLine(s.extraLine, "values after the " + std::to_string(*count) + " of series " + name(s) +
                              " (its length) are not read.");
  // A readable DateEnd fixes the years: DateEnd 1950 with 50 values gives a first year of 1901.
  // Otherwise DateBegin is the first year.
  const auto end = s.keys.count("dateend") ? parseFreeInt(trim(s.keys["dateend"])) : std::nullopt;
  const auto begin =
      s.keys.count("datebegin") ? parseFreeInt(trim(s.keys["datebegin"])) : std::nullopt;
  const long long first = end ? *end - *count + 1 : *begin;
  if (first < -99999999 || first > 99999999) {
    leaveOut(s, "its years cannot be used");
    return;
  }
  // The unit was checked at the "DATA:" line, so a present Unit key gives a value here.
  const Unit unit = s.keys.count("unit") ? *unitOf(s.keys["unit"]) : Unit{};
  SeriesRecord series;
  series.id = name(s);
  series.first = static_cast<int>(first);
  // Only the first count values are used; a flagged value becomes kMissing, and any other is
  // scaled by the unit, so 123 in 1/100 mm becomes 1.23.
  for (std::size_t t = 0; t < static_cast<std::size_t>(*count); ++t)
    series.values.push_back(s.missing[t] != 0
                                ? kMissing
                                : static_cast<float>(s.raw[t] * unit.numerator / unit.denominator));
  checkSeriesCount(file_.series, fileName_);
  file_.series.push_back(std::move(series));
}

SeriesFile HeidelbergScan::read() {
  std::string text;
  Section section;
  bool inHeader = false, anyHeader = false;
  NameCutter cut(report_, fileName_);
  while (lines_.next(text, kHeidelbergLine)) {
    const std::string word = lower(text);
    // A new header closes the previous series: one still in its header is left out, and finish
    // runs before the section is replaced because it reads that section.
    if (word == "header:") {
      if (inHeader) leaveOut(section, "it has no \"DATA:\" section");
      finish(section);
      section = Section{};
      section.headerLine = lines_.lineNumber();
      ++number_;
      inHeader = anyHeader = true;
      continue;
    }
    if (inHeader && word.starts_with("data:")) {
      inHeader = false;
      // The word is already lower case; lower here trims what follows "DATA:".
      section.layout = lower(std::string_view(word).substr(5));
      // Without a DataFormat key the series is taken as ring widths.
      const std::string format =
          lower(section.keys.count("dataformat") ? section.keys["dataformat"] : "tree");
      const auto& keys = section.keys;
      want_ = expected(section);
      if (format == "halfchrono" || format == "chrono" || section.layout == "halfchrono" ||
          section.layout == "chrono") {
        leaveOut(section, "it is a chronology (" +
                              (keys.count("dataformat") ? "DataFormat=" + keys.at("dataformat")
                                                        : std::string(trim(text))) +
                              "); chronologies of the Heidelberg format are not read");
      } else if (format != "tree") {
        // The key is present here, since without it the format would be "tree".
        leaveOut(section, "its DataFormat " + keys.at("dataformat") + " is not one of ring widths");
      } else if (section.layout != "tree" && section.layout != "single" &&
                 section.layout != "double" && section.layout != "quad") {
        leaveOut(section, "its data layout \"" + std::string(trim(text)) +
                              "\" is not Tree, Single, Double or Quad");
      } else if (keys.count("dated") && lower(keys.at("dated")).starts_with("undated")) {
        leaveOut(section, "it is not dated (Dated=" + keys.at("dated") + ")");
      } else if (keys.count("unit") && !unitOf(keys.at("unit"))) {
        leaveOut(section, "its unit \"" + keys.at("unit") + "\" is not a fraction of a millimetre");
      } else if (!want_) {
        const bool both = keys.count("datebegin") && keys.count("dateend");
        const bool one = keys.count("datebegin") || keys.count("dateend");
        leaveOut(section, both ? "its DateBegin, DateEnd and Length do not agree"
                          : one && keys.count("length")
                              ? "its years or its Length cannot be read"
                              : "its header gives no years (DateEnd or DateBegin, with Length)");
      } else {
        if (*want_ > kMaxYears)
          limitExceeded(fileName_, "series " + name(section) + " has more than " +
                                       std::to_string(kMaxYears) + " values");
        // The KeyCode is replaced by its cut name, so later messages and the series id use that
        // form.
        section.keys["keycode"] = std::string(trimRight(cut(name(section))));
        reading_ = true;
      }
      continue;
    }
    if (inHeader) {
      // Header lines without "=" are ignored; keys are lowered so lookups do not depend on case.
      const auto equals = text.find('=');
      if (equals != std::string::npos)
        section.keys[lower(text.substr(0, equals))] = std::string(trim(text.substr(equals + 1)));
      continue;
    }
    // Lines after a left-out section's "DATA:" are skipped until the next "HEADER:", as are blank
    // lines.
    if (!reading_ || trim(text).empty()) continue;
    // When a data line makes the file unreadable, the series finished so far are returned and the
    // current section is not finished.
    if (!dataLine(section, text)) return std::move(file_);
  }
  if (inHeader) leaveOut(section, "it has no \"DATA:\" section");
  finish(section);
  // An empty result says whether the file had any header at all.
  if (file_.series.empty())
    file_.problem = anyHeader ? fileName_ + " holds no ring-width series that can be read"
                              : fileName_ +
                                    " does not look like a Heidelberg file: it has no "
                                    "\"HEADER:\" line";
  return std::move(file_);
}

}  // namespace

SeriesFile readHeidelberg(ReadReport& report, std::istream& in, const std::string& fileName) {
  HeidelbergScan scan(report, in, fileName);
  SeriesFile file = scan.read();
  for (SeriesRecord& s : file.series) s.id = seriesName(s.id);
  return file;
}

}  // namespace sylvanex
