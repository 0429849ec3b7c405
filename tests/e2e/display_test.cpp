// Graph windows on a virtual display (Xvfb), driven with xdotool: every graph
// says on the console how to go on before it waits in its window, waits there
// until RETURN is pressed in the window, and keys typed into the terminal
// meanwhile do not answer the next menu; a lost display ends the run with a
// message and status 1; each window's title and the menu after it name the
// graph. Skipped where Xvfb or xdotool is not installed. A DISPLAY that does
// not open is found before the first question.
//
// SYLVANEX_SCREENSHOT=file.png keeps a screenshot of the first window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

using namespace std::chrono_literals;

const std::string kHint = "Graph window: press RETURN in the window";

bool installed(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// An Xvfb server on a free display number, ended with the test.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
      const std::string fd = std::to_string(ready[1]);
      // -noreset: the server would otherwise reset whenever its last client
      // leaves (between two graphs) and refuse the next one meanwhile.
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    // Xvfb writes its display number and a line end (in two writes; it
    // ends itself if the second one fails, so the pipe stays open to the end).
    ready_ = ready[0];
    std::string number;
    pollfd wait{ready_, POLLIN, 0};
    char c = 0;
    while (number.find('\n') == std::string::npos && ::poll(&wait, 1, 20000) == 1 &&
           ::read(ready_, &c, 1) == 1)
      number += c;
    if (number.find('\n') != std::string::npos)
      name_ = ":" + std::to_string(std::atoi(number.c_str()));
    // It may still refuse clients for a moment after that.
    for (int tries = 0; !name_.empty() && tries < 200; ++tries) {
      if (!client("xdotool getdisplaygeometry").empty()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    name_.clear();
  }
  ~VirtualDisplay() {
    if (ready_ >= 0) ::close(ready_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

  // Runs an X client command line on this display; its standard output.
  std::string client(const std::string& command) const {
    const std::string line = "DISPLAY=" + name_ + " timeout 20 " + command + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(line.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
      ::pclose(p);
    }
    return out;
  }
  // The PLplot window shown now (waits for one to appear); empty if none.
  std::string graphWindow() const {
    const std::vector<std::string> ids =
        splitLines(client("xdotool search --sync --name '^Sylvanex: '"));
    return ids.empty() ? std::string() : ids.back();
  }

 private:
  pid_t pid_ = -1;
  int ready_ = -1;
  std::string name_;
};

// The program started on a display in `dir`, its console read as it comes.
// Standard input is `input` (a file in `dir`) or, when empty, a
// pseudo-terminal whose keyboard side is type().
class Program {
 public:
  Program(const Scratch& dir, const VirtualDisplay& display, const std::string& input) {
    int out[2] = {-1, -1};
    int terminal = -1, keyboard = -1;
    if (input.empty()) {
      if (::openpty(&keyboard, &terminal, nullptr, nullptr, nullptr) != 0) return;
    } else if (::pipe(out) != 0) {
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      ::setenv("DISPLAY", display.name().c_str(), 1);
      // The window libraries keep memory to the end of the process, and a lost
      // display leaves the plot library's; neither is the program's to free.
      const char* asan = std::getenv("ASAN_OPTIONS");
      ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
      if (terminal >= 0) {
        ::setsid();
        ::ioctl(terminal, TIOCSCTTY, 0);
        for (int fd : {0, 1, 2}) ::dup2(terminal, fd);
      } else {
        ::dup2(::open(input.c_str(), O_RDONLY), 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
      }
      ::execl(SYLVANEX_BIN, SYLVANEX_BIN, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (terminal >= 0) {
      ::close(terminal);
      console_ = keyboard;
    } else {
      ::close(out[1]);
      console_ = out[0];
    }
    ::fcntl(console_, F_SETFL, O_NONBLOCK);
  }
  ~Program() {
    if (running()) ::kill(pid_, SIGKILL);
    if (pid_ > 0 && status_ < 0) ::waitpid(pid_, nullptr, 0);
    if (console_ >= 0) ::close(console_);
  }

  const std::string& console() const { return text_; }
  int count(const std::string& what) const {
    int n = 0;
    for (auto at = text_.find(what); at != std::string::npos; at = text_.find(what, at + 1)) ++n;
    return n;
  }
  void type(const std::string& keys) { (void)!::write(console_, keys.data(), keys.size()); }

  bool running() {
    if (pid_ <= 0 || status_ >= 0) return false;
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) != pid_) return true;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return false;
  }
  // Reads the console until `done` holds or the program has ended (then
  // whatever it still wrote) or `limit` has passed; true when `done` holds.
  bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      pump();
      if (done()) return true;
      if (!running()) {
        pump();
        return done();
      }
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
  }
  int status() {
    until([] { return false; }, 60s);
    return status_;
  }

 private:
  void pump() {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(console_, buffer, sizeof buffer)) > 0)
      text_.append(buffer, static_cast<std::size_t>(got));
  }

  pid_t pid_ = -1;
  int console_ = -1;
  int status_ = -1;
  std::string text_;
};

class GraphWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!installed("Xvfb") || !installed("xdotool"))
      GTEST_SKIP() << "Xvfb and xdotool are needed for the graph window tests";
    display_ = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
    dir_.example("pine.rwl\n");
  }

  Scratch dir_;
  std::unique_ptr<VirtualDisplay> display_;
};

