// Readers of the files the program writes, cut by the fixed widths of their
// columns (not by blanks, so a field one column too narrow or too wide shows):
// the chronology table, Tucson chronology blocks, the spectra table and the
// series in the Tucson measurement layout. Used by the writer tests here and
// by the end-to-end tests of whole runs.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace sylvanex::outputs {

// stem + "_crns_col.txt": one header line, then per year the year and the
// sample size (6 columns each), one blank and eight fields of 8 columns with
// 3 decimals, in header order.
inline constexpr std::size_t kTableLineLength = 6 + 6 + 1 + 8 * 8;
inline const char* const kTableHeader =
    "  Year  SSize  StdCrn  SsfCrn  StdSig  SsfSig  StdSee  SsfSee  StdStb  SsfStb";
inline const char* const kRawTableHeader =
    "  Year  SSize  RawCrn  AdjCrn  RawSig  AdjSig  RawSee  AdjSee  RawStb  AdjStb";

enum TableColumn { kCrn, kSsfCrn, kSig, kSsfSig, kSee, kSsfSee, kStb, kSsfStb };

struct TableRow {
  int year = 0;
  int ssize = 0;
  std::array<double, 8> value{};  // NaN for a field of asterisks
  bool layoutOk = false;          // 77 columns, each value field "dddd.ddd"-shaped
};

// A fixed field holding a number with `decimals` decimals, right aligned
// after at least one blank: its point stands `decimals` + 1 columns from its
// end. A value that does not fit fills the field with asterisks.
inline bool fixedField(const std::string& field, int decimals) {
  const std::size_t point = field.size() - static_cast<std::size_t>(decimals) - 1;
  if (field.find('*') != std::string::npos)
    return field.find_first_not_of('*') == std::string::npos;
  return field[point] == '.' && field.front() == ' ';
}

// An integer right aligned in its field: blanks, an optional sign, digits
// up to the field's last column.
inline bool integerField(const std::string& field) {
  const std::size_t start = field.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  const std::size_t digits = field[start] == '-' ? start + 1 : start;
  return digits < field.size() &&
         field.find_first_not_of("0123456789", digits) == std::string::npos;
}

inline std::vector<TableRow> readTable(const std::vector<std::string>& lines) {
  std::vector<TableRow> rows;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    TableRow r;
    r.layoutOk = l.size() == kTableLineLength && l[12] == ' ';
    if (l.size() < kTableLineLength) {
      rows.push_back(r);
      continue;
    }
    r.layoutOk = r.layoutOk && integerField(l.substr(0, 6)) && integerField(l.substr(6, 6));
    r.year = std::stoi(l.substr(0, 6));
    r.ssize = std::stoi(l.substr(6, 6));
    for (std::size_t c = 0; c < 8; ++c) {
      const std::string field = l.substr(13 + 8 * c, 8);
      r.layoutOk = r.layoutOk && fixedField(field, 3);
      r.value[c] = field.find('*') == std::string::npos ? std::stod(field) : NAN;
    }
    rows.push_back(r);
  }
  return rows;
}

// One chronology in the Tucson layout "(a6,i4,10(i4,i3))" plus two blanks and
// the tag in columns 83-88, after its three title lines of 100 columns.
struct ChronologyBlock {
  std::vector<std::string> titles;
  std::string id;          // columns 1-6 of its lines
  std::string tag;         // columns 83-88 of its lines (all alike, else "?")
  std::vector<int> years;  // every year with a value (filler 9990 with depth 0 left out)
  std::vector<int> thousandths;
  std::vector<int> depths;
};

