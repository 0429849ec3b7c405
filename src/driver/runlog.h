// What became of every line of the list file: the run log beside the answer
// file, and the closing summary on the console when a data set was skipped
// or none was processed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/textfile.h"

namespace sylvanex {

// The run log of a run: the list file's name without its folder, up to (not
// including) its first ".", then "_runlog.txt" ("lists/site.lst" gives
// "site_runlog.txt"), in the current folder.
std::string runLogName(std::string_view listFile);

class RunLog {
 public:
  // Starts the run log of `listName` (an older one is replaced). It is
  // written line by line as the run goes, so it is complete however the
  // run ends.
  void start(const std::string& listName);

  // The data set of `place` ("line N of <list>") begins.
  void begin(const std::string& place, const std::string& dfile);
  // ... and ends: skipped (the reason as the console gave it) or finished.
  void skipped(const std::string& why);
  void finished();
  // A line of the list that names no data set it could process: refused
  // (`why`) before any file of it was made.
  void refused(const std::string& place, const std::string& why);
  // A line passed over (empty or a comment).
  void note(const std::string& text);

  int processed() const { return processed_; }
  int skippedCount() const { return static_cast<int>(skips_.size()); }

  // The closing summary on the console, when a data set was skipped or none
  // was processed, and in the log. Returns false when no data set was
  // processed (the run then ends with a data error).
  bool close(Console& con);
  // The end of a run stopped by `lines` (the stop's message), with `status`.
  void stopped(const std::vector<std::string>& lines, int status);
  // The last line of the log.
  void end(std::string_view how, int status);

  const std::string& name() const { return file_.name(); }

 private:
  void line(const std::string& text);

  OutputFile file_;
  std::string listName_;
  std::string current_;  // "line N of <list>: <data file>" of the data set under way
  int processed_ = 0;
  std::vector<std::string> skips_;  // "line N of <list>: <data file>: <why>"
};

}  // namespace sylvanex
