#include "e2e/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace sylvanex::e2e {

namespace fs = std::filesystem;

namespace {

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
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

bool Scratch::exists(std::string_view name) const {
  return fs::exists(path_ / name);
}

void Scratch::synth(const std::string& arguments) const {
  std::string command =
      "cd " + quote(path_.string()) + " && " + quote(SYLVANEX_SYNTH_BIN) + " " + arguments;
  if (shell(command) != 0) throw std::runtime_error("sylvanex-synth failed: " + arguments);
}

void Scratch::example(const std::string& dataFiles) const {
  synth("--example .");
  write("run.lst", dataFiles);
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

RunResult run(const Scratch& scratch, std::string_view stdinText, int timeoutSeconds,
              std::string_view arguments) {
  scratch.write(".stdin", stdinText);
  std::string command = "cd " + quote(scratch.path().string()) + " && env -u DISPLAY timeout " +
                        std::to_string(timeoutSeconds) + " " + quote(SYLVANEX_BIN) + " " +
                        std::string(arguments) + " < .stdin > .console 2>&1";
  RunResult result;
  result.status = shell(command);
  result.console = scratch.read(".console");
  return result;
}

Conversation& Conversation::on(std::string_view text, std::string_view answer, int uses) {
  steps_.push_back({std::string(text), std::string(answer), uses});
  return *this;
}

Conversation& Conversation::strict() {
  strict_ = true;
  return *this;
}

Conversation& Conversation::argument(std::string_view argument) {
  arguments_.emplace_back(argument);
  return *this;
}

std::string Conversation::answerFile() const {
  std::string file;
  for (const std::string& a : answers_) file += a + "\n";
  return file;
}

std::vector<std::string> savedGraphNames(std::string_view console) {
  std::vector<std::string> names;
  constexpr std::string_view kMark = "Graph saved as ";
  for (std::size_t at = console.find(kMark); at != std::string_view::npos;
       at = console.find(kMark, at + 1)) {
    const std::size_t from = at + kMark.size();
    names.emplace_back(console.substr(from, console.find('\n', from) - from));
  }
  return names;
}

std::size_t answersBeforeFirstPlotMenu(const std::string& dataFiles) {
  Scratch plain;
  plain.example(dataFiles);
  Conversation talk;
  talk.on("Signal Free list file name", "run.lst");
  talk.run(plain, 600, 40);
  std::size_t before = 0;
  while (before < talk.prompts().size() &&
         talk.prompts()[before].find("plot options menu") == std::string::npos)
    ++before;
  if (before == talk.prompts().size()) throw std::runtime_error("no plot menu in 40 answers");
  return before;
}

RunResult runPrepared(const PreparedRun& c, const Scratch& dir) {
  c.prepare(dir);
  Conversation talk;
  talk.on("Signal Free list file name", "list.lst");
  for (const auto& [question, answer] : c.answers) talk.on(question, answer);
  const RunResult result = talk.run(dir, 300);
  EXPECT_EQ(result.status, c.status) << result.console.substr(0, 6000);
  for (const std::string& text : c.console)
    EXPECT_TRUE(result.contains(text)) << text << "\n" << result.console.substr(0, 6000);
  if (c.files) c.files(dir, result);
  return result;
}

Conversation larchRegionalWithPith() {
  Conversation talk;
  talk.on("Signal Free list file name", "run.lst")
      .on("Opt <8> is default", "-2", -1)
      .on("Use a pith offset file?", "T")
      .on("enter pith offset file name", "larch.pth")
      .on("Enter option number", "1")
      .on("header lines to skip", "0");
  return talk;
}

std::set<std::string> outputFiles(const Scratch& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name != ".stdin" && name != ".console") names.insert(name);
  }
  return names;
}

void expectSameFiles(const Scratch& expected, const Scratch& actual) {
  const std::set<std::string> names = outputFiles(expected);
  EXPECT_EQ(outputFiles(actual), names);
  for (const std::string& name : names)
    EXPECT_TRUE(actual.exists(name) && actual.read(name) == expected.read(name)) << name;
}

bool isPrompt(std::string_view shown) {
  const std::size_t lineEnd = shown.rfind('\n');
  const std::string_view tail =
      lineEnd == std::string_view::npos ? shown : shown.substr(lineEnd + 1);
  auto endsWith = [&](std::string_view end) {
    return tail.size() >= end.size() && tail.substr(tail.size() - end.size()) == end;
  };
  // Questions: the prompt mark of the dialogue, the menus that end in "> "
  // and the questions of the column formats and the pith offset file.
  for (std::string_view end : {"==> ", "> ", " : "})
    if (endsWith(end)) return true;
  // Pauses: every "Hit RETURN ..." text in its spellings.
  for (std::string_view pause : {"Hit RETURN", "Hit Return", "Hit return", "Hit <RET>"})
    if (tail.find(pause) != std::string_view::npos) return true;
  return false;
}