TEST_F(GraphWindows, EachGraphWaitsInItsWindowUntilReturnIsPressedThere) {
  dir_.write("answers.txt", Script().answer("run.lst").returns(400).text());
  Program program(dir_, *display_, "answers.txt");
  int windows = 0;
  std::vector<std::string> titles;
  while (program.until([&] { return program.count(kHint) > windows; })) {
    ++windows;
    const std::string window = display_->graphWindow();
    ASSERT_FALSE(window.empty()) << "no window after the hint";
    // The window's title names the data set and the graph; the menu after
    // it names the same graph.
    std::string title = display_->client("xdotool getwindowname " + window);
    if (!title.empty() && title.back() == '\n') title.pop_back();
    EXPECT_TRUE(title.starts_with("Sylvanex: pine.rwl: ")) << title;
    titles.push_back(title.substr(std::string_view("Sylvanex: ").size()));
    // The hint is the last thing shown, and it stays so: the graph waits.
    const std::size_t shown = program.console().size();
    std::this_thread::sleep_for(300ms);
    program.until([] { return false; }, 1ms);
    EXPECT_EQ(program.console().size(), shown) << "went on without RETURN in the window";
    EXPECT_TRUE(program.running());
    if (windows == 1) {
      if (const char* shot = std::getenv("SYLVANEX_SCREENSHOT"))
        display_->client(std::string("import -window root ") + shot);
      // neither a click nor Space nor Escape goes on
      display_->client("xdotool mousemove --window " + window + " 100 100 click 1");
      display_->client("xdotool key --window " + window + " space Escape");
      std::this_thread::sleep_for(200ms);
      program.until([] { return false; }, 1ms);
      EXPECT_EQ(program.console().size(), shown);
    }
    display_->client("xdotool key --window " + window + " Return");
  }
  EXPECT_EQ(program.status(), 0) << program.console();
  // Every graph of the run had its window: the graphs with a menu (the menu
  // follows the hint) and those without.
  EXPECT_GE(windows, program.count("plot options menu"));
  EXPECT_GT(windows, 10);
  EXPECT_EQ(program.count(kHint), windows);
  EXPECT_TRUE(dir_.exists("pine_crns_col.txt"));
  // Every window was followed by the menu of its own graph, but for the
  // three Original and Final graphs, which have none on the screen.
  std::vector<std::string> menus, withMenu;
  for (const std::string& line : splitLines(program.console()))
    if (line.starts_with(" Graph: ")) menus.push_back(line.substr(8));
  for (const std::string& title : titles)
    if (title.find(": Original and Final Signal Free ") == std::string::npos)
      withMenu.push_back(title);
  EXPECT_EQ(menus, withMenu);
  EXPECT_EQ(titles.size(), withMenu.size() + 3);
}

