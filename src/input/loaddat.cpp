#include "input/loaddat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "common/fatal.h"
#include "common/fieldread.h"
#include "common/fixedfmt.h"
#include "common/limits.h"
#include "common/text.h"
#include "input/commas.h"
#include "input/compact.h"
#include "input/dathlp.h"
#include "input/heidelberg.h"
#include "input/readreport.h"
#include "input/seriesfile.h"
#include "input/textlines.h"
#include "input/tridas.h"
#include "input/tucson.h"

namespace sylvanex {

namespace {

// Lines of the column formats can be long (a year and thousands of columns);
// they are read whole up to this width.
constexpr std::size_t kColumnLine = std::size_t{1} << 20;

void showMenu(Console& con) {
  const std::string indent(18, ' ');  // the menu stands from column 19
  con.put();
  for (const char* text : {"__ Input Data Format Menu __", "_____________________________", "",
                           "Raw ring-widths (Decade) <[1]>", "Chronologies (Index)      [2]",
                           "Single Column             [3]", "Multiple Columns          [4]",
                           "Heidelberg (.fh)          [5]", "Compact (DPL)             [6]",
                           "TRiDaS (XML)              [7]", "Enter zer0 for HELP       [0]", "",
                           "Hit <RET> for optn 1 LTRR RWL", "_____________________________"}) {
    con.put(*text ? indent + text : std::string());
  }
}

void invalidChoice(Console& con) {
  con.say("WARNING: You must enter a value between 0 and 7");
  con.pause("             Hit RETURN to Continue");
}

// Number of header lines to skip before the column formats. A blank answer
// means none; an answer that is not a number of 0 or more is asked again.
long long askHeaderLines(Console& con) {
  for (;;) {
    con.say("Enter number of file header lines to skip");
    con.say("before reading data or columns. If none then");
    const std::string answer = con.ask("enter a zer[0] for none");
    if (trim(answer).empty()) return 0;
    auto h = answerToInt(answer);
    if (h && *h >= 0) return *h;
    con.say("Not accepted: \"" + std::string(trim(answer)) + "\" is not a number of lines.");
    con.say("Enter a whole number, 0 or more (<RET> for 0).");
  }
}

std::string padded8(std::string_view text) {
  return fmtText(text.substr(0, 8), 8);
}

// Formats 1 and 2: Tucson ring widths or chronologies.
void readTucson(ReadReport& report, std::istream& in, const std::string& fileName, TucsonKind kind,
                LoadResult& result) {
  TucsonFile file = trrwRead(report, in, fileName, kind);
  result.hasTitle = true;
  result.title = file.title;
  if (kind == TucsonKind::kRingWidths) {
    static constexpr std::array<const char*, 3> kMissingTitle = {
        "1st itrdb line missing", "2nd itrdb line missing", "3rd itrdb line missing"};
    for (std::size_t k = 0; k < 3; ++k) {
      std::string& line = result.title[k];
      if (!trim(std::string_view(line).substr(0, 6)).empty()) continue;
      line.replace(0, 22, kMissingTitle[k]);
      line.replace(58, 22, kMissingTitle[k]);
    }
  }
  for (TucsonSeries& s : file.series) {
    checkSeriesCount(result.series, fileName);
    result.series.push_back({std::move(s.id), s.first, std::move(s.values)});
  }
  if (file.failed) {
    if (kind == TucsonKind::kRingWidths && file.notData) {
      report.say("WARNING: Fatal error reading data from input file.");
      report.say("         Suggest checking file format and/or file type");
      report.say("         Unix/Dos/Mac?");
    }
    report.say("WARNING: " + file.problem + ".");
    report.pause(" Hit Return to Continue");
    result.readerr = 1;
    result.why = file.problem;
  }
}

// Next line that holds an item (free-form reading passes over blank lines).
bool nextItemLine(LineSource& lines, std::string& line) {
  while (lines.next(line, kColumnLine))
    if (line.find_first_not_of(" \t,") != std::string::npos) return true;
  return false;
}

// A failed read of a column format: the lines that say why, then the pause.
struct ColumnError {
  std::vector<std::string> lines;  // as the console shows them (say)
  std::string pause;               // a pause of its own before the closing message, if any
  std::string why;                 // for the skip message and the log
};

std::optional<double> cellValue(std::string_view cell);

std::string numberText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// A whole number written without a decimal point or an exponent.
bool integerText(std::string_view item) {
  return parseFreeInt(item).has_value() && !item.empty();
}

// Format 3: per series an identifier line, a first-year line and one value per
// line, up to the first line that is not a number (the next identifier).
// Identifiers may be numbers themselves (641114): after values written with
// a decimal point, two whole numbers in a row are the next series'
// identifier and first year. After whole-number values the two cannot be
// told apart from values, unless the first is far beyond every value before
// it: then the file is refused at that line.
std::optional<ColumnError> rd1col(ReadReport& report, LineSource& lines,
                                  const std::string& fileName, std::vector<SeriesRecord>& out) {
  NameCutter cut(report, fileName);
  std::string line;
  std::optional<std::string> nextId, nextYear;  // a pair met among the values
  // Values written with a comma are read as decimal commas until the whole
  // file is seen; those that may be thousands separators are noted.
  CommaRule commas;
  struct Grouped {
    std::size_t series, index;
    std::string cell;
  };
  std::vector<Grouped> grouped;
  for (;;) {
    if (nextId) {
      line = *nextId;
      nextId.reset();
    } else if (!nextItemLine(lines, line)) {
      break;
    }
    const std::size_t number = out.size() + 1;
    auto idError = [&](const char* what, std::string_view id) {
      return ColumnError{{what, std::string(8, ' ') + "Series: " + padded8(id) +
                                    " Number: " + fmtI(static_cast<long long>(number), 5)},
                         " Hit return to continue ",
                         "the data file " + fileName + " could not be read completely"};
    };
    if (holdsControlCharacters(line)) return idError("Rd1col: Error reading series ID", "");
    checkSeriesCount(out, fileName);
    SeriesRecord series;
    series.id = cut(freeItems(line).front());
    std::optional<long long> year;
    if (nextYear) {
      year = firstFreeInt(*nextYear);
      nextYear.reset();
    } else if (nextItemLine(lines, line)) {
      year = firstFreeInt(line);
    }
    if (!year || *year < -99999999 || *year > 99999999)
      return idError("Rd1col: Error reading series IYR value", series.id);
    series.first = static_cast<int>(*year);
    bool pointed = true;  // every value so far written with a decimal point
    double largest = 0.0;
    while (nextItemLine(lines, line)) {
      const std::string word(firstWord(line));
      auto value = cellValue(word);
      if (!value) {
        lines.stepBack();  // the next series' identifier line
        break;
      }
      if (!series.values.empty() && integerText(word)) {
        const long long lineNumber = lines.lineNumber();
        std::string after;
        if (nextItemLine(lines, after)) {
          lines.stepBack();
          if (integerText(firstWord(after))) {
            if (pointed) {
              nextId = line;
              nextYear = after;
              lines.next(after, kColumnLine);  // taken as the year
              break;
            }
            if (std::fabs(*value) > 100.0 * std::max(largest, 1.0)) {
              const std::string where = "line " + std::to_string(lineNumber) + " of " + fileName;
              return ColumnError{
                  {"Rd1col: " + where + " holds " + word + " after values of at most " +
                       numberText(largest) + " in series " + std::string(trimRight(series.id)) +
                       ",",
                   "        followed by " + std::string(firstWord(after)) +
                       ": the identifier and first year of a new series, or two values?",
                   "        Write the values with a decimal point, or give the identifier a "
                   "letter."},
                  " Hit return to continue ",
                  where + " holds " + word +
                      ", which may be a numeric identifier or a value of series " +
                      std::string(trimRight(series.id))};
            }
          }
        }
      }
      pointed = pointed && !integerText(word);
      largest = std::max(largest, std::fabs(*value));
      checkLength(series.values.size(), series.id, fileName);
      commas.observe(word, lines.lineNumber(), 1);
      if (word.find(',') != std::string::npos)
        grouped.push_back({out.size(), series.values.size(), word});
      series.values.push_back(static_cast<float>(*value));
    }
    // A series without values cannot be used: it is named and left out.
    if (series.values.empty()) {
      report.warning({"WARNING: series " + std::string(trimRight(series.id)) +
                      " has no values and is left out."});
      continue;
    }
    out.push_back(std::move(series));
  }
  const CommaRule::Decision reading = commas.decide(fileName);
  if (!reading.refusal.empty())
    return ColumnError{reading.refusal, " Hit return to continue ",
                       "the data file " + fileName + " could not be read completely"};
  if (reading.reading == CommaRule::Reading::kThousands) {
    report.warning(reading.warning);
    for (const Grouped& g : grouped)
      if (auto value = CommaRule::value(g.cell, reading.reading))
        out[g.series].values[g.index] = static_cast<float>(*value);
  }
  return std::nullopt;
}

// Cells of a line of the multiple-column format. The separator is the one
// the header line uses: semicolons, tabs or commas (as spreadsheets write
// them; an empty cell between two separators is a cell without a value, and
// double quotes around a cell are dropped), otherwise runs of blanks.
enum class Separator { kBlanks, kSemicolon, kTab, kComma };

Separator separatorOf(std::string_view header) {
  if (header.find(';') != std::string_view::npos) return Separator::kSemicolon;
  if (header.find('\t') != std::string_view::npos) return Separator::kTab;
  if (header.find(',') != std::string_view::npos) return Separator::kComma;
  return Separator::kBlanks;
}

// A cell of a blank-separated line and the character positions it takes.
struct PlacedCell {
  std::size_t from = 0, to = 0;  // [from, to)
  std::string text;
};

std::vector<PlacedCell> blankCells(std::string_view line) {
  std::vector<PlacedCell> cells;
  std::size_t at = 0;
  while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    cells.push_back({at, end, std::string(line.substr(at, end - at))});
    at = end;
  }
  return cells;
}

std::vector<std::string> splitCells(std::string_view line, Separator separator) {
  if (separator == Separator::kBlanks) {
    std::vector<std::string> cells;
    for (PlacedCell& cell : blankCells(line)) cells.push_back(std::move(cell.text));
    return cells;
  }
  const char sep = separator == Separator::kSemicolon ? ';'
                   : separator == Separator::kTab     ? '\t'
                                                      : ',';
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == sep && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  for (std::string& cell : cells) cell = std::string(trim(cell));
  // A line that ends in separators has no further cells.
  while (cells.size() > 1 && cells.back().empty()) cells.pop_back();
  if (cells.size() == 1 && cells[0].empty()) cells.clear();
  return cells;
}

// A value of a column format. A decimal comma, as European spreadsheets
// write it ("1,25"), is read as the decimal number it stands for.
std::optional<double> cellValue(std::string_view cell) {
  const std::size_t comma = cell.find(',');
  if (comma != std::string_view::npos && cell.find(',', comma + 1) == std::string_view::npos &&
      cell.find('.') == std::string_view::npos && comma + 1 < cell.size()) {
    std::string text(cell);
    text[comma] = '.';
    return parseFreeReal(text);
  }
  return parseFreeReal(cell);
}

// Whether the row read as the names of the columns is a row of data: its
// first cell a year (a whole number), or numbers among cells without a value
// (empty, NA, the sentinel) and no text, as the first rows of a file are,
// where only the oldest trees reach back.
template <typename IsEmpty>
bool namesRowLooksLikeData(const std::vector<std::string>& names, const IsEmpty& isEmpty) {
  if (names.size() < 2) return false;
  const std::optional<long long> first = parseFreeInt(names[0]);
  if (!names[0].empty() && first && std::llabs(*first) <= 99999) return true;
  int numbers = 0, empty = 0;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string& cell = names[k];
    if (!cell.empty() && cellValue(cell)) {
      ++numbers;
    } else if (isEmpty(cell) || toUpper(cell) == "NA" || toUpper(cell) == "NAN") {
      ++empty;
    } else {
      return false;  // a name
    }
  }
  return numbers > 0 && (empty > 0 || numbers == static_cast<int>(names.size()));
}

