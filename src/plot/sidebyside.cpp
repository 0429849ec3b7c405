/*
 * Runs two drawings at once by forking. The child runs `inChild` and sends any failure back
 * through a pipe as text. The parent runs `here`, then reads the pipe to its end and reaps the
 * child. The parent's own exception is rethrown first; otherwise a child that did not exit with 0
 * becomes a FatalStop rebuilt from its report. If pipe or fork fails, both callables run in order
 * in this process.
 */
#include "plot/sidebyside.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/parallel.h"

namespace sylvanex {

namespace {

// The child's report through the pipe: its exit status (as a decimal line),
// then its lines, each ended by a newline ("\n" inside a line cannot occur:
// console lines hold none).
std::string reportOf(const FatalStop& stop) {
  // With a status s and the lines "" and " x", the report is "s\n\n x\n", so the empty first line
  // survives.
  std::string text = std::to_string(static_cast<int>(stop.status())) + "\n";
  for (const std::string& line : stop.lines()) text += line + "\n";
  return text;
}

void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text, so the loop carries on from `done`; an interrupted
    // call is retried, and any other error or a zero write just ends the report.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Returns at end of file, which comes only once every write end is closed, or on a read error.
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// The FatalStop a child reported, or what a child that ended otherwise says.
FatalStop childStop(const std::string& report, int waitStatus) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < report.size()) {
    const std::size_t end = report.find('\n', at);
    // A trailing newline adds no empty line, because `at` then reaches the size.
    lines.push_back(report.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? report.size() : end + 1;
  }
  if (!lines.empty()) {
    // A first line that is not a number gives status 0.
    const int status = std::atoi(lines.front().c_str());
    lines.erase(lines.begin());
    return FatalStop(lines, static_cast<ExitStatus>(status));
  }
  // An empty report means the child was killed or threw something other than a std::exception, so
  // the wait status supplies the message.
  const std::string how = WIFSIGNALED(waitStatus)
                              ? "it was ended by signal " + std::to_string(WTERMSIG(waitStatus))
                              : "it ended with status " + std::to_string(WEXITSTATUS(waitStatus));
  return FatalStop({"", " The graph drawn beside the other could not be finished: " + how + ".",
                    " The run stops here; the files written so far are kept."},
                   ExitStatus::kDataError);
}

}  // namespace

void drawSideBySide(const std::function<void()>& here, const std::function<void()>& inChild) {
  int channel[2];
  if (::pipe(channel) != 0) {
    here();
    inChild();
    return;
  }
  // Nothing of this process's buffered output may be written twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    here();
    inChild();
    return;
  }
  if (child == 0) {
    ::close(channel[0]);
    // After fork, the child has only the thread that called fork.
    forgetThreadPoolInChild();
    int status = 0;
    try {
      inChild();
    } catch (const FatalStop& stop) {
      writeAll(channel[1], reportOf(stop));
      status = 1;
    } catch (const std::exception& e) {
      writeAll(channel[1],
               reportOf(FatalStop({"", std::string(" ") + e.what()}, ExitStatus::kFatalCondition)));
      status = 1;
    } catch (...) {
      status = 1;
    }
    ::close(channel[1]);
    ::_exit(status);
  }
  ::close(channel[1]);
  std::exception_ptr failure;
  try {
    here();
  } catch (...) {
    failure = std::current_exception();
  }
  // The pipe is drained before waitpid, so a child with a long report never blocks on a full pipe
  // while the parent waits for it.
  const std::string report = readAll(channel[0]);
  ::close(channel[0]);
  int waitStatus = 0;
  while (::waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  // A failure in `here` takes precedence, and the child's report is then dropped.
  if (failure) std::rethrow_exception(failure);
  if (!WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) != 0) throw childStop(report, waitStatus);
}

}  // namespace sylvanex
