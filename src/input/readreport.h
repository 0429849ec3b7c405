// Where the readers of data files send what they have to say while they
// read: warnings about the file, the text that shows what was read, and the
// messages of a file that cannot be used. The readers never write to the
// console themselves, so a caller without one (a test, the R package) reads
// a file of any format and gets every warning.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/textfile.h"

namespace sylvanex {

class ReadReport {
 public:
  virtual ~ReadReport() = default;
  // A warning about the file, as its console lines (each shown after the
  // console's blank column). The program also writes it to the data set's log.
  virtual void warning(const std::vector<std::string>& lines) = 0;
  void warning(std::initializer_list<std::string> lines) {
    warning(std::vector<std::string>(lines));
  }
  // Text that shows what is being read (the title lines) or why a file
  // cannot be used; `say` adds the console's blank column, `put` does not.
  virtual void say(std::string_view line) = 0;
  virtual void put(std::string_view line = {}) = 0;
  // A pause after a message that the user must see (RETURN to go on).
  virtual void pause(std::string_view text) = 0;
};

// The program's report: everything on the console at once; the warnings are
// also kept, to be written to the data set's log after its title line, as
// the console showed them.
class ConsoleReport final : public ReadReport {
 public:
  explicit ConsoleReport(Console& con) : con_(con) {}
  using ReadReport::warning;
  void warning(const std::vector<std::string>& lines) override;
  void say(std::string_view line) override { con_.say(line); }
  void put(std::string_view line = {}) override { con_.put(line); }
  void pause(std::string_view text) override { con_.pause(text); }

  // The lines of the warnings kept so far.
  const std::vector<std::string>& warnings() const { return warnings_; }
  // Writes the warnings kept so far to `log` (a line each, after the blank
  // column) and forgets them.
  void writeWarnings(OutputFile& log);

 private:
  Console& con_;
  std::vector<std::string> warnings_;
};

}  // namespace sylvanex