// One row of a multiple-column file: its line number and its cells, one per
// column (an empty text where a cell holds nothing).
struct ColumnRow {
  long long line = 0;
  std::vector<std::string> cells;
};

// Blank-separated rows with fewer cells than columns (an aligned
// spreadsheet export, empty where a tree has no ring) are read by where their
// cells stand: under the columns of the full rows. A cell that stands under
// no column, or under two, refuses the file at its row; so does a short row
// of a file without full rows. Values are never placed by their order alone.
std::optional<ColumnError> alignShortRows(const std::vector<std::vector<PlacedCell>>& placed,
                                          std::vector<ColumnRow>& rows, int columns,
                                          const std::string& fileName) {
  const auto c = static_cast<std::size_t>(columns);
  std::vector<std::size_t> from(c, std::string::npos), to(c, 0);
  bool anyFull = false;
  for (const auto& cells : placed) {
    if (cells.size() != c) continue;
    anyFull = true;
    for (std::size_t j = 0; j < c; ++j) {
      from[j] = std::min(from[j], cells[j].from);
      to[j] = std::max(to[j], cells[j].to);
    }
  }
  for (std::size_t j = 0; anyFull && j + 1 < c; ++j)
    if (to[j] > from[j + 1]) anyFull = false;  // the full rows are not aligned
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& cells = placed[r];
    if (cells.size() >= c) continue;
    auto refuse = [&](const std::string& why) {
      const std::string where = "line " + std::to_string(rows[r].line) + " of " + fileName;
      return ColumnError{{"Error reading the columns: a row of " + std::to_string(cells.size()) +
                              " cells in a file of " + std::to_string(columns) + " columns,",
                          "         " + where + ": " + why},
                         {},
                         where + " has " + std::to_string(cells.size()) + " cells for " +
                             std::to_string(columns) + " columns"};
    };
    if (!anyFull)
      return refuse(
          "the cells of the file do not stand in columns, so the empty cells of "
          "this row cannot be placed");
    std::vector<std::string> byColumn(c);
    std::size_t nextColumn = 0;
    for (const PlacedCell& cell : cells) {
      std::size_t column = c;
      for (std::size_t j = nextColumn; j < c; ++j) {
        if (cell.from < to[j] && cell.to > from[j]) {
          if (column != c) return refuse("\"" + cell.text + "\" stands under two columns");
          column = j;
        }
      }
      if (column == c) return refuse("\"" + cell.text + "\" stands under no column");
      byColumn[column] = cell.text;
      nextColumn = column + 1;
    }
    rows[r].cells = std::move(byColumn);
  }
  return std::nullopt;
}

