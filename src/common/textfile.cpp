/*
 * Output files go through OutputFile: line() records the first failed write's errno, check() and
 * close() flush and test the stream, and any failure goes to fail(), which finds a reason (the
 * current errno, the recorded one, or one probed by writeErrorOf after closing) and throws through
 * stopCannotWrite. Result files are written under partName until close() renames them, while the
 * destructor and fail() remove the part file instead.
 */
#include "common/textfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/fatal.h"

namespace sylvanex {

std::string writeAdvice(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "This folder cannot be written: run the program from a folder you can write to "
             "(copy the list and data files there), or make this one writable.";
    case EROFS:
      return "This folder is on a read-only file system: run the program from a folder you can "
             "write to (copy the list and data files there).";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
      return "No space is left for the file: free some space, or run the program from a folder "
             "on another disk (copy the list and data files there).";
    case ENOENT:
    case ENOTDIR:
      return "The folder of the file does not exist (or was removed while the file was written).";
    default:
      return "Check that the folder can be written and has space left.";
  }
}

int writeErrorOf(const std::string& fileName) {
  errno = 0;
  // Append mode keeps what was written; the probe adds one newline at the end of the file.
  std::FILE* file = std::fopen(fileName.c_str(), "ab");
  if (file == nullptr) return errno;
  const bool failed = std::fputc('\n', file) == EOF || std::fflush(file) != 0;
  // errno is read before fclose, so the close cannot change the reason returned.
  const int error = failed ? errno : 0;
  std::fclose(file);
  return error;
}

void stopCannotWrite(const std::string& what, int error) {
  std::vector<std::string> lines{"", " " + what};
  // An error of 0 gives the bare message, with no reason and no advice.
  if (error != 0) {
    lines.back() += " (" + std::string(std::strerror(error)) + ")";
    lines.push_back(" " + writeAdvice(error));
  }
  throw FatalStop(std::move(lines), ExitStatus::kDataError);
}

OutputFile::~OutputFile() {
  if (!stream_.is_open()) return;
  stream_.close();
  if (mode_ == FileMode::kResult) std::remove(partName(name_).c_str());
}

void OutputFile::open(std::string name, FileMode mode) {
  // A file still open is closed first, so a result file opened before this call is renamed to its
  // final name.
  if (stream_.is_open()) close();
  name_ = std::move(name);
  mode_ = mode;
  stream_.clear();
  error_ = 0;
  // errno is cleared so a failed open reports its own reason, or 0 when the stream set none.
  errno = 0;
  stream_.open(writtenName(), std::ios::out | std::ios::trunc);
  if (!stream_) stopCannotWrite("Cannot create output file: " + name_, errno);
}

void OutputFile::line(std::string_view text) {
  stream_ << text << '\n';
  if (!stream_ && error_ == 0) error_ = errno;
}

// A write that failed some time ago (the stream only says it did) is tried
// once more, a byte at the end of the file, for the system's reason.
int OutputFile::probeError() const {
  return writeErrorOf(writtenName());
}

void OutputFile::fail(const std::string& what) {
  // The errno of the failing call comes first and the one line() recorded next; with neither, the
  // file is closed and probed for a reason.
  int error = errno != 0 ? errno : error_;
  if (error == 0 && stream_.is_open()) {
    stream_.close();
    error = probeError();
  }
  if (stream_.is_open()) stream_.close();
  if (mode_ == FileMode::kResult) std::remove(partName(name_).c_str());
  stopCannotWrite(what + " output file: " + name_, error);
}

void OutputFile::check() {
  if (!stream_.is_open()) return;
  errno = 0;
  stream_.flush();
  if (!stream_) fail("Error writing");
}

void OutputFile::close() {
  if (!stream_.is_open()) return;
  // Flushing first makes a failed write stop as "Error writing" rather than as a close error.
  check();
  errno = 0;
  stream_.close();
  if (stream_.fail()) fail("Error closing");
  // The part file is renamed only after a clean close; a failed rename also stops the run.
  if (mode_ == FileMode::kResult && std::rename(partName(name_).c_str(), name_.c_str()) != 0)
    fail("Error writing");
}

}  // namespace sylvanex
