#include "input/loaddat.h"

#include <cctype>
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

// Formats 1 and 2: Tucson ring widths ("mr") or chronologies ("ir").
void readTucson(Console& con, std::istream& in, const std::string& fileName, bool chronology,
                LoadResult& result) {
  TucsonReader reader(con, in, fileName);
  TucsonSeries series;
  result.hasTitle = true;
  for (;;) {
    reader.trrw(series, chronology ? "ir" : "mr");
    result.title = reader.title();
    if (!chronology) {
      static constexpr std::array<const char*, 3> kMissingTitle = {
          "1st itrdb line missing", "2nd itrdb line missing", "3rd itrdb line missing"};
      for (std::size_t k = 0; k < 3; ++k) {
        std::string& line = result.title[k];
        if (!trim(std::string_view(line).substr(0, 6)).empty()) continue;
        line.replace(0, 22, kMissingTitle[k]);
        line.replace(58, 22, kMissingTitle[k]);
      }
    }
    if (series.n > 0) {
      checkSeriesCount(result.series, fileName);
      result.series.push_back({series.id, series.first, series.values});
    }
    if (!chronology && series.n <= 0 && reader.status() != kTucsonEnd) {
      con.say("WARNING: Fatal error reading data from input file.");
      con.say("         Suggest checking file format and/or file type");
      con.say("         Unix/Dos/Mac?");
      con.pause(" Hit Return to Continue");
      result.readerr = 1;
      return;
    }
    if (reader.status() == kTucsonEnd) return;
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
      auto value = firstFreeReal(line);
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

// Format 4: a year column and one column per series, one row per year; cells
// without a value hold the sentinel.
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
  auto isSentinel = [&](std::string_view cell) {
    if (padded8(cell) == sentinel) return true;
    return asterisks && !cell.empty() && cell.find_first_not_of('*') == std::string_view::npos;
  };

  struct Column {
    SeriesRecord series;
    bool started = false;
    int error = 0;  // 1: year unreadable, 2: value unreadable
  };
  std::vector<Column> table(static_cast<std::size_t>(nseries));

  std::string line;
  if (nextItemLine(lines, line)) {
    // The first item names the year column; names missing from the header
    // line are made from the column number.
    const auto names = freeItems(line);
    for (int j = 0; j < nseries; ++j) {
      const std::size_t item = static_cast<std::size_t>(j) + 1;
      table[static_cast<std::size_t>(j)].series.id =
          padded8(item < names.size() ? names[item] : "Col_" + std::to_string(j + 2));
    }
  }
  long long rows = 0;
  while (nextItemLine(lines, line)) {
    if (++rows > kMaxYears)
      limitExceeded(fileName, "more than " + std::to_string(kMaxYears) + " rows (years)");
    const auto cells = freeItems(line);
    for (int j = 0; j < nseries; ++j) {
      Column& col = table[static_cast<std::size_t>(j)];
      const std::size_t item = static_cast<std::size_t>(j) + 1;
      // Cells missing at the end of a row hold no value.
      if (col.error != 0 || item >= cells.size()) continue;
      const std::string_view cell = std::string_view(cells[item]).substr(0, 8);
      if (isSentinel(cell)) continue;
      if (!col.started) {
        auto year = parseFreeInt(std::string_view(cells[0]).substr(0, 8));
        if (!year) {
          col.error = 1;
          continue;
        }
        col.started = true;
        col.series.first = static_cast<int>(*year);
      }
      auto value = parseFreeReal(cell);
      if (!value) {
        col.error = 2;
        continue;
      }
      checkLength(col.series.values.size(), col.series.id, fileName);
      col.series.values.push_back(static_cast<float>(*value));
    }
  }
  // The columns are taken in order; the first unreadable one ends the read
  // and the series before it stay.
  for (Column& col : table) {
    if (col.error == 1) {
      con.put();
      con.say("Error reading time steps");
      return false;
    }
    if (col.error == 2) {
      con.say("Error reading y values check sentinel if ******* enter *");
      return false;
    }
    if (col.series.values.empty()) {
      con.say("WARNING: series " + std::string(trimRight(col.series.id)) +
              " has no values and is left out.");
      continue;
    }
    out.push_back(std::move(col.series));
  }
  return true;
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
    readTucson(con, in, fileName, choice == 2, result);
  } else {
    const bool ok = choice == 3 ? rd1col(con, lines, fileName, result.series)
                                : rdmcol(con, lines, fileName, result.series);
    if (!ok) {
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
    con.pause("             Hit RETURN to Continue");
    result.readerr = 1;
    return result;
  }
  con.put();
  con.say("Input data read successfully");
  return result;
}

}  // namespace sylvanex
