/*
 * Keeps the run log of a list file. start opens it; begin marks the data set under way in
 * current_; skipped or finished ends that set and counts it, and both do nothing unless begin came
 * first. refused and note add lines with no set pending. close writes the summary, and stopped or
 * end write the last lines. Each line is checked as it is written, so the log holds everything up
 * to a stop.
 */
#include "driver/runlog.h"

#include <filesystem>

#include "common/fatal.h"
#include "common/text.h"

namespace sylvanex {

std::string runLogName(std::string_view listFile) {
  std::string name = std::filesystem::path(std::string(trim(listFile))).filename().string();
  // Without a "." find gives npos and the whole name is kept; a name starting with "." leaves an
  // empty stem, giving "_runlog.txt".
  return name.substr(0, name.find('.')) + "_runlog.txt";
}

void RunLog::start(const std::string& listName) {
  listName_ = listName;
  file_.open(runLogName(listName), FileMode::kRecord);
  line("Sylvanex run log of the list file " + listName);
}

void RunLog::line(const std::string& text) {
  // Lines before start, or after end has closed the file, are dropped.
  if (!file_.isOpen()) return;
  file_.line(text);
  file_.check();
}

void RunLog::begin(const std::string& place, const std::string& dfile) {
  current_ = place + ": " + dfile;
}

void RunLog::skipped(const std::string& why) {
  if (current_.empty()) return;
  skips_.push_back(current_ + ": " + why);
  line(current_ + ": skipped: " + why);
  current_.clear();
}

void RunLog::finished() {
  if (current_.empty()) return;
  ++processed_;
  line(current_ + ": processed");
  current_.clear();
}

void RunLog::refused(const std::string& place, const std::string& why) {
  skips_.push_back(place + ": " + why);
  line(place + ": skipped: " + why);
}

void RunLog::note(const std::string& text) {
  line(text);
}

bool RunLog::close(Console& con) {
  // Refused lines count in skips_ too, so the total covers them.
  const int total = processed_ + skippedCount();
  const std::string count = "Data sets processed: " + std::to_string(processed_) + " of " +
                            std::to_string(total) + (skips_.empty() ? "." : "; skipped:");
  line(count);
  for (const std::string& skip : skips_) line("  " + skip);
  // A run with no skips and at least one processed set writes nothing more to the console.
  if (skips_.empty() && processed_ > 0) return true;
  con.put();
  if (total == 0) {
    con.say("The list file " + listName_ + " names no data file.");
  } else {
    con.say(count);
    for (const std::string& skip : skips_) con.say("  " + skip);
  }
  if (!name().empty()) con.say("The run log " + name() + " lists what became of every line.");
  // With 2 processed and 1 skipped, the console shows "Data sets processed: 2 of 3; skipped:" and
  // that skip, and close returns true.
  if (processed_ == 0) {
    con.say("No data set was processed: this run has no results.");
    return false;
  }
  return true;
}

void RunLog::stopped(const std::vector<std::string>& lines, int status) {
  // A data set begun but not ended is marked as the place of the stop.
  if (!current_.empty()) line(current_ + ": the run stopped here.");
  current_.clear();
  for (const std::string& text : lines)
    if (!trim(text).empty()) line(std::string(trim(text)));
  end("stopped", status);
}

void RunLog::end(std::string_view how, int status) {
  line("Run ended: " + std::string(how) + " (exit status " + std::to_string(status) + ").");
  try {
    file_.close();
  } catch (const FatalStop&) {
    // The console has said what the run did; a run log that cannot be
    // finished does not change its end.
  }
}

}  // namespace sylvanex