// Format 4: a year column and one column per series, one row per year; cells
// without a value hold the sentinel (or nothing). Every value stands at the
// year of its row: a cell without a value inside a series is a missing value
// at its own year, before the first or after the last value it only bounds
// the series.
std::optional<ColumnError> rdmcol(ReadReport& report, LineSource& lines,
                                  const std::string& fileName, int columns, std::string sentinel,
                                  long long headerLines, std::vector<SeriesRecord>& out) {
  const int nseries = columns - 1;
  if (nseries > kMaxSeries)
    limitExceeded(fileName, "more than " + std::to_string(kMaxSeries) + " series (" +
                                std::to_string(nseries) + " columns of series)");
  sentinel = padded8(sentinel);
  // "*" stands for a cell of asterisks of any length, as the prompt says.
  const bool asterisks = trimRight(sentinel) == "*";
  auto isEmpty = [&](std::string_view cell) {
    if (cell.empty() || padded8(cell.substr(0, 8)) == sentinel) return true;
    return asterisks && cell.find_first_not_of('*') == std::string_view::npos;
  };
  auto where = [&](long long line) {
    return "         line " + std::to_string(line) + " of " + fileName;
  };
  auto failed = [&](std::vector<std::string> text) {
    return ColumnError{
        std::move(text), {}, "the data file " + fileName + " could not be read completely"};
  };

  NameCutter cut(report, fileName);
  std::vector<SeriesRecord> table(static_cast<std::size_t>(nseries));
  std::vector<char> started(static_cast<std::size_t>(nseries), 0);
  std::string line;
  Separator separator = Separator::kBlanks;
  if (nextItemLine(lines, line)) {
    // The first item names the year column; names missing from the header
    // line are made from the column number.
    separator = separatorOf(line);
    const auto names = splitCells(line, separator);
    for (int j = 0; j < nseries; ++j) {
      const std::size_t item = static_cast<std::size_t>(j) + 1;
      table[static_cast<std::size_t>(j)].id =
          cut(item < names.size() && !names[item].empty() ? names[item]
                                                          : "Col_" + std::to_string(j + 2));
    }
    // A row of data read as the names (a header line too many skipped, or
    // a file without names): its year is lost and its values became names.
    if (namesRowLooksLikeData(names, isEmpty)) {
      std::string shown;
      for (std::size_t k = 0; k < std::min<std::size_t>(names.size(), 4); ++k)
        shown += (k == 0 ? "" : " ") + (names[k].empty() ? std::string("\"\"") : names[k]);
      if (names.size() > 4) shown += " ...";
      report.warning(
          {"WARNING: line " + std::to_string(lines.lineNumber()) + " of " + fileName +
               ", read as the names of the columns, looks like a row of data (" + shown + ");",
           headerLines > 0
               ? "         the number of header lines to skip is likely one too many: skip one "
                 "line fewer, or this row's year and values are lost."
               : "         the file seems to have no row of names: add one (the year column's "
                 "name, then the series' names), or this row's year and values are lost."});
    }
  }
  std::vector<ColumnRow> rows;
  std::vector<std::vector<PlacedCell>> placed;
  bool anyShort = false;
  while (nextItemLine(lines, line)) {
    if (static_cast<long long>(rows.size()) >= kMaxYears)
      limitExceeded(fileName, "more than " + std::to_string(kMaxYears) + " rows (years)");
    if (lines.wordsBeyond() > 0) {
      // Cells beyond the line buffer are never dropped unread.
      return failed({"Error reading the columns: a row longer than " + std::to_string(kColumnLine) +
                         " characters,",
                     where(lines.lineNumber())});
    }
    ColumnRow row{lines.lineNumber(), {}};
    if (separator == Separator::kBlanks) {
      placed.push_back(blankCells(line));
      for (const PlacedCell& cell : placed.back()) row.cells.push_back(cell.text);
    } else {
      row.cells = splitCells(line, separator);
    }
    if (row.cells.size() > static_cast<std::size_t>(columns)) {
      return failed({"Error reading the columns: a row of " + std::to_string(row.cells.size()) +
                         " cells in a file of " + std::to_string(columns) + " columns,",
                     where(row.line)});
    }
    anyShort = anyShort || row.cells.size() < static_cast<std::size_t>(columns);
    rows.push_back(std::move(row));
  }
  if (separator == Separator::kBlanks && anyShort) {
    if (auto error = alignShortRows(placed, rows, columns, fileName)) return error;
  }

  // One reading of the values written with a comma, for the whole file.
  CommaRule commas;
  for (const ColumnRow& row : rows) {
    for (std::size_t item = 1; item < row.cells.size(); ++item)
      if (!isEmpty(row.cells[item]))
        commas.observe(row.cells[item], row.line, static_cast<int>(item) + 1);
  }
  const CommaRule::Decision reading = commas.decide(fileName);
  if (!reading.refusal.empty()) return failed(reading.refusal);
  if (!reading.warning.empty()) report.warning(reading.warning);

  std::optional<long long> previousYear;
  for (const ColumnRow& row : rows) {
    const auto& cells = row.cells;
    const bool emptyYear = cells.empty() || cells[0].empty();
    auto year = emptyYear ? std::nullopt : parseFreeInt(cells[0].substr(0, 8));
    if (!year || *year < -99999999 || *year > 99999999 ||
        (previousYear && *year <= *previousYear)) {
      return failed(
          {"", "Error reading time steps",
           where(row.line) + (emptyYear              ? ": the year is empty"
                              : year && previousYear ? ": year " + std::to_string(*year) +
                                                           " after " + std::to_string(*previousYear)
                                                     : std::string())});
    }
    previousYear = year;
    for (int j = 0; j < nseries; ++j) {
      const std::size_t item = static_cast<std::size_t>(j) + 1;
      // Cells missing at the end of a row hold no value.
      if (item >= cells.size() || isEmpty(cells[item])) continue;
      auto value = CommaRule::value(cells[item], reading.reading);
      if (!value) {
        return failed({"Error reading y values check sentinel if ******* enter *",
                       where(row.line) + ", column " + std::to_string(j + 2) + ": " +
                           cells[item].substr(0, 20)});
      }
      SeriesRecord& series = table[static_cast<std::size_t>(j)];
      if (started[static_cast<std::size_t>(j)] == 0) {
        started[static_cast<std::size_t>(j)] = 1;
        series.first = static_cast<int>(*year);
      }
      // Years without a value inside the series are missing values.
      while (series.first + static_cast<long long>(series.values.size()) < *year) {
        checkLength(series.values.size(), series.id, fileName);
        series.values.push_back(kMissing);
      }
      checkLength(series.values.size(), series.id, fileName);
      series.values.push_back(static_cast<float>(*value));
    }
  }
  for (SeriesRecord& series : table) {
    if (series.values.empty()) {
      report.warning({"WARNING: series " + std::string(trimRight(series.id)) +
                      " has no values and is left out."});
      continue;
    }
    out.push_back(std::move(series));
  }
  return std::nullopt;
}

