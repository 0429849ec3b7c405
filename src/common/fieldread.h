// Reading numbers from fixed columns and from free-form (blank or comma
// separated) text, with the rules of formatted input: inside a fixed field
// blanks carry no value (an all-blank field reads as 0), a sign may lead, and
// anything else that is not part of the number makes the field unreadable.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sylvanex {

// Columns `column`..`column`+`width`-1 (1-based) of `line`; columns beyond
// the end of the line read as blanks.
std::string_view fieldAt(std::string_view line, int column, int width);

// Integer field (Iw). Empty or all-blank reads as 0.
std::optional<long long> readIntField(std::string_view field);
// Integer field of a fixed-column file whose fields hold one number each:
// blanks may stand before and after the number, not inside it, so a line
// written free form (" 10 30" across one field) cannot be read as 1030.
// Empty or all-blank reads as 0.
std::optional<long long> readWholeIntField(std::string_view field);
// Real field (Fw.d or Ew.d): with no decimal point in the field the last
// `decimals` digits are the decimals. An exponent may follow ("E+02", "D-1",
// or a sign right after the digits).
std::optional<double> readRealField(std::string_view field, int decimals = 0);

// Items of a free-form record: separated by blanks, tabs or commas.
std::vector<std::string> freeItems(std::string_view line);
// The first word of a line: from its first character that is not a blank or
// a tab up to the next blank or tab (empty when there is none).
std::string_view firstWord(std::string_view line);
// One free-form integer or real (the whole item must be the number).
std::optional<long long> parseFreeInt(std::string_view item);
std::optional<double> parseFreeReal(std::string_view item);
// The first item of a free-form record as an integer or a real.
std::optional<long long> firstFreeInt(std::string_view line);
std::optional<double> firstFreeReal(std::string_view line);

}  // namespace sylvanex
