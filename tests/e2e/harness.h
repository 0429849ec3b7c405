// Running the built program end to end: a fresh temporary folder per test,
// an answer script on standard input, and readers for the console text, the
// log and every output file.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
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
  // The bundled example (pine.rwl, larch.rwl, larch.pth, example.lst) and a
  // list file run.lst naming `dataFiles` (one per line).
  void example(const std::string& dataFiles) const;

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
  // A strict conversation that met a question none of its steps expects:
  // what the program showed before it (the run was stopped there, status -1).
  std::string unexpected;
  bool contains(std::string_view text) const { return console.find(text) != std::string::npos; }
  // Number of times `text` appears in the console text.
  int count(std::string_view text) const;
};

// Runs the program in `scratch` with `script` on standard input (no display,
// so graphs go to the null device). A run that takes longer than
// `timeoutSeconds` is killed (status 124). `arguments` go on the command
// line as they are (e.g. "--graphs=none").
RunResult run(const Scratch& scratch, const Script& script, int timeoutSeconds = 600);
RunResult run(const Scratch& scratch, std::string_view stdinText, int timeoutSeconds = 600,
              std::string_view arguments = {});

// A run that answers the program's questions as they come. The program is
// started on pipes; it waits for an answer when it has read everything
// written to it so far and is blocked reading its standard input again (the
// system says so in /proc/PID/syscall; where it does not, when its output
// ends in a prompt, see isPrompt). The text it showed since the previous
// answer is then matched against the steps, in order; the first step whose text appears there, and
// that still has uses left, gives the answer. Anything else is answered with RETURN, or, in a
// strict conversation, ends the run as unexpected. So a test names only the
// questions it answers differently from the defaults:
//
//   Conversation talk;
//   talk.on("Signal Free list file name", "site.lst")
//       .on("Want to try a different curve fit option?", "y");
//   RunResult result = talk.run(dir);
//
// The answers given are kept (answers()), so the same run can be replayed
// from a plain answer file. After `maxAnswers` answers standard input is
// closed, which ends the run at the next question.
class Conversation {
 public:
  // `uses` < 0: the step answers every time its text appears.
  Conversation& on(std::string_view text, std::string_view answer, int uses = 1);
  // Every question must be expected by a step (give `.on(text, "", -1)` for
  // the defaults a test accepts): the first one that is not stops the run,
  // and RunResult::unexpected shows what the program asked.
  Conversation& strict();
  // One argument of the program's command line (e.g. "--graphs=none").
  Conversation& argument(std::string_view argument);
  RunResult run(const Scratch& scratch, int timeoutSeconds = 600, int maxAnswers = 20000);
  const std::vector<std::string>& answers() const { return answers_; }
  // What the program showed before each answer (since the previous one).
  const std::vector<std::string>& prompts() const { return prompts_; }
  // The answers as an answer file (one line each).
  std::string answerFile() const;

 private:
  struct Step {
    std::string text;
    std::string answer;
    int uses;
  };
  std::vector<Step> steps_;
  bool strict_ = false;
  std::vector<std::string> arguments_;
  std::vector<std::string> answers_;
  std::vector<std::string> prompts_;
};

// One row of the tables of runs on prepared data: the folder is prepared,
// the list file "list.lst" is given, the named questions are answered (each
// once, every other one with RETURN), and the run's status and console text
// are checked.
struct PreparedRun {
  const char* name;
  std::function<void(const Scratch&)> prepare;               // the data file(s) and "list.lst"
  std::vector<std::pair<std::string, std::string>> answers;  // by question, once each
  int status;
  std::vector<std::string> console;                                  // texts the console must show
  std::function<void(const Scratch&, const RunResult&)> files = {};  // what must hold in the files
};
// Runs `c` in `dir` and checks its status, its console texts and its files.
RunResult runPrepared(const PreparedRun& c, const Scratch& dir);

// The conversation of a regional-curve run of the bundled example's larch.rwl
// with its pith offset file larch.pth, listed in run.lst.
Conversation larchRegionalWithPith();

// True when `shown`, the program's output so far, ends the way the program
// ends a question or a pause, so that it now waits for a line: the prompt
// mark "==> " of the dialogue, "> " (the plot options menu "enter option
// number > ", the file viewer's "<m> "), " : " (the column-format and pith
// offset questions), and the pauses ("Hit RETURN to Continue" and its
// variants). Conversations use it only where the system does not say
// whether the program is reading its input.
bool isPrompt(std::string_view shown);

// The names after "Graph saved as " in a run's console, in order.
std::vector<std::string> savedGraphNames(std::string_view console);

// How many lines a run of the bundled example's `dataFiles` (listed in
// run.lst, every question answered with RETURN) reads before its first plot
// menu, the list file name included.
std::size_t answersBeforeFirstPlotMenu(const std::string& dataFiles);

// The files a run left in `dir` (not those the harness writes itself).
std::set<std::string> outputFiles(const Scratch& dir);
// Every output file of `expected` is in `actual` with the same bytes, and
// no other.
void expectSameFiles(const Scratch& expected, const Scratch& actual);

// Lines of `text`, without line ends.
std::vector<std::string> splitLines(std::string_view text);

}  // namespace sylvanex::e2e
