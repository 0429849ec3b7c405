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
      const std::string lines = con.ask("Enter number of header lines to skip [none=0]");
      auto h = integerAnswer(lines, 0);
      if (h && *h >= 0) {
        method.headerLines = *h;
        break;
      }
      con.say("Not accepted: \"" + std::string(trim(lines)) + "\" is not a number of lines.");
      con.say("Enter a whole number, 0 or more (<RET> for 0).");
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

// The offsets of a file read with `answers`: the header lines echoed, then
// one offset per record until the end of the file. Offsets beyond
// kMaxSeries are counted but not kept: no data set has a series for them.
struct OffsetRecords {
  bool ok = true;
  long long errorLine = 0;  // the record that could not be read
  std::string errorText;
  std::vector<int> offsets;
  long long count = 0;  // offsets in the file
  int smallest = 0, largest = 0;
};

OffsetRecords readRecords(const std::string& name, const PithReadAnswers& answers,
                          std::vector<std::string>& shown) {
  OffsetRecords read;
  std::ifstream file(name);
  if (!file) {
    read.ok = false;
    return read;
  }
  shown.push_back(" Reading offset file: " + name);
  LineSource lines(file);
  std::string line;
  for (long long k = 1; k <= answers.headerLines && lines.next(line, kHeaderWidth); ++k)
    shown.push_back(fmtI(k, 2) + "Title Line: " + std::string(trimRight(line)));

  std::string why;
  const auto format = EditFormat::parse(answers.format, &why);
  if (!format) {
    shown.push_back(" The format " + std::string(trim(answers.format)) + " cannot be used: " + why);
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

PithRead readPithOffsets(const std::string& name, const PithReadAnswers& answers, int nser) {
  PithRead result;
  PithOffsets& offsets = result.offsets;
  offsets.pith.assign(static_cast<std::size_t>(std::max(nser, 0)), 0);
  offsets.pithok = 1;
  const OffsetRecords read = readRecords(name, answers, result.shown);
  if (!read.ok) {
    result.ok = false;
    result.errorLine = read.errorLine;
    result.errorText = read.errorText;
    return result;
  }

  // What was read, so a format that reads the wrong columns shows at once.
  // The log has the text in capitals, the file name as typed.
  std::string first;
  for (std::size_t k = 0; k < std::min<std::size_t>(read.offsets.size(), 10); ++k)
    first += " " + std::to_string(read.offsets[k]);
  const std::string readText = "Pith offsets read: " + std::to_string(read.count) + " from ";
  result.shown.push_back(" " + readText + name);
  offsets.report.push_back(" " + toUpper(readText) + name);
  const std::string values = read.count == 0
                                 ? std::string("No offsets in the file.")
                                 : "First offsets:" + first + (read.count > 10 ? " ..." : "") +
                                       "; smallest " + std::to_string(read.smallest) +
                                       ", largest " + std::to_string(read.largest);
  result.shown.push_back(" " + values);
  offsets.report.push_back(" " + toUpper(values));

  // The k-th offset belongs to the k-th series. Offsets missing at the end of
  // a short file are 0, with a warning that says how many; offsets beyond the
  // series of the data set are ignored, with a note.
  const auto count = static_cast<std::size_t>(read.count);
  const std::size_t used = std::min(read.offsets.size(), offsets.pith.size());
  std::copy_n(read.offsets.begin(), used, offsets.pith.begin());
  // Warnings go to the log as the console shows them.
  auto warn = [&](std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) {
      result.shown.push_back(" " + line);
      offsets.report.push_back(" " + line);
    }
  };
  if (count < offsets.pith.size()) {
    warn({"WARNING: the pith offset file holds " + std::to_string(count) + " offsets for " +
              std::to_string(nser) + " series;",
          "         the offsets of the last " + std::to_string(offsets.pith.size() - count) +
              " series are missing and set to 0."});
  } else if (count > offsets.pith.size()) {
    warn({"WARNING: the pith offset file holds " + std::to_string(count) + " offsets for " +
              std::to_string(nser) + " series;",
          "         the last " + std::to_string(count - offsets.pith.size()) +
              " offsets are ignored."});
  }
  if (count > 0 && read.smallest == 0 && read.largest == 0) {
    warn({"WARNING: every offset in " + name + " is 0: the series are aligned as if every",
          "         core reached the pith (is it the offset file of this data set?)."});
  }
  return result;
}

PithOffsets pithy(Console& con, const std::string& dfile, int nser) {
  PithOffsets none;
  none.pith.assign(static_cast<std::size_t>(std::max(nser, 0)), 0);
  const char answer = Console::first(con.ask("Use a pith offset file? [T]rue or <[F]>alse"));
  if (answer == ' ' || answer == 'F' || answer == 'f') return none;

  const std::string name = askFileName(con, dfile);
  for (;;) {
    const ReadMethod method = askMethod(con);
    PithRead read = readPithOffsets(name, {method.format, method.headerLines}, nser);
    for (const std::string& line : read.shown) con.put(line);
    if (read.ok) return std::move(read.offsets);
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
}

}  // namespace sylvanex
