#include "driver/listloop.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/fatal.h"
#include "common/filenames.h"
#include "common/fixedfmt.h"
#include "common/text.h"
#include "common/textfile.h"
#include "driver/runsequence.h"
#include "input/loaddat.h"
#include "input/readreport.h"
#include "input/textlines.h"

namespace sylvanex {

bool isDirectory(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_directory(name, error);
}

namespace {

const std::string kStars50(50, '*');

// A report that keeps nothing: what a reader says while the program only
// looks at a file.
class SilentReport final : public ReadReport {
 public:
  using ReadReport::warning;
  void warning(const std::vector<std::string>&) override {}
  void say(std::string_view) override {}
  void put(std::string_view = {}) override {}
  void pause(std::string_view) override {}
};

// Longest data file name of a list line.
constexpr std::size_t kMaxDataFileName = 50;
// List lines are read whole up to this width (a longer name is refused by
// its length anyway).
constexpr std::size_t kListLine = std::size_t{1} << 16;

// Opens the data file for reading, or stops the run: a data file that cannot
// be opened ends the run (the run-wide files keep what they hold). The
// message says why, and which list line named the file.
std::ifstream openDataFile(const std::string& dfile, const std::string& listPlace) {
  std::ifstream data;
  std::error_code error;
  const auto status = std::filesystem::status(dfile, error);
  const bool folder = std::filesystem::is_directory(status);
  if (!folder) data.open(dfile, std::ios::binary);
  if (!data.is_open()) {
    const int openError = errno;
    const std::string why = folder ? "is a folder"
                            : !std::filesystem::exists(status)
                                ? "does not exist"
                                : "cannot be read (" + std::string(std::strerror(openError)) + ")";
    throw FatalStop({" WTF! Error opening data file: " + dfile,
                     " \"" + dfile + "\"" + (listPlace.empty() ? "" : " (" + listPlace + ")") +
                         " " + why + "."},
                    ExitStatus::kDataError, " Hit RETURN to Quit");
  }
  return data;
}

// The years of one series that hold a value below 0, as ranges ("1900",
// "1300 to 1349"), the first few of them.
std::string negativeYears(const DataSet& data, int i) {
  auto column = data.rw.column(i);
  std::string text;
  int ranges = 0;
  for (int t = 0; t < data.length(i); ++t) {
    if (column[static_cast<std::size_t>(t)] >= 0.0f) continue;
    int last = t;
    while (last + 1 < data.length(i) && column[static_cast<std::size_t>(last + 1)] < 0.0f) ++last;
    if (++ranges > 3) return text + ", ...";
    const int from = data.firstYear(i) + t, to = data.firstYear(i) + last;
    text +=
        (ranges > 1 ? ", " : "") +
        (from == to ? std::to_string(from) : std::to_string(from) + " to " + std::to_string(to));
    t = last;
  }
  return text;
}

// Counts the values below 0 of every series; negative values mark gaps,
// which this program cannot fill, so any of them stops the run. Each series
// with gaps is named with the years of its gaps.
void missingValueTest(Console& con, const DataSet& data) {
  con.say("Regardless of the warning, test for missing data flags:");
  long long total = 0;
  for (int i = 0; i < data.nser; ++i) {
    int count = 0;
    auto column = data.rw.column(i);
    for (int t = 0; t < data.length(i); ++t)
      if (column[static_cast<std::size_t>(t)] < 0.0f) ++count;
    if (count > 0) {
      con.say("Series " + data.ids[static_cast<std::size_t>(i)] + " has" + fmtI(count, 4) +
              " missing (negative) values in " + negativeYears(data, i));
    }
    total += count;
  }
  if (total > 0) {
    throw FatalStop({" Missing (negative) values encountered: " + fmtI(total, 9),
                     " Run the data set through Morvek to fill the gaps and save the data.",
                     " Abnormal termination of program Sylvanex_ " + std::string(kVersionTag), ""},
                    ExitStatus::kDataError, " Hit RETURN to Quit");
  }
  con.say("No missing data flags (negative numbers) encountered. Proceed!");
}

// The first run of calendar years that no series covers, as "first to last
// of <file>", followed by the series that end before it and those that start
// after it, so the user knows what to remove; empty when every year of the
// span has at least one series.
std::string uncoveredYears(const DataSet& data) {
  std::vector<int> depth(static_cast<std::size_t>(data.nyr()), 0);
  for (int i = 0; i < data.nser; ++i)
    for (int t = 0; t < data.length(i); ++t)
      ++depth[static_cast<std::size_t>(data.firstYear(i) - data.ify() + t)];
  for (int k = 0; k < data.nyr(); ++k) {
    if (depth[static_cast<std::size_t>(k)] != 0) continue;
    int last = k;
    while (last + 1 < data.nyr() && depth[static_cast<std::size_t>(last + 1)] == 0) ++last;
    const int from = data.ify() + k, to = data.ify() + last;
    std::string before, after;
    for (int i = 0; i < data.nser; ++i) {
      std::string& list = data.lastYear(i) < from ? before : after;
      list +=
          (list.empty() ? "" : " ") + std::string(trimRight(data.ids[static_cast<std::size_t>(i)]));
    }
    return std::to_string(from) + " to " + std::to_string(to) + " of " + data.dfile +
           "; series ending before them: " + before + "; series starting after them: " + after;
  }
  return {};
}

void writeSummary(Console& con, OutputFile& log, const DataSet& data) {
  std::string header = " ";
  padTo(header, 30);
  header += "    NS   IFY   ILY   NYR";
  const std::string numbers =
      fmtI(data.nser, 6) + fmtI(data.ify(), 6) + fmtI(data.ily(), 6) + fmtI(data.nyr(), 6);
  std::string console = " Total series read in:";
  padTo(console, 30);
  std::string logLine = " TOTAL SERIES READ IN:";
  padTo(logLine, 30);
  con.put();
  con.put(header);
  con.put(console + numbers);
  log.line("");
  log.line(header);
  log.line(logLine + numbers + "  SERIES, FIRST YEAR, LAST YEAR, TOTAL YEARS");
}

}  // namespace

bool readDataSet(DriverContext& context, OutputFile& log, ReadPass pass) {
  Console& con = context.con;
  DataSet& data = context.data;
  {
    std::ifstream file = openDataFile(data.dfile, context.listPlace);
    ConsoleReport report(con);
    LoadResult result;
    try {
      result = loaddat(con, file, data.dfile, report);
    } catch (const FatalStop&) {
      report.writeWarnings(log);  // what was said before the stop stays in the log
      throw;
    }
    const std::string stem = data.stem, spectraname = data.spectraname;
    data.load(std::move(result.series), data.dfile);
    data.stem = stem;
    data.spectraname = spectraname;
    // A re-read in a column format keeps the title of the first read.
    if (result.hasTitle)
      data.title = result.title;
    else if (pass == ReadPass::kFirst)
      data.title = {};
    for (std::string& line : data.title) line.resize(100, ' ');
    if (pass == ReadPass::kFirst) log.line(" DATA TITLE: " + data.title[0]);
    report.writeWarnings(log);
    // loaddat reports a read without series as a failure, and names what
    // failed whenever it reports one.
    if (result.readerr != 0) {
      assert(!result.why.empty());
      skipDataSet(context, log, result.why);
      return false;
    }
    assert(data.nser > 0);
  }
  missingValueTest(con, data);
  writeSummary(con, log, data);
  // A mean chronology needs at least one series in every year of its span;
  // a set whose series leave a gap between them cannot be averaged across it.
  if (const std::string gap = uncoveredYears(data); !gap.empty()) {
    skipDataSet(context, log, "no series covers the years " + gap);
    return false;
  }
  return true;
}

// A data file that could not be read, held no series, or whose series
// leave years uncovered gives no data set to process: say so and go on with
// the next list line rather than work on a partial or empty set.
void skipDataSet(DriverContext& context, OutputFile& log, const std::string& why) {
  context.con.put();
  context.con.say("Data set skipped: " + why + ".");
  log.line(" DATA SET SKIPPED: " + toUpper(why) + ".");
  log.close();
  context.runLog.skipped(why);
}

int dataFileFormat(const std::string& name) {
  {
    std::ifstream list(name, std::ios::binary);
    LineSource lines(list);
    std::string line;
    while (lines.next(line, kListLine)) {
      const std::string first(trim(line));
      if (first.empty() || first.front() == '#') continue;
      std::error_code error;
      if (std::filesystem::exists(first, error)) return 0;
      break;
    }
  }
  {
    // The formats that say what they are.
    std::ifstream file(name, std::ios::binary);
    if (const int format = formatOfContent(file); format != 0) return format;
  }
  for (int format : {1, 2}) {
    std::ifstream file(name, std::ios::binary);
    SilentReport quiet;
    ReadAnswers answers;
    answers.format = format;
    try {
      const LoadResult read = readDataFile(file, name, answers, quiet);
      if (read.readerr == 0 && !read.series.empty()) return format;
    } catch (const FatalStop&) {
      return format;  // beyond the limits, but series of this format
    }
  }
  return 0;
}

void processDataSet(DriverContext& context, const std::string& dfile) {
  Console& con = context.con;
  DataSet& data = context.data;
  data.dfile = dfile;
  const OutputNames names = context.outputNames.claim(dfile, kVersionTag);
  data.logname = names.log;
  data.stem = names.stem;
  data.spectraname = names.spectra;
  // Its graphs are titled with its name and saved beside its other files.
  context.plots.dataSet = dfile;
  context.plots.fileStem = names.stem;
  context.runLog.begin(context.listPlace, dfile);
  // The log's first lines wait until the data file is known to open: a file
  // that cannot be opened stops the run before any file of its data set is
  // made, so an earlier run's log of it stays as it was.
  std::vector<std::string> logHead{" THE OFFICIAL SIGNAL FREE PROGRAM OUTPUT FILE"};

  ++context.nset;
  const std::string header =
      " Data set number " + fmtI(context.nset, 3) + " being processed: " + dfile;
  for (const std::string& line : {" " + kStars50, header, " " + kStars50}) {
    con.put();
    con.put(line);
    logHead.push_back("");
    logHead.push_back(line);
  }
  if (names.number > 1) {
    // An earlier data set of this run has the same stem (site.a.rwl and
    // site.b.rwl, or one file listed twice): this one's files are numbered.
    const std::string note = "NOTE: the output files of this data set start with " + names.stem +
                             ", as an earlier data set of this run has the stem " +
                             dataFileStem(dfile) + ".";
    con.put();
    con.say(note);
    logHead.push_back(" " + toUpper(note));
  }
  con.pause(" Hit <RET> to continue and signal free your heart away");
  openDataFile(dfile, context.listPlace);

  OutputFile log(data.logname, FileMode::kRecord);
  for (const std::string& line : logHead) log.line(line);
  if (!readDataSet(context, log, ReadPass::kFirst)) return;
  runSequence(context, log);
  log.close();
  context.runLog.finished();
}

void runListFile(DriverContext& context, std::istream& list, const std::string& listName) {
  Console& con = context.con;
  LineSource lines(list);
  std::string line;
  while (lines.next(line, kListLine)) {
    // A line names one data file in at most 50 characters, without the
    // blanks and tabs around it (the line end and a byte-order mark are no
    // part of it). Empty lines and comments name nothing; a longer name is
    // not cut to a name that may not exist: its data set is skipped with a
    // message, before any of its files is made.
    const std::string place = "line " + std::to_string(lines.lineNumber()) + " of " + listName;
    const std::string dfile(trim(line));
    if (dfile.empty() || dfile.front() == '#') {
      const std::string note =
          place + (dfile.empty() ? " is empty" : " is a comment") + "; it is passed over.";
      con.say("NOTE: " + note);
      context.runLog.note(note);
      continue;
    }
    if (holdsControlCharacters(dfile, /*tabsAllowed=*/false)) {
      con.put();
      con.say("List " + place + " is refused: it holds control characters");
      con.say("(is the list file saved as UTF-16? Save it as plain text or UTF-8).");
      context.runLog.refused(place, "it holds control characters");
      continue;
    }
    if (dfile.size() > kMaxDataFileName) {
      ++context.nset;
      const std::string why = "its name is longer than " + std::to_string(kMaxDataFileName) +
                              " characters (" + std::to_string(dfile.size()) + ")";
      con.put();
      con.say("Data set number " + fmtI(context.nset, 3) + " skipped: " + why + ":");
      con.say(dfile);
      context.runLog.refused(place, dfile + ": " + why);
      continue;
    }
    context.listPlace = place;
    processDataSet(context, dfile);
  }
}

}  // namespace sylvanex
