#include "common/textfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/fatal.h"

namespace sylvanex {

OutputFile::~OutputFile() {
  if (!stream_.is_open()) return;
  stream_.close();
  if (mode_ == FileMode::kResult) std::remove(partName(name_).c_str());
}

void OutputFile::open(std::string name, FileMode mode) {
  if (stream_.is_open()) close();
  name_ = std::move(name);
  mode_ = mode;
  stream_.clear();
  stream_.open(writtenName(), std::ios::out | std::ios::trunc);
  if (!stream_) {
    throw FatalStop({"", " Cannot create output file: " + name_}, ExitStatus::kDataError);
  }
}

void OutputFile::line(std::string_view text) {
  stream_ << text << '\n';
}

void OutputFile::fail(const std::string& what) {
  const int error = errno;
  if (stream_.is_open()) stream_.close();
  if (mode_ == FileMode::kResult) std::remove(partName(name_).c_str());
  std::string line = " " + what + " output file: " + name_;
  if (error != 0) line += " (" + std::string(std::strerror(error)) + ")";
  throw FatalStop({"", line}, ExitStatus::kDataError);
}

void OutputFile::check() {
  if (!stream_.is_open()) return;
  errno = 0;
  stream_.flush();
  if (!stream_) fail("Error writing");
}

void OutputFile::close() {
  if (!stream_.is_open()) return;
  check();
  errno = 0;
  stream_.close();
  if (stream_.fail()) fail("Error closing");
  if (mode_ == FileMode::kResult && std::rename(partName(name_).c_str(), name_.c_str()) != 0)
    fail("Error writing");
}

}  // namespace sylvanex
