#include "e2e/harness.h"

#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace sylvanex::e2e {

namespace fs = std::filesystem;

namespace {

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

int shell(const std::string& command) {
  int status = std::system(command.c_str());
  if (status == -1) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Scratch::Scratch() {
  static std::atomic<int> counter{0};
  std::random_device device;
  path_ = fs::temp_directory_path() /
          ("sylvanex_e2e_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
           std::to_string(device() % 100000));
  fs::create_directories(path_);
}

Scratch::~Scratch() {
  if (std::getenv("SYLVANEX_KEEP_E2E") == nullptr) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
}

void Scratch::write(std::string_view name, std::string_view content) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << content;
}

std::string Scratch::read(std::string_view name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) throw std::runtime_error("no file " + std::string(name));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Scratch::lines(std::string_view name) const {
  return splitLines(read(name));
}

bool Scratch::exists(std::string_view name) const { return fs::exists(path_ / name); }

void Scratch::synth(const std::string& arguments) const {
  std::string command =
      "cd " + quote(path_.string()) + " && " + quote(SYLVANEX_SYNTH_BIN) + " " + arguments;
  if (shell(command) != 0) throw std::runtime_error("sylvanex-synth failed: " + arguments);
}

Script& Script::answer(std::string_view line, std::string_view /*step*/) {
  text_ += line;
  text_ += '\n';
  return *this;
}

Script& Script::returns(int count) {
  for (int i = 0; i < count; ++i) text_ += '\n';
  return *this;
}

int RunResult::count(std::string_view text) const {
  int n = 0;
  for (std::size_t at = console.find(text); at != std::string::npos;
       at = console.find(text, at + text.size()))
    ++n;
  return n;
}

RunResult run(const Scratch& scratch, const Script& script, int timeoutSeconds) {
  return run(scratch, script.text(), timeoutSeconds);
}

RunResult run(const Scratch& scratch, std::string_view stdinText, int timeoutSeconds) {
  scratch.write(".stdin", stdinText);
  std::string command = "cd " + quote(scratch.path().string()) + " && env -u DISPLAY timeout " +
                        std::to_string(timeoutSeconds) + " " + quote(SYLVANEX_BIN) +
                        " < .stdin > .console 2>&1";
  RunResult result;
  result.status = shell(command);
  result.console = scratch.read(".console");
  return result;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace sylvanex::e2e
