// Output text files whose writes are checked: a file that cannot be created,
// or a write that fails, stops the run with a message naming the file, the
// reason the system gives and what to do about it.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace sylvanex {

// How a file reaches its name.
enum class FileMode {
  // Results (tables, chronology files, spectra, diagnostic files): written
  // beside the final name (name + ".part") and renamed to it by close() once
  // complete. A failed write, or a file left open when the run stops, leaves
  // no part of it under the final name (an older file of that name stays as
  // it was).
  kResult,
  // The log and the answer file, which record the run as it goes: written
  // under their name from the start, line by line.
  kRecord,
};

// What to do when a file cannot be written, for the reason the system gave
// (errno): a folder that is not writable, a read-only file system, a full
// disk, a folder that is gone.
std::string writeAdvice(int error);

// Why a write into `fileName` fails, as the system says it (errno): tried
// with one byte at its end, for writers that only say that a write failed
// (a stream, PLplot). 0 when the byte is written.
int writeErrorOf(const std::string& fileName);

// The stop for a file that cannot be written: `what` failed, with the
// system's reason (`error`, errno) and what to do when there is one.
[[noreturn]] void stopCannotWrite(const std::string& what, int error);

class OutputFile {
 public:
  OutputFile() = default;
  // Creates or rewrites the file (as "UNKNOWN" status files are).
  explicit OutputFile(std::string name, FileMode mode = FileMode::kResult) {
    open(std::move(name), mode);
  }
  // A result file still open is thrown away: it is not complete.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void open(std::string name, FileMode mode = FileMode::kResult);
  bool isOpen() const { return stream_.is_open(); }
  const std::string& name() const { return name_; }

  std::ostream& stream() { return stream_; }
  // Writes text + newline.
  void line(std::string_view text);
  // Flushes and checks the stream; throws FatalStop when a write failed.
  void check();
  // Flushes, checks and closes; a result file then takes its name. Closing a
  // closed file does nothing.
  void close();

  // The name a result file is written under until it is complete.
  static std::string partName(const std::string& name) { return name + ".part"; }

 private:
  [[noreturn]] void fail(const std::string& what);
  int probeError() const;
  std::string writtenName() const { return mode_ == FileMode::kResult ? partName(name_) : name_; }

  std::ofstream stream_;
  std::string name_;
  FileMode mode_ = FileMode::kResult;
  int error_ = 0;  // the system's reason for the first write through line() that failed
};

}  // namespace sylvanex
