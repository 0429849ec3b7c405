// Small text helpers for fixed-length, blank-padded names and answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sylvanex {

// Sets the first n characters of s to blanks (s grows to n when shorter).
void blank(std::string& s, int n);

// Removes the blanks inside the first n characters of s by moving the
// characters after each blank one place to the left, pass after pass, until
// no blank is followed by a non-blank. The n-th character itself is never
// replaced, so callers pass names that end in blanks. Used to build file
// names without blanks.
void stringclean(std::string& s, int n);

// Prepares a typed answer for reading as an integer: moves the text to the
// left over its leading blanks, counts its non-blank characters n and returns
// the read format "(i" + n + ")".
std::string intfrm(std::string& text);

// Reads an answer as an integer the way intfrm prepares it: the field is the
// first n characters of the left-shifted text, n = its non-blank count.
// Nothing readable (or nothing at all) gives no value.
std::optional<long long> answerToInt(std::string text);

// The text without leading and trailing blanks.
std::string_view trim(std::string_view s);
// The text without trailing blanks.
std::string_view trimRight(std::string_view s);
std::string toUpper(std::string_view s);
// Whether the text holds a control character (below 32, or 127), a tab
// excepted when `tabsAllowed`: the mark of a binary or UTF-16 file read as text.
bool holdsControlCharacters(std::string_view s, bool tabsAllowed = true);

}  // namespace sylvanex
