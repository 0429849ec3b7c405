// The one way the program stops early. Routines at any depth throw FatalStop;
// main catches it, writes its lines, closes the run-wide files, waits for
// RETURN when a pause text is given, and exits with the status.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace sylvanex {

enum class ExitStatus : int {
  kNormal = 0,          // the end of the list file was reached
  kDataError = 1,       // a file that cannot be opened, read or used (missing values, limits)
  kEndOfInput = 2,      // standard input ended while a question waited for an answer
  kUserStop = 3,        // the user asked to stop ("/", "Q", "\")
  kFatalCondition = 4,  // a numerical routine met a condition it cannot go on from
  kUsage = 5,           // an argument the program does not know
};

class FatalStop : public std::runtime_error {
 public:
  // `lines` are written to the console exactly as given, one per line.
  // A non-empty `pauseText` is shown afterwards and the program waits for RETURN.
  FatalStop(std::vector<std::string> lines, ExitStatus status, std::string pauseText = {})
      : std::runtime_error(lines.empty() ? std::string("stop") : lines.back()),
        lines_(std::move(lines)),
        pauseText_(std::move(pauseText)),
        status_(status) {}

  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& pauseText() const { return pauseText_; }
  ExitStatus status() const { return status_; }

 private:
  std::vector<std::string> lines_;
  std::string pauseText_;
  ExitStatus status_;
};

}  // namespace sylvanex
