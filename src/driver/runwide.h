// The four run-wide chronology files, each collecting one chronology block
// per data set of the run.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "common/textfile.h"
#include "engine/run.h"
#include "engine/sink.h"

namespace sylvanex {

// A file is begun (beside its name, as every result file) at its first
// block and takes its name when the run ends: a run that finishes no data
// set, or stops before its first one, leaves the files of an earlier run
// as they were.
class RunWideFiles {
 public:
  // "STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt", "SSFSTB_Crns.txt".
  static constexpr const auto& kNames = kRunWideNames;

  // File `k` of kNames, begun at its first use.
  OutputFile& file(std::size_t k);
  // Closes every file begun, which then replaces the file of its name; a
  // write error is reported on `errors` (when given) instead of thrown, so
  // this is safe on the way out of a stop.
  void closeAll(std::string* errors = nullptr) noexcept;

 private:
  std::array<OutputFile, 4> files_;
};

// The files of a data set in the current folder, with the run-wide files as
// the collections: the dialogue keeps them for the whole run, and every
// block written is checked.
class RunWideSink : public FileSink {
 public:
  explicit RunWideSink(RunWideFiles& files) : files_(files) {}
  TextOut& collection(const std::string& name) override;

 private:
  RunWideFiles& files_;
  std::array<std::unique_ptr<BorrowedText>, 4> blocks_;
};

}  // namespace sylvanex