TEST_F(GraphWindows, LostDisplayEndsTheRunWithAMessageAndStatusOne) {
  const std::string input = Script().answer("run.lst").returns(400).text();
  dir_.write("answers.txt", input);
  Program program(dir_, *display_, "answers.txt");
  ASSERT_TRUE(program.until([&] { return program.count(kHint) > 0; })) << program.console();
  // Closing the program's connection from outside, as a display that goes away.
  display_->client("xdotool windowkill " + display_->graphWindow());
  EXPECT_EQ(program.status(), 1) << program.console();
  EXPECT_NE(program.console().find(" Graphs cannot go on: the connection to the display was lost "
                                   "while a graph was shown."),
            std::string::npos)
      << program.console();
  // No data set was finished, so no run-wide file was begun (none is left
  // half written), and the answer file holds what was read.
  EXPECT_FALSE(dir_.exists("STD_Crns.txt"));
  EXPECT_FALSE(dir_.exists("STD_Crns.txt.part"));
  const std::string answers = dir_.read("run_answers.txt");
  EXPECT_GT(answers.size(), 0u);
  EXPECT_EQ(input.rfind(answers, 0), 0u);
}

TEST_F(GraphWindows, KeysTypedIntoTheTerminalMeanwhileDoNotAnswerTheMenu) {
  // How many answers come before the first graph (a run without display).
  const std::size_t before = answersBeforeFirstPlotMenu("pine.rwl\n");

  Program program(dir_, *display_, "");
  program.type("run.lst\n" + std::string(before - 1, '\n'));
  ASSERT_TRUE(program.until([&] { return program.count(kHint) > 0; })) << program.console();
  const std::string window = display_->graphWindow();
  program.type("\n");  // RETURN in the terminal while the window waits
  std::this_thread::sleep_for(200ms);
  display_->client("xdotool key --window " + window + " Return");
  ASSERT_TRUE(program.until([&] {
    return program.console().find("enter option number") != std::string::npos;
  })) << program.console();
  EXPECT_NE(program.console().find("What was typed in this terminal while the graph was shown has "
                                   "been ignored."),
            std::string::npos);
  // The menu still waits for its answer: "s" saves this graph.
  program.type("s\n");
  EXPECT_TRUE(program.until([&] {
    return program.console().find("Graph saved as pine_mean_segment_length_and_age.ps") !=
           std::string::npos;
  })) << program.console();
}

TEST(DisplayThatDoesNotOpen, IsReportedBeforeTheFirstQuestion) {
  // No X server answers on display 65000: the run stops at once with a
  // message that says how to run without windows, and asks nothing.
  Scratch dir;
  dir.example("pine.rwl\n");
  dir.write(".stdin", "run.lst\n");
  const std::string command = "cd '" + dir.path().string() +
                              "' && DISPLAY=:65000 timeout 60 " SYLVANEX_BIN
                              " < .stdin > .console 2>&1";
  const int raw = std::system(command.c_str());
  const std::string console = dir.read(".console");
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << console;
  EXPECT_NE(console.find("The display \":65000\" (DISPLAY) cannot be opened"), std::string::npos)
      << console;
  EXPECT_NE(console.find("Unset DISPLAY (or run with --graphs=none) for a run without windows."),
            std::string::npos);
  EXPECT_EQ(console.find("list file name"), std::string::npos) << console;
  EXPECT_FALSE(dir.exists("STD_Crns.txt"));
  // Without windows the same display is no obstacle.
  const std::string none = "cd '" + dir.path().string() +
                           "' && DISPLAY=:65000 timeout 600 " SYLVANEX_BIN
                           " --graphs=none < .stdin > .console 2>&1";
  const int rawNone = std::system(none.c_str());
  EXPECT_NE(dir.read(".console").find("list file name"), std::string::npos);
  (void)rawNone;
}

}  // namespace
}  // namespace sylvanex::e2e