// Series of one file that share an identifier are kept apart; the user is
// told which, as a later step may take them for one tree.
std::vector<std::string> duplicateNames(const std::vector<SeriesRecord>& series) {
  std::map<std::string, std::vector<std::size_t>> byName;
  for (std::size_t i = 0; i < series.size(); ++i) byName[series[i].id].push_back(i + 1);
  std::vector<std::string> notes;
  for (const auto& [name, numbers] : byName) {
    if (numbers.size() < 2) continue;
    std::string which;
    for (std::size_t k = 0; k < numbers.size(); ++k)
      which += (k == 0                    ? ""
                : k + 1 == numbers.size() ? " and "
                                          : ", ") +
               std::to_string(numbers[k]);
    notes.push_back("series " + which +
                    (numbers.size() == 2 ? " are both named " : " are all named ") +
                    std::string(trimRight(name)) + "; they are kept apart.");
  }
  return notes;
}

// The number of columns of a multiple-column file, asked until it is 2 or
// more. More series columns than the limit stop the run at once.
int askColumns(Console& con, const std::string& fileName) {
  for (;;) {
    con.put();
    con.say("Enter the total number of columns in your file");
    con.write(" [Program assumes Col_1 contains the X values] : ");
    auto c = readIntField(fieldAt(con.readLine("the total number of columns"), 1, 4));
    if (c && *c >= 2) {
      if (*c - 1 > kMaxSeries)
        limitExceeded(fileName, "more than " + std::to_string(kMaxSeries) + " series (" +
                                    std::to_string(*c - 1) + " columns of series)");
      return static_cast<int>(*c);
    }
  }
}

