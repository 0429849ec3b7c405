/*
 * Implements the console's output helpers, its line reading and its recording of answers. Every
 * read passes through getLine, which flushes pending output so that a prompt shows before the
 * wait, drops a trailing carriage return and hands the line to record. ask and askWithDefault
 * build on readLine, which turns end of input into a FatalStop. Lines read before recordAnswersTo
 * are held in unrecorded_ and written first once the file is given.
 */
#include "common/console.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <istream>
#include <ostream>

#include "common/fatal.h"

namespace sylvanex {

Console::Console(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

void Console::say(std::string_view text) {
  out_ << ' ' << text << '\n';
}

void Console::put(std::string_view text) {
  out_ << text << '\n';
}

void Console::write(std::string_view text) {
  out_ << text;
}

std::string Console::promptLine(std::string_view question, int column) {
  std::string line = " ";
  line += question;
  // Example: question "Name" at column 50 becomes " Name" padded to 49 characters, so "==> "
  // begins at character 50.
  if (static_cast<int>(line.size()) < column - 1)
    line.resize(static_cast<std::size_t>(column - 1), ' ');
  line += "==> ";
  return line;
}

std::string Console::markedText(std::string_view text, int column, std::string_view mark) {
  std::string line(text);
  // Two less than the column because say and ask add the leading blank: at column 50 the text is
  // padded to 48, and after that blank the mark starts at 50.
  if (static_cast<int>(line.size()) < column - 2)
    line.resize(static_cast<std::size_t>(column - 2), ' ');
  line += mark;
  return line;
}

std::optional<std::string> Console::getLine() {
  // Flushing shows a prompt written without a line end before the read waits.
  out_.flush();
  std::string line;
  if (!std::getline(in_, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  record(line);
  return line;
}

void Console::record(const std::string& line) {
  if (answers_ == nullptr) {
    unrecorded_.push_back(line);
    return;
  }
  OutputFile& answers = *answers_;
  answers.line(line);
  try {
    answers.check();
  } catch (...) {
    answers_ = nullptr;  // the stop that follows reads no more into a broken file
    throw;
  }
}

void Console::recordAnswersTo(OutputFile& answers) {
  answers_ = &answers;
  // The held lines go first, so the file keeps the order in which lines were read.
  for (const std::string& line : unrecorded_) answers.line(line);
  unrecorded_.clear();
  answers.check();
}

bool Console::discardTypeAhead() {
  if (terminal_ < 0) return false;
  int pending = 0;
  // FIONREAD gives the number of bytes waiting; when the query fails or nothing waits, nothing is
  // discarded and the result is false.
  if (::ioctl(terminal_, FIONREAD, &pending) != 0 || pending <= 0) return false;
  ::tcflush(terminal_, TCIFLUSH);
  return true;
}

std::string Console::readLine(std::string_view what) {
  if (auto line = getLine()) return *line;
  // With no `what`, the last question asked names the message, with its trailing padding blanks
  // removed.
  std::string question(what.empty() ? std::string_view(lastQuestion_) : what);
  while (!question.empty() && question.back() == ' ') question.pop_back();
  // Ends the prompt line that ask left open.
  out_ << '\n';
  throw FatalStop({" End of input while waiting for an answer" +
                       (question.empty() ? std::string() : " to: " + question),
                   " The run stops here."},
                  ExitStatus::kEndOfInput);
}

std::string Console::ask(std::string_view question, int column) {
  lastQuestion_ = std::string(question);
  out_ << promptLine(question, column);
  return readLine(question);
}

std::string Console::askWithDefault(std::string_view question, std::string_view defaultText,
                                    int width, int column) {
  std::string answer = ask(question, column);
  if (static_cast<int>(answer.size()) > width) answer.resize(static_cast<std::size_t>(width));
  // Example: with width 10 and default "N", an empty answer becomes "N" and " x" becomes "Nx".
  if (answer.empty() || answer.front() == ' ') {
    if (answer.size() < defaultText.size()) answer.resize(defaultText.size(), ' ');
    answer.replace(0, defaultText.size(), defaultText);
  }
  return answer;
}

void Console::pause(std::string_view text) {
  out_ << text;
  // At end of input only the pause line is ended, and the run goes on.
  if (!getLine()) out_ << '\n';
}

}  // namespace sylvanex
