#include "input/readreport.h"

namespace sylvanex {

void ConsoleReport::warning(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    con_.say(line);
    warnings_.push_back(line);
  }
}

// The log quotes a warning as the console shows it: file names and series
// identifiers keep their letter case, which may be what the warning is about.
void ConsoleReport::writeWarnings(OutputFile& log) {
  for (const std::string& line : warnings_) log.line(" " + line);
  warnings_.clear();
}

}  // namespace sylvanex