std::string askSentinel(Console& con) {
  std::string sentinel;
  while (sentinel.empty()) {
    con.put();
    con.say("Enter the sentinal value or character used to ");
    con.write(" pad the records [can not be spaces, if ******* enter *] : ");
    sentinel = std::string(trim(con.readLine("the sentinel value")));
  }
  return sentinel;
}

}  // namespace

int formatOfContent(std::istream& in) {
  const auto start = in.tellg();
  if (start == std::istream::pos_type(-1)) return 0;
  constexpr int kLinesLooked = 64;
  constexpr std::size_t kWidth = 4096;
  LineSource lines(in);
  std::string line;
  int format = 0, looked = 0;
  bool first = true, xml = false;
  while (format == 0 && looked < kLinesLooked && lines.next(line, kWidth)) {
    const std::string_view text = trim(line);
    if (text.empty()) continue;
    ++looked;
    const std::string upper = toUpper(text);
    if (first) {
      xml = text.starts_with("<");
      if (compactHeader(text)) format = kFormatCompact;
    }
    first = false;
    if (xml &&
        (upper.find("<TRIDAS") != std::string::npos || upper.find(":TRIDAS") != std::string::npos))
      format = kFormatTridas;
    if (!xml && upper == "HEADER:") format = kFormatHeidelberg;
  }
  in.clear();
  in.seekg(start);
  return format;
}