// Title lines are written 100 columns wide, chronology lines 88: a line of
// 100 columns after a chronology line starts the next block.
inline std::vector<ChronologyBlock> readChronologyBlocks(const std::vector<std::string>& lines) {
  std::vector<ChronologyBlock> blocks;
  for (const std::string& l : lines) {
    if (l.size() == 100) {
      if (blocks.empty() || !blocks.back().years.empty()) blocks.emplace_back();
      blocks.back().titles.push_back(l);
      continue;
    }
    if (blocks.empty() || l.size() != 88) return {};  // not a chronology file
    ChronologyBlock& b = blocks.back();
    const std::string id = l.substr(0, 6), tag = l.substr(82, 6);
    if (b.years.empty() && b.id.empty()) {
      b.id = id;
      b.tag = tag;
    }
    if (id != b.id) b.id = "?";
    if (tag != b.tag) b.tag = "?";
    const int year = std::stoi(l.substr(6, 4));
    const int decade = year - ((year % 10) + 10) % 10;
    for (int s = 0; s < 10; ++s) {
      const auto at = static_cast<std::size_t>(10 + 7 * s);
      const int value = std::stoi(l.substr(at, 4));
      const int depth = std::stoi(l.substr(at + 4, 3));
      if (value == 9990 && depth == 0) continue;
      b.years.push_back(decade + s);
      b.thousandths.push_back(value);
      b.depths.push_back(depth);
    }
  }
  return blocks;
}

// stem + "_spectra.txt": one header line, then per frequency the frequency
// (9 columns, 5 decimals) and the two estimates (14 and 16 columns, 5
// decimals).
inline constexpr std::size_t kSpectraLineLength = 9 + 14 + 16;

struct SpectraRow {
  double frequency = 0, power1 = 0, power2 = 0;
  bool layoutOk = false;
};

inline std::vector<SpectraRow> readSpectra(const std::vector<std::string>& lines) {
  std::vector<SpectraRow> rows;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    SpectraRow r;
    if (l.size() == kSpectraLineLength) {
      const std::string f = l.substr(0, 9), p1 = l.substr(9, 14), p2 = l.substr(23, 16);
      r.layoutOk = fixedField(f, 5) && fixedField(p1, 5) && fixedField(p2, 5);
      r.frequency = std::stod(f);
      r.power1 = std::stod(p1);
      r.power2 = std::stod(p2);
    }
    rows.push_back(r);
  }
  return rows;
}

// Series in the Tucson measurement layout "(a8,i4,10i6)", each ended by
// -9999, after `titleLines` title lines: ring-width files in thousandths and
// the per-series diagnostic files (one title line).
struct MeasuredSeries {
  std::string id;
  int first = 0;
  std::vector<int> values;  // as written (thousandths)
};

inline std::vector<MeasuredSeries> readMeasurementFile(const std::vector<std::string>& lines,
                                                       std::size_t titleLines) {
  std::vector<MeasuredSeries> series;
  bool open = false;
  for (std::size_t i = titleLines; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.size() < 18) continue;
    if (!open) {
      series.push_back({l.substr(0, 8), std::stoi(l.substr(8, 4)), {}});
      open = true;
    }
    for (std::size_t at = 12; at + 6 <= std::min<std::size_t>(l.size(), 72); at += 6) {
      const int value = std::stoi(l.substr(at, 6));
      if (value == -9999) {
        open = false;
        break;
      }
      series.back().values.push_back(value);
    }
  }
  return series;
}

// The leading years of a chronology by its sample sizes, as the level of the
// chronologies is defined over them: nlead1 years of depth 1, nlead5 of
// depth 5 or less (nlead1 when every year qualifies, or when fewer than 20
// years would follow them).
struct LeadingRuns {
  std::size_t nlead1 = 0, nlead5 = 0;
};

inline LeadingRuns leadingRuns(const std::vector<TableRow>& rows) {
  LeadingRuns r;
  while (r.nlead1 < rows.size() && rows[r.nlead1].ssize == 1) ++r.nlead1;
  if (r.nlead1 == rows.size()) r.nlead1 = 0;
  while (r.nlead5 < rows.size() && rows[r.nlead5].ssize <= 5) ++r.nlead5;
  if (r.nlead5 == rows.size() || rows.size() - r.nlead5 < 20) r.nlead5 = r.nlead1;
  return r;
}

}  // namespace sylvanex::outputs
