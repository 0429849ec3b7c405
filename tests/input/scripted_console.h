// A console driven by a script of answers, with everything it writes kept
// for the checks, and a scratch folder for files that must exist on disk.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/console.h"

namespace sylvanex::testing {

struct ScriptedConsole {
  explicit ScriptedConsole(const std::string& answers) : in(answers), con(in, out) {}
  std::string text() const { return out.str(); }
  bool shows(const std::string& s) const { return out.str().find(s) != std::string::npos; }
  int count(const std::string& s) const {
    int n = 0;
    for (auto p = out.str().find(s); p != std::string::npos; p = out.str().find(s, p + 1)) ++n;
    return n;
  }

  std::istringstream in;
  std::ostringstream out;
  Console con;
};

// A folder of its own under the system's temporary folder, removed afterwards.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() /
              ("sylvanex_input_" + name + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name, const std::string& contents) const {
    const auto p = path_ / name;
    std::ofstream(p, std::ios::binary) << contents;
    return p.string();
  }
  std::string path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace sylvanex::testing
