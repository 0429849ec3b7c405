#include "input/pithy.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "common/fatal.h"
#include "common/fixedfmt.h"
#include "common/limits.h"
#include "common/text.h"
#include "input/editfmt.h"
#include "input/textlines.h"

namespace sylvanex {

namespace {

constexpr std::size_t kNameWidth = 50;      // the file name buffer
constexpr std::size_t kFormatWidth = 40;    // the user's format text
constexpr std::size_t kHeaderWidth = 80;    // header lines as echoed
constexpr std::size_t kRecordWidth = 4096;  // records read with the format
const std::string kColumn11(10, ' ');       // messages that stand from column 11

bool readableFile(const std::string& name) {
  if (name.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::exists(name, ec) || std::filesystem::is_directory(name, ec)) return false;
  return std::ifstream(name).good();
}

// An integer answer; a blank answer is `blankValue`, anything unreadable gives no value.
std::optional<long long> integerAnswer(const std::string& answer, long long blankValue) {
  if (trim(answer).empty()) return blankValue;
  return answerToInt(answer);
}

std::string askFileName(Console& con, const std::string& dfile) {
  for (;;) {
    con.put();
    con.say("NOTE: the order of pith offsets must follow the order");
    con.say("of the file raw ring width records: " + std::string(trimRight(dfile)));
    std::string answer = con.ask("Okay? So enter pith offset file name here");
    if (answer.size() > kNameWidth) answer.resize(kNameWidth);
    const std::string name(trim(answer));
    // "/" alone stops the run. A longer name that begins with "/" is an
    // absolute path and is looked for like any other name.
    if (name == "/")
      throw FatalStop({" Run stopped at the pith offset file name (/)."}, ExitStatus::kUserStop);
    if (readableFile(name)) return name;
    con.put();
    con.put();
    con.put(kColumn11 + "File > " + fmtText(name, 25) + " < not found");
    con.pause("          Hit return to enter a new file name or / to quit program.");
  }
}

// Reading method 1 or 2 and the header lines to skip; asked until both are valid.
struct ReadMethod {
  std::string format;
  long long headerLines = 0;
};

ReadMethod askMethod(Console& con) {
  for (;;) {
    con.put();
    con.put();
    con.say("Select method to read the offset information:");
    con.say("Single column offset i.e.  <i4>   [1]");
    con.say("User defined fortran format       [2]");
    const auto option = answerToInt(con.ask("Enter option number"));
    ReadMethod method;
    for (;;) {
      auto h = integerAnswer(con.ask("Enter number of header lines to skip [none=0]"), 0);
      if (h && *h >= 0) {
        method.headerLines = *h;
        break;
      }
    }
    if (option == 1) {
      method.format = "(i4)";
      return method;
    }
    if (option == 2) {
      con.say("Enter format to read just the ");
      con.say("offset values (within parentheses)");
      method.format = con.ask("[e.g.,(2x,i3)]");
      if (method.format.size() > kFormatWidth) method.format.resize(kFormatWidth);
      return method;
    }
    con.put(kColumn11 + "Please enter 1 or 2 ");
    con.pause("          Hit RETURN and try again.");
  }
}

// What a read of the offset file gave. Offsets beyond kMaxSeries are
// counted but not kept: no data set has a series for them.
struct OffsetRead {
  bool ok = true;
  long long errorLine = 0;  // the record that could not be read
  std::string errorText;
  std::vector<int> offsets;
  long long count = 0;  // offsets in the file
  int smallest = 0, largest = 0;
};

// Reads the header lines and then one offset per record until the end of the file.
OffsetRead readOffsets(Console& con, const std::string& name, const ReadMethod& method) {
  OffsetRead read;
  std::ifstream file(name);
  if (!file) {
    read.ok = false;
    return read;
  }
  con.say("Reading offset file: " + name);
  LineSource lines(file);
  std::string line;
  for (long long k = 1; k <= method.headerLines && lines.next(line, kHeaderWidth); ++k)
    con.put(fmtI(k, 2) + "Title Line: " + std::string(trimRight(line)));

  std::string why;
  const auto format = EditFormat::parse(method.format, &why);
  if (!format) {
    con.say("The format " + std::string(trim(method.format)) + " cannot be used: " + why);
    read.ok = false;
    return read;
  }
  std::vector<double> value;
  std::string record;
  const auto nextRecord = [&lines, &record](std::string& text) {
    const bool more = lines.next(text, kRecordWidth);
    record = text;
    return more;
  };
  for (;;) {
    const auto result = format->readNumbers(nextRecord, 1, value);
    if (result.status == EditFormat::Status::kEnd) return read;
    const bool readable = result.status == EditFormat::Status::kOk;
    const double v = readable ? value.front() : 0.0;
    if (!readable || v != std::floor(v) || std::fabs(v) > 2.0e9) {
      read.ok = false;
      read.errorLine = lines.lineNumber();
      read.errorText =
          std::string(trimRight(record.substr(0, std::min<std::size_t>(40, record.size()))));
      return read;
    }
    const int offset = static_cast<int>(v);
    read.smallest = read.count == 0 ? offset : std::min(read.smallest, offset);
    read.largest = read.count == 0 ? offset : std::max(read.largest, offset);
    ++read.count;
    if (static_cast<int>(read.offsets.size()) < kMaxSeries) read.offsets.push_back(offset);
  }
}

}  // namespace

PithOffsets pithy(Console& con, const std::string& dfile, int nser, OutputFile* log) {
  PithOffsets result;
  result.pith.assign(static_cast<std::size_t>(std::max(nser, 0)), 0);
  const char answer = Console::first(con.ask("Use a pith offset file? [T]rue or <[F]>alse"));
  if (answer == ' ' || answer == 'F' || answer == 'f') return result;

  const std::string name = askFileName(con, dfile);
  OffsetRead read;
  for (;;) {
    const ReadMethod method = askMethod(con);
    result.pithok = 1;
    read = readOffsets(con, name, method);
    if (read.ok) break;
    con.put();
    con.put(kColumn11 + "There was an error reading the pith offset ");
    con.put(kColumn11 + "values in file  : " + name);
    if (read.errorLine > 0)
      con.put(kColumn11 + "at line " + std::to_string(read.errorLine) + ": " + read.errorText);
    con.put(kColumn11 + "Do you want to try again? or quit?");
    con.write(kColumn11 + "enter [\\] to quit  : ");
    if (Console::first(con.readLine("Do you want to try again? or quit?")) == '\\')
      throw FatalStop({kColumn11 + "Program Terminating "}, ExitStatus::kUserStop);
  }

  // What was read, so a format that reads the wrong columns shows at once.
  std::string first;
  for (std::size_t k = 0; k < std::min<std::size_t>(read.offsets.size(), 10); ++k)
    first += " " + std::to_string(read.offsets[k]);
  // The log has the text in capitals, the file name as typed.
  const std::string readText = "Pith offsets read: " + std::to_string(read.count) + " from ";
  con.say(readText + name);
  if (log) log->line(" " + toUpper(readText) + name);
  const std::string values = read.count == 0
                                 ? std::string("No offsets in the file.")
                                 : "First offsets:" + first + (read.count > 10 ? " ..." : "") +
                                       "; smallest " + std::to_string(read.smallest) +
                                       ", largest " + std::to_string(read.largest);
  con.say(values);
  if (log) log->line(" " + toUpper(values));
  const std::vector<int>& offsets = read.offsets;

  // The k-th offset belongs to the k-th series. Offsets missing at the end of
  // a short file are 0, with a warning that says how many; offsets beyond the
  // series of the data set are ignored, with a note.
  const auto count = static_cast<std::size_t>(read.count);
  const std::size_t used = std::min(offsets.size(), result.pith.size());
  std::copy_n(offsets.begin(), used, result.pith.begin());
  // Warnings go to the log as the console shows them.
  auto warn = [&](std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) {
      con.say(line);
      if (log) log->line(" " + line);
    }
  };
  if (count < result.pith.size()) {
    warn({"WARNING: the pith offset file holds " + std::to_string(count) + " offsets for " +
              std::to_string(nser) + " series;",
          "         the offsets of the last " + std::to_string(result.pith.size() - count) +
              " series are missing and set to 0."});
  } else if (count > result.pith.size()) {
    warn({"WARNING: the pith offset file holds " + std::to_string(count) + " offsets for " +
              std::to_string(nser) + " series;",
          "         the last " + std::to_string(count - result.pith.size()) +
              " offsets are ignored."});
  }
  if (count > 0 && read.smallest == 0 && read.largest == 0) {
    warn({"WARNING: every offset in " + name + " is 0: the series are aligned as if every",
          "         core reached the pith (is it the offset file of this data set?)."});
  }
  return result;
}

}  // namespace sylvanex
