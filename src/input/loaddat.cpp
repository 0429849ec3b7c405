#include "input/loaddat.h"

#include <cctype>
#include <map>
#include <optional>
#include <string_view>

#include "common/fatal.h"
#include "common/fieldread.h"
#include "common/fixedfmt.h"
#include "common/limits.h"
#include "common/text.h"
#include "input/dathlp.h"
#include "input/textlines.h"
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
                           "Enter zer0 for HELP       [0]", "", "Hit <RET> for optn 1 LTRR RWL",
                           "_____________________________"}) {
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
  }
}

void checkSeriesCount(const std::vector<SeriesRecord>& series, const std::string& fileName) {
  if (static_cast<int>(series.size()) >= kMaxSeries)
    limitExceeded(fileName, "more than " + std::to_string(kMaxSeries) + " series");
}

void checkLength(std::size_t count, std::string_view id, const std::string& fileName) {
  if (count >= static_cast<std::size_t>(kMaxYears))
    limitExceeded(fileName, "series " + std::string(trimRight(id)) + " has more than " +
                                std::to_string(kMaxYears) + " values");
}

std::string padded8(std::string_view text) {
  return fmtText(text.substr(0, 8), 8);
}

// Formats 1 and 2: Tucson ring widths or chronologies.
void readTucson(Console& con, std::istream& in, const std::string& fileName, TucsonKind kind,
                LoadResult& result) {
  TucsonFile file = trrwRead(con, in, fileName, kind);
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
      con.say("WARNING: Fatal error reading data from input file.");
      con.say("         Suggest checking file format and/or file type");
      con.say("         Unix/Dos/Mac?");
    }
    con.say("WARNING: " + file.problem + ".");
    con.pause(" Hit Return to Continue");
    result.readerr = 1;
    result.why = file.problem;
  }
}

// Identifier lines of damaged (binary) files hold control characters.
bool holdsControlCharacters(std::string_view line) {
  for (char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 32 && c != '\t') || u == 127) return true;
  }
  return false;
}

// Next line that holds an item (free-form reading passes over blank lines).
bool nextItemLine(LineSource& lines, std::string& line) {
  while (lines.next(line, kColumnLine))
    if (line.find_first_not_of(" \t,\r") != std::string::npos) return true;
  return false;
}

void rd1colError(Console& con, const char* what, std::string_view id, std::size_t number) {
  con.say(what);
  con.put(std::string(8, ' ') + "Series: " + padded8(id) +
          " Number: " + fmtI(static_cast<long long>(number), 5));
  con.pause(" Hit return to continue ");
}

std::optional<double> cellValue(std::string_view cell);

