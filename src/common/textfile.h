// Output text files whose writes are checked: a file that cannot be created,
// or a write that fails, stops the run with a message naming the file.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace sylvanex {

class OutputFile {
 public:
  OutputFile() = default;
  // Creates or rewrites the file (as "UNKNOWN" status files are).
  explicit OutputFile(std::string name) { open(std::move(name)); }
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void open(std::string name);
  bool isOpen() const { return stream_.is_open(); }
  const std::string& name() const { return name_; }

  std::ostream& stream() { return stream_; }
  // Writes text + newline.
  void line(std::string_view text);
  // Flushes and checks the stream; throws FatalStop when a write failed.
  void check();
  // Flushes, checks and closes. Closing a closed file does nothing.
  void close();

 private:
  std::ofstream stream_;
  std::string name_;
};

}  // namespace sylvanex