namespace {

// Whether process `pid` is blocked reading its standard input: its main
// thread is in the read system call on descriptor 0 (/proc/PID/syscall:
// the call's number, then its arguments in hexadecimal). No value when the
// system does not say (no such file, or not readable).
std::optional<bool> readsInput(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string number, fd;
  if (!(file >> number)) return std::nullopt;
  if (number == "running") return false;
  if (!(file >> fd)) return std::nullopt;
  // read is call 0 on x86-64 and 63 on aarch64.
  return (number == "0" || number == "63") && std::strtoull(fd.c_str(), nullptr, 16) == 0;
}

// The state letter of a stat file of /proc ('S' asleep, as a process
// blocked reading its input is; 'R' running), or 0 when it cannot be read.
// The command name in parentheses may hold blanks, so the state is the field
// after the last ')'.
char statState(const std::string& path) {
  std::ifstream stat(path);
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return 0;
  return line[close + 2];
}

// The state of process `pid`: asleep ('S') only when every one of its
// threads is; otherwise the first other state met.
char processState(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  const char leader = statState(proc + "/stat");
  if (leader != 'S') return leader;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ec)) {
    const char state = statState(task.path().string() + "/stat");
    if (state != 0 && state != 'S') return state;
  }
  return leader;
}

// Bytes written to the pipe and not yet read by the program.
int unread(int fd) {
  int bytes = 0;
  if (ioctl(fd, FIONREAD, &bytes) != 0) return 0;
  return bytes;
}

// Where the system does not say what a process waits for: a prompt counts
// once no output has come for this long, and a program asleep this long
// after output that ends in no known prompt waits at a read the harness
// does not know.
constexpr auto kSettle = std::chrono::milliseconds(20);
constexpr auto kUnknownPromptAfter = std::chrono::seconds(2);

}  // namespace

RunResult Conversation::run(const Scratch& scratch, int timeoutSeconds, int maxAnswers) {
  answers_.clear();
  prompts_.clear();
  std::vector<char*> argv{const_cast<char*>(SYLVANEX_BIN)};
  for (std::string& a : arguments_) argv.push_back(a.data());
  argv.push_back(nullptr);
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (chdir(scratch.path().c_str()) != 0) _exit(126);
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    dup2(fromChild[1], 2);
    close(toChild[1]);
    close(fromChild[0]);
    unsetenv("DISPLAY");
    execv(SYLVANEX_BIN, argv.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  fcntl(fromChild[0], F_SETFL, O_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);

  RunResult result;
  std::string pending;  // shown since the last answer
  bool inputOpen = true;
  using Clock = std::chrono::steady_clock;
  auto lastOutput = Clock::now();
  auto drain = [&]() {
    char buffer[65536];
    for (;;) {
      ssize_t got = read(fromChild[0], buffer, sizeof buffer);
      if (got <= 0) break;
      result.console.append(buffer, static_cast<std::size_t>(got));
      pending.append(buffer, static_cast<std::size_t>(got));
      lastOutput = Clock::now();
    }
  };
  auto stop = [&](int& status) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    status = -1;
  };
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  bool timedOut = false;
  for (;;) {
    // The pipe is looked at before the program: once the answers are all
    // taken, a program then seen asleep in a read of descriptor 0 started
    // that read after taking them and waits for the next one. (The other
    // way round, a program seen asleep in the read that is about to take
    // the last answer would count as waiting once more.) What the program
    // waits for is taken before the output is read: a program blocked in
    // its read has written everything it will write before it.
    const bool consumed = inputOpen && unread(toChild[1]) == 0;
    const std::optional<bool> reading = readsInput(pid);
    const char state = reading ? 0 : processState(pid);
    drain();
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (Clock::now() > deadline) {
      stop(status);
      timedOut = true;
      break;
    }
    bool waiting = consumed && reading.value_or(false);
    if (!reading) {
      // The system does not say: the output ends in a prompt and the
      // program is asleep (without /proc: the prompt is new and no output
      // follows it). A silent second read (a free-format answer that was
      // blank) shows no new prompt but leaves the program asleep at the old
      // one.
      const bool quiet = Clock::now() - lastOutput >= kSettle;
      const bool prompt = isPrompt(result.console);
      waiting = consumed && prompt && (state == 'S' || (state == 0 && quiet && !pending.empty()));
      if (consumed && !prompt && state == 'S' && Clock::now() - lastOutput > kUnknownPromptAfter) {
        result.unexpected =
            "(waits for input after output that ends in no known prompt) " + pending;
        stop(status);
        break;
      }
    }
    if (waiting) {
      if (static_cast<int>(answers_.size()) >= maxAnswers) {
        close(toChild[1]);
        inputOpen = false;
        continue;
      }
      const Step* match = nullptr;
      for (Step& step : steps_) {
        if (step.uses != 0 && pending.find(step.text) != std::string::npos) {
          if (step.uses > 0) --step.uses;
          match = &step;
          break;
        }
      }
      if (match == nullptr && strict_) {
        result.unexpected = pending;
        stop(status);
        break;
      }
      std::string answer = match != nullptr ? match->answer : std::string();
      answers_.push_back(answer);
      prompts_.push_back(pending);
      pending.clear();
      answer += '\n';
      if (write(toChild[1], answer.data(), answer.size()) < 0) inputOpen = false;
      continue;
    }
    pollfd watch{fromChild[0], POLLIN, 0};
    poll(&watch, 1, 1);
  }
  drain();
  if (inputOpen) close(toChild[1]);
  close(fromChild[0]);
  if (timedOut)
    result.status = 124;
  else if (status == -1)
    result.status = -1;
  else
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
