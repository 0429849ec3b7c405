#include "driver/listloop.h"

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
#include "engine/sequence.h"
#include "input/loaddat.h"
#include "input/readreport.h"
#include "input/textlines.h"

namespace sylvanex {

bool isDirectory(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_directory(name, error);
}

namespace {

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

}  // namespace

DataSetInput readDataSet(DriverContext& context, const std::string& dfile, const OutputNames& names,
                         const DataSetInput* previous, TextOut* log) {
  Console& con = context.con;
  std::ifstream file = openDataFile(dfile, context.listPlace);
  ConsoleReport report(con);
  LoadResult result;
  try {
    result = loaddat(con, file, dfile, report);
  } catch (const FatalStop&) {
    // What was said before the stop stays in the log.
    FileSink files;
    std::unique_ptr<TextOut> begun;
    if (log == nullptr) {
      begun = files.create(names.log, FileMode::kRecord);
      logDataSetHead(*begun, context.nset, dfile, names);
      log = begun.get();
    }
    for (const std::string& line : report.warnings()) log->line(" " + line);
    if (begun) begun->close();
    throw;
  }
  const bool hasTitle = result.hasTitle;
  DataSetInput input = dataSetInput(std::move(result), report.warnings(), dfile, names);
  // A re-read in a column format keeps the title of the first read.
  if (previous != nullptr && !hasTitle) input.data.title = previous->data.title;
  return input;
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
  const OutputNames names = context.outputNames.claim(dfile, kVersionTag);
  // Its graphs are titled with its name and saved beside its other files.
  context.plots.dataSet = dfile;
  context.plots.fileStem = names.stem;
  context.runLog.begin(context.listPlace, dfile);

  ++context.nset;
  for (const std::string& line : dataSetHeader(context.nset, dfile)) {
    con.put();
    con.put(line);
  }
  if (names.number > 1) {
    // An earlier data set of this run has the same stem (site.a.rwl and
    // site.b.rwl, or one file listed twice): this one's files are numbered.
    con.put();
    con.say(numberedNamesNote(dfile, names));
  }
  con.pause(" Hit <RET> to continue and signal free your heart away");
  runSequence(context, readDataSet(context, dfile, names, nullptr, nullptr));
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
