#include "common/textfile.h"

#include "common/fatal.h"

namespace sylvanex {

OutputFile::~OutputFile() {
  if (stream_.is_open()) stream_.close();
}

void OutputFile::open(std::string name) {
  if (stream_.is_open()) close();
  name_ = std::move(name);
  stream_.clear();
  stream_.open(name_, std::ios::out | std::ios::trunc);
  if (!stream_) {
    throw FatalStop({"", " Cannot create output file: " + name_}, ExitStatus::kDataError);
  }
}

void OutputFile::line(std::string_view text) {
  stream_ << text << '\n';
}

void OutputFile::check() {
  if (!stream_.is_open()) return;
  stream_.flush();
  if (!stream_) {
    throw FatalStop({"", " Error writing output file: " + name_}, ExitStatus::kDataError);
  }
}

void OutputFile::close() {
  if (!stream_.is_open()) return;
  check();
  stream_.close();
  if (stream_.fail()) {
    throw FatalStop({"", " Error closing output file: " + name_}, ExitStatus::kDataError);
  }
}

}  // namespace sylvanex
