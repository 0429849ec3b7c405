// Running the built program end to end: a fresh temporary folder per test,
// an answer script on standard input, and readers for the console text, the
// log and every output file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sylvanex::e2e {

// A temporary working folder, removed at the end of the test unless the
// environment variable SYLVANEX_KEEP_E2E is set.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  void write(std::string_view name, std::string_view content) const;
  std::string read(std::string_view name) const;
  std::vector<std::string> lines(std::string_view name) const;
  bool exists(std::string_view name) const;
  // Runs sylvanex-synth in this folder with the given arguments.
  void synth(const std::string& arguments) const;

 private:
  std::filesystem::path path_;
};

// An answer script built from named steps, so a test reads like the dialogue
// it drives. Each step is one line of standard input.
class Script {
 public:
  Script& answer(std::string_view line, std::string_view step = {});
  // `count` empty lines (RETURN for defaults, pauses and plot menus).
  Script& returns(int count = 1);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

struct RunResult {
  int status = -1;      // exit status of the program
  std::string console;  // everything written to standard output and error
  bool contains(std::string_view text) const { return console.find(text) != std::string::npos; }
  // Number of times `text` appears in the console text.
  int count(std::string_view text) const;
};

// Runs the program in `scratch` with `script` on standard input (no display,
// so graphs go to the null device). A run that takes longer than
// `timeoutSeconds` is killed (status 124).
RunResult run(const Scratch& scratch, const Script& script, int timeoutSeconds = 600);
RunResult run(const Scratch& scratch, std::string_view stdinText, int timeoutSeconds = 600);

// Lines of `text`, without line ends.
std::vector<std::string> splitLines(std::string_view text);

}  // namespace sylvanex::e2e
