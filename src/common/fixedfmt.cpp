#include "common/fixedfmt.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sylvanex {

namespace {

std::string stars(int width) {
  return std::string(static_cast<std::size_t>(width > 0 ? width : 0), '*');
}

std::string rightAlign(const std::string& text, int width) {
  if (static_cast<int>(text.size()) > width) return stars(width);
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

}  // namespace

std::string fmtI(long long value, int width) {
  std::string field;
  appendI(field, value, width);
  return field;
}

void appendI(std::string& line, long long value, int width) {
  // Written straight into the line: the diagnostic files hold hundreds of
  // thousands of these.
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  const auto length = static_cast<int>(end - digits);
  if (ec != std::errc() || length > width) {
    line.append(static_cast<std::size_t>(width > 0 ? width : 0), '*');
    return;
  }
  line.append(static_cast<std::size_t>(width - length), ' ');
  line.append(digits, static_cast<std::size_t>(length));
}

std::string fmtF(double value, int width, int decimals) {
  if (!std::isfinite(value)) return stars(width);
  char buffer[512];
  // The digits of printf's "%.*f" (to_chars converts as printf does in the
  // C locale), without its format parsing.
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text;
  if (ec == std::errc()) {
    text.assign(buffer, end);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    text = buffer;
  }
  if (static_cast<int>(text.size()) > width) {
    // Without room for it the zero before the decimal point is dropped.
    if (text.rfind("0.", 0) == 0) {
      text.erase(0, 1);
    } else if (text.rfind("-0.", 0) == 0) {
      text.erase(1, 1);
    }
  }
  return rightAlign(text, width);
}

std::string fmtE(double value, int width, int decimals) {
  if (!std::isfinite(value)) return stars(width);
  // Fortran form 0.dddE+xx: mantissa in [0.1, 1).
  int exponent = 0;
  std::string digits(static_cast<std::size_t>(decimals), '0');
  if (value != 0.0) {
    char buffer[64];
    // %.*e gives d.ddd...e+xx with decimals-1 digits after the point, so the
    // rounding to `decimals` significant digits is done by the library.
    std::snprintf(buffer, sizeof buffer, "%.*e", decimals > 0 ? decimals - 1 : 0, std::fabs(value));
    std::string text = buffer;
    std::size_t e = text.find('e');
    digits.clear();
    for (std::size_t i = 0; i < e; ++i)
      if (text[i] != '.') digits += text[i];
    exponent = std::atoi(text.c_str() + e + 1) + 1;
  }
  std::string text;
  if (value < 0) text += '-';
  text += "0.";
  text += digits;
  char exp[16];
  if (std::abs(exponent) <= 99) {
    std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  } else {
    std::snprintf(exp, sizeof exp, "%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
  }
  text += exp;
  return rightAlign(text, width);
}

std::string fmtText(std::string_view text, int width) {
  std::string out(text.substr(0, static_cast<std::size_t>(width)));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

void padTo(std::string& line, int column) {
  if (static_cast<int>(line.size()) < column - 1)
    line.resize(static_cast<std::size_t>(column - 1), ' ');
}

}  // namespace sylvanex
