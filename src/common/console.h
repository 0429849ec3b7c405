// The console: every question and message of the program goes through one
// Console, built on the process's standard streams in main and on string
// streams in tests.
//
// Layout conventions: console lines begin with one blank column, so `say`
// adds that blank; `put` writes a line exactly as given for fixed layouts.
// A question is written after one blank, padded so that the prompt mark
// "==> " starts at the given column (50 unless stated), and the cursor stays
// on the line. One line is read per answer; a trailing carriage return (a
// file with Windows line ends) is dropped.
//
// End of input: at a question the run stops (FatalStop with
// ExitStatus::kEndOfInput) and never loops; at a pause the run goes on.
//
// Answer file: every line read, at a question or a pause, is also written to
// the answer file as it was read (without its line end), so that the file
// given back on standard input repeats the run.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/textfile.h"

namespace sylvanex {

class Console {
 public:
  Console(std::istream& in, std::ostream& out);

  std::ostream& out() { return out_; }

  // One line with the leading blank column: " " + text + newline.
  void say(std::string_view text = {});
  // One line exactly as given: text + newline.
  void put(std::string_view text = {});
  // Text without a line end (for prompts that end in their own text).
  void write(std::string_view text);

  // Writes the question with "==> " at `column` (1-based) and reads one line.
  std::string ask(std::string_view question, int column = 50);
  // Like ask, for answers read into a buffer of `width` characters: the
  // answer is cut to `width`, and when its first character is blank (an
  // empty answer included) `defaultText` is written over its start.
  std::string askWithDefault(std::string_view question, std::string_view defaultText,
                             int width = 10, int column = 50);
  // Reads one line without writing anything first; `what` names the question
  // in the end-of-input message.
  std::string readLine(std::string_view what = {});
  // Writes `text` (no line end) and waits for RETURN. End of input goes on.
  void pause(std::string_view text);

  // First character of an answer, blank for an empty one.
  static char first(std::string_view answer) { return answer.empty() ? ' ' : answer.front(); }

  // `text` followed by `mark` so that, written by say() or asked by ask()
  // (which add the leading blank), the mark stands at `column` (1-based): the
  // menu lines that show a choice's value in a column of their own.
  static std::string markedText(std::string_view text, int column, std::string_view mark);

  // The prompt line of a question without reading: " " + question padded so
  // that "==> " starts at `column`.
  static std::string promptLine(std::string_view question, int column = 50);

  // From now on every line read is also written to `answers` and flushed at
  // once, so the file is complete however the run ends. The lines read
  // before (the list file question comes before the file can be named) are
  // written first. The file must stay open until stopRecording().
  void recordAnswersTo(OutputFile& answers);
  void stopRecording() { answers_ = nullptr; }

  // `fd` is the file descriptor of the input when it is a terminal.
  void setTerminal(int fd) { terminal_ = fd; }
  // Throws away what was typed into the terminal while the program was not
  // asking (RETURN pressed there while a graph waited in its window would
  // otherwise answer the next question unseen). True when anything was
  // thrown away. Input from a file or a pipe is never touched.
  bool discardTypeAhead();

 private:
  std::optional<std::string> getLine();
  void record(const std::string& line);

  std::istream& in_;
  std::ostream& out_;
  std::string lastQuestion_;
  OutputFile* answers_ = nullptr;
  std::vector<std::string> unrecorded_;  // lines read before the answer file was given
  int terminal_ = -1;
};

}  // namespace sylvanex
