/*
 * Helpers for fixed-width, blank-padded strings and typed answers; intfrm and answerToInt work as
 * a pair: intfrm shifts an answer left and returns a format whose count answerToInt uses as the
 * field width passed to readIntField.
 */
#include "common/text.h"

#include <cctype>

#include "common/fieldread.h"

namespace sylvanex {

void blank(std::string& s, int n) {
  if (static_cast<int>(s.size()) < n) s.resize(static_cast<std::size_t>(n), ' ');
  for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = ' ';
}

// Fewer than two characters leave s unchanged; passes repeat until one moves nothing, e.g. "A B  "
// with n = 5 becomes "AB   " in the first pass and the second pass changes nothing.
void stringclean(std::string& s, int n) {
  if (n < 2) return;
  if (static_cast<int>(s.size()) < n) s.resize(static_cast<std::size_t>(n), ' ');
  const std::size_t last = static_cast<std::size_t>(n) - 1;  // never replaced
  for (bool moved = true; moved;) {
    moved = false;
    for (std::size_t i = 0; i < last; ++i) {
      if (s[i] == ' ' && s[i + 1] != ' ') {
        for (std::size_t j = i; j < last; ++j) s[j] = s[j + 1];
        moved = true;
      }
    }
  }
}

// Leading blanks are moved to the end, so the length is kept: "  42" becomes "42  " and gives
// "(i2)".
std::string intfrm(std::string& text) {
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == ' ') ++lead;
  text.erase(0, lead);
  text.append(lead, ' ');
  int n = 0;
  for (char c : text)
    if (c != ' ') ++n;
  return "(i" + std::to_string(n) + ")";
}

std::optional<long long> answerToInt(std::string text) {
  std::string format = intfrm(text);
  // The digits between "(i" and ")" are the width; an answer with no non-blank character gives no
  // value before readIntField is called.
  int n = std::stoi(format.substr(2, format.size() - 3));
  if (n == 0) return std::nullopt;
  return readIntField(std::string_view(text).substr(0, static_cast<std::size_t>(n)));
}

std::string_view trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

std::string_view trimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(0, e);
}

std::string toUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool holdsControlCharacters(std::string_view s, bool tabsAllowed) {
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && !(tabsAllowed && c == '\t')) || u == 0x7f) return true;
  }
  return false;
}

}  // namespace sylvanex