std::string formatName(int format) {
  switch (format) {
    case 1:
      return "Tucson ring widths";
    case 2:
      return "Tucson chronologies";
    case 3:
      return "single column";
    case 4:
      return "multiple columns";
    case kFormatHeidelberg:
      return "Heidelberg";
    case kFormatCompact:
      return "compact (DPL)";
    case kFormatTridas:
      return "TRiDaS";
    default:
      return "unknown";
  }
}

LoadResult readDataFile(std::istream& in, const std::string& fileName, const ReadAnswers& answers,
                        ReadReport& report) {
  LoadResult result;
  // A file of the formats that say what they are is never read as another.
  if (const int byContent = formatOfContent(in); byContent != 0 && byContent != answers.format) {
    const std::string clue = byContent == kFormatHeidelberg ? "its \"HEADER:\" lines"
                             : byContent == kFormatCompact  ? "its first line, ended by \"~\""
                                                            : "its <tridas> element";
    result.why = fileName + " is a " + formatName(byContent) + " file (" + clue + "), not one of " +
                 formatName(answers.format) + ": choose " + std::to_string(byContent) + ", " +
                 formatName(byContent) + ", at the input format menu";
    report.put();
    report.say("WARNING: " + result.why + ".");
    report.pause("             Hit RETURN to Continue");
    result.readerr = 1;
    return result;
  }
  if (answers.format >= kFormatHeidelberg) {
    SeriesFile file = answers.format == kFormatHeidelberg ? readHeidelberg(report, in, fileName)
                      : answers.format == kFormatCompact  ? readCompact(report, in, fileName)
                                                          : readTridas(report, in, fileName);
    result.series = std::move(file.series);
    if (!file.problem.empty()) {
      report.put();
      report.say("WARNING: " + file.problem + ".");
      report.pause("             Hit RETURN to Continue");
      result.why = file.problem;
      result.readerr = 1;
      return result;
    }
  } else if (answers.format <= 2) {
    readTucson(report, in, fileName,
               answers.format == 2 ? TucsonKind::kChronologies : TucsonKind::kRingWidths, result);
  } else {
    LineSource lines(in);
    std::string skipped;
    for (long long h = answers.headerLines; h > 0 && lines.next(skipped, kColumnLine); --h) {
    }
    const auto error = answers.format == 3
                           ? rd1col(report, lines, fileName, result.series)
                           : rdmcol(report, lines, fileName, answers.columns, answers.sentinel,
                                    answers.headerLines, result.series);
    if (error) {
      for (const std::string& line : error->lines) {
        if (line.empty())
          report.put();
        else if (line.front() == ' ')
          report.put(line);
        else
          report.say(line);
      }
      if (!error->pause.empty()) report.pause(error->pause);
      result.why = error->why;
      report.say("Input data not read in successfully");
      report.pause("             Hit RETURN to Continue");
      result.readerr = 1;
      return result;
    }
  }
  if (result.readerr != 0) return result;
  if (result.series.empty()) {
    // An empty file, or one in another format, is a failed read, not a success.
    report.put();
    report.say("WARNING: No series could be read from data file " + fileName);
    result.why = "no series could be read from " + fileName;
    report.pause("             Hit RETURN to Continue");
    result.readerr = 1;
    return result;
  }
  for (const std::string& note : duplicateNames(result.series))
    report.warning({"WARNING: " + fileName + ": " + note});
  report.put();
  report.say("Input data read successfully");
  return result;
}