// Format 3: per series an identifier line, a first-year line and one value per
// line, up to the first line that is not a number (the next identifier).
bool rd1col(Console& con, LineSource& lines, const std::string& fileName,
            std::vector<SeriesRecord>& out) {
  std::string line;
  for (;;) {
    if (!nextItemLine(lines, line)) return true;
    const std::size_t number = out.size() + 1;
    if (holdsControlCharacters(line)) {
      rd1colError(con, "Rd1col: Error reading series ID", "", number);
      return false;
    }
    checkSeriesCount(out, fileName);
    SeriesRecord series;
    series.id = padded8(freeItems(line).front());
    std::optional<long long> year;
    if (nextItemLine(lines, line)) year = firstFreeInt(line);
    if (!year || *year < -99999999 || *year > 99999999) {
      rd1colError(con, "Rd1col: Error reading series IYR value", series.id, number);
      return false;
    }
    series.first = static_cast<int>(*year);
    while (nextItemLine(lines, line)) {
      auto value = cellValue(firstWord(line));
      if (!value) {
        lines.stepBack();  // the next series' identifier line
        break;
      }
      checkLength(series.values.size(), series.id, fileName);
      series.values.push_back(static_cast<float>(*value));
    }
    // A series without values cannot be used: it is named and left out.
    if (series.values.empty()) {
      con.say("WARNING: series " + std::string(trimRight(series.id)) +
              " has no values and is left out.");
      continue;
    }
    out.push_back(std::move(series));
  }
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

std::vector<std::string> splitCells(std::string_view line, Separator separator) {
  if (separator == Separator::kBlanks) {
    std::vector<std::string> cells;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
      const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
      cells.emplace_back(line.substr(at, end - at));
      at = end;
    }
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

// Format 4: a year column and one column per series, one row per year; cells
// without a value hold the sentinel (or nothing). Every value stands at the
// year of its row: a cell without a value inside a series is a missing value
// at its own year, before the first or after the last value it only bounds
// the series.
bool rdmcol(Console& con, LineSource& lines, const std::string& fileName,
            std::vector<SeriesRecord>& out) {
  int columns = 0;
  for (;;) {
    con.put();
    con.say("Enter the total number of columns in your file");
    con.write(" [Program assumes Col_1 contains the X values] : ");
    auto c = readIntField(fieldAt(con.readLine("the total number of columns"), 1, 4));
    if (c && *c >= 2) {
      columns = static_cast<int>(*c);
      break;
    }
  }
  const int nseries = columns - 1;
  if (nseries > kMaxSeries)
    limitExceeded(fileName, "more than " + std::to_string(kMaxSeries) + " series (" +
                                std::to_string(nseries) + " columns of series)");
  std::string sentinel;
  while (sentinel.empty()) {
    con.put();
    con.say("Enter the sentinal value or character used to ");
    con.write(" pad the records [can not be spaces, if ******* enter *] : ");
    sentinel = std::string(trim(con.readLine("the sentinel value")));
  }
  sentinel = padded8(sentinel);
  // "*" stands for a cell of asterisks of any length, as the prompt says.
  const bool asterisks = trimRight(sentinel) == "*";
  auto isEmpty = [&](std::string_view cell) {
    if (cell.empty() || padded8(cell.substr(0, 8)) == sentinel) return true;
    return asterisks && cell.find_first_not_of('*') == std::string_view::npos;
  };
  auto where = [&] {
    return "         line " + std::to_string(lines.lineNumber()) + " of " + fileName;
  };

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
          padded8(item < names.size() && !names[item].empty() ? names[item]
                                                              : "Col_" + std::to_string(j + 2));
    }
  }
  long long rows = 0;
  std::optional<long long> previousYear;
  while (nextItemLine(lines, line)) {
    if (++rows > kMaxYears)
      limitExceeded(fileName, "more than " + std::to_string(kMaxYears) + " rows (years)");
    const auto cells = splitCells(line, separator);
    if (cells.size() > static_cast<std::size_t>(columns)) {
      con.say("Error reading the columns: a row of " + std::to_string(cells.size()) +
              " cells in a file of " + std::to_string(columns) + " columns,");
      con.put(where());
      return false;
    }
    auto year = cells.empty() ? std::nullopt : parseFreeInt(cells[0].substr(0, 8));
    if (!year || *year < -99999999 || *year > 99999999 ||
        (previousYear && *year <= *previousYear)) {
      con.put();
      con.say("Error reading time steps");
      con.put(where() + (year && previousYear ? ": year " + std::to_string(*year) + " after " +
                                                    std::to_string(*previousYear)
                                              : std::string()));
      return false;
    }
    previousYear = year;
    for (int j = 0; j < nseries; ++j) {
      const std::size_t item = static_cast<std::size_t>(j) + 1;
      // Cells missing at the end of a row hold no value.
      if (item >= cells.size() || isEmpty(cells[item])) continue;
      auto value = cellValue(cells[item]);
      if (!value) {
        con.say("Error reading y values check sentinel if ******* enter *");
        con.put(where() + ", column " + std::to_string(j + 2) + ": " + cells[item].substr(0, 20));
        return false;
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
      con.say("WARNING: series " + std::string(trimRight(series.id)) +
              " has no values and is left out.");
      continue;
    }
    out.push_back(std::move(series));
  }
  return true;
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

}  // namespace

LoadResult loaddat(Console& con, std::istream& in, const std::string& fileName) {
  LoadResult result;
  int choice = 0;
  for (;;) {
    showMenu(con);
    const char c = Console::first(con.ask("Enter a value [0-4], <RET> for [1], or [Q]uit"));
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
    // Choices 5 to 9 go straight back to the menu; asking for header lines
    // first would skip lines of the file that the next choice then misses.
    if (choice > 4) {
      invalidChoice(con);
      continue;
    }
    break;
  }

  LineSource lines(in);
  std::string skipped;
  if (choice >= 3) {
    for (long long h = askHeaderLines(con); h > 0 && lines.next(skipped, kColumnLine); --h) {
    }
  }
  if (choice <= 2) {
    readTucson(con, in, fileName, choice == 2 ? TucsonKind::kChronologies : TucsonKind::kRingWidths,
               result);
  } else {
    const bool ok = choice == 3 ? rd1col(con, lines, fileName, result.series)
                                : rdmcol(con, lines, fileName, result.series);
    if (!ok) {
      result.why = "the data file " + fileName + " could not be read completely";
      con.say("Input data not read in successfully");
      con.pause("             Hit RETURN to Continue");
      result.readerr = 1;
      return result;
    }
  }
  if (result.readerr != 0) return result;
  if (result.series.empty()) {
    // An empty file, or one in another format, is a failed read, not a success.
    con.put();
    con.say("WARNING: No series could be read from data file " + fileName);
    result.why = "no series could be read from " + fileName;
    con.pause("             Hit RETURN to Continue");
    result.readerr = 1;
    return result;
  }
  for (const std::string& note : duplicateNames(result.series)) {
    con.say("WARNING: " + fileName + ": " + note);
    result.notes.push_back(note);
  }
  con.put();
  con.say("Input data read successfully");
  return result;
}

}  // namespace sylvanex
