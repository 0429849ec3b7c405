#include "common/filenames.h"

#include "common/text.h"

namespace sylvanex {

namespace {

// Position of the first "." in the last path component of `name`, or npos.
std::size_t extensionDot(std::string_view name) {
  std::size_t slash = name.find_last_of('/');
  std::size_t from = slash == std::string_view::npos ? 0 : slash + 1;
  return name.find('.', from);
}

}  // namespace

std::string dataFileStem(std::string_view dfile) {
  std::string_view name = trim(dfile);
  return std::string(name.substr(0, extensionDot(name)));
}

std::string logFileName(std::string_view dfile, std::string_view tag) {
  std::string name = dataFileStem(dfile) + "_out_v" + std::string(tag) + ".txt";
  // One blank more than the name: stringclean never replaces the last character.
  const int width = static_cast<int>(name.size()) + 1;
  stringclean(name, width);
  return std::string(trimRight(name));
}

std::string spectraFileName(std::string_view dfile) {
  std::string_view name = trim(dfile).substr(0, 40);
  std::size_t end = name.find(' ');
  std::size_t dot = extensionDot(name);
  if (dot < end) end = dot;
  return std::string(name.substr(0, end)) + "_spectra.txt";
}

}  // namespace sylvanex