LoadResult loaddat(Console& con, std::istream& in, const std::string& fileName,
                   ReadReport& report) {
  int choice = 0;
  for (;;) {
    showMenu(con);
    const char c = Console::first(con.ask("Enter a value [0-7], <RET> for [1], or [Q]uit"));
    if (c == 'Q' || c == 'q')
      throw FatalStop({" Input format menu: the run is stopped (Q)."}, ExitStatus::kUserStop);
    if (c == ' ') {
      choice = 1;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      choice = c - '0';
    } else {
      // An answer that is neither a digit nor Q is treated as an
      // out-of-range choice: the warning, then the menu again.
      invalidChoice(con);
      continue;
    }
    if (choice == 0) {
      dathlp(con, in);
      in.clear();
      in.seekg(0);
      continue;
    }
    // Choices 8 and 9 go straight back to the menu; asking for header lines
    // first would skip lines of the file that the next choice then misses.
    if (choice > kFormatTridas) {
      invalidChoice(con);
      continue;
    }
    break;
  }
  ReadAnswers answers;
  answers.format = choice;
  // A file whose content shows another format is refused by the read: its
  // questions would be asked for nothing.
  const int byContent = formatOfContent(in);
  if (byContent != 0 && byContent != choice) return readDataFile(in, fileName, answers, report);
  if (choice == 3 || choice == 4) answers.headerLines = askHeaderLines(con);
  if (choice == 4) {
    answers.columns = askColumns(con, fileName);
    answers.sentinel = askSentinel(con);
  }
  return readDataFile(in, fileName, answers, report);
}

LoadResult loaddat(Console& con, std::istream& in, const std::string& fileName) {
  ConsoleReport report(con);
  return loaddat(con, in, fileName, report);
}

}  // namespace sylvanex
