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
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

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

 private:
  std::optional<std::string> getLine();

  std::istream& in_;
  std::ostream& out_;
  std::string lastQuestion_;
};

}  // namespace sylvanex
