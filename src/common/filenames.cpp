#include "common/filenames.h"

#include <filesystem>

#include "common/text.h"

namespace sylvanex {

namespace {

// Where the last path component of `name` starts.
std::size_t fileNameStart(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// Position of the first "." in the last path component of `name`, or npos.
std::size_t extensionDot(std::string_view name) {
  return name.find('.', fileNameStart(name));
}

std::string numbered(std::string stem, int number) {
  return number > 1 ? stem + "_" + std::to_string(number) : stem;
}

std::string logName(std::string_view stem, std::string_view tag) {
  // Blanks go from the file name only: a folder such as "my data" must stay
  // the folder it is.
  const std::size_t start = fileNameStart(stem);
  std::string name = std::string(stem.substr(start)) + "_out_v" + std::string(tag) + ".txt";
  // One blank more than the name: stringclean never replaces the last character.
  const int width = static_cast<int>(name.size()) + 1;
  stringclean(name, width);
  return std::string(stem.substr(0, start)) + std::string(trimRight(name));
}

// The spectra stem: the first 40 characters of the name, its last component
// cut at the first blank or ".".
std::string spectraStem(std::string_view dfile) {
  std::string_view name = trim(dfile).substr(0, 40);
  const std::size_t start = fileNameStart(name);
  std::size_t end = name.find(' ', start);
  const std::size_t dot = extensionDot(name);
  if (dot < end) end = dot;
  return std::string(name.substr(0, end));
}

std::string pathKey(const std::string& kind, const std::string& name) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(name, error);
  if (error) path = name;
  return kind + path.lexically_normal().string();
}

}  // namespace

std::string dataFileStem(std::string_view dfile) {
  std::string_view name = trim(dfile);
  return std::string(name.substr(0, extensionDot(name)));
}

std::string logFileName(std::string_view dfile, std::string_view tag) {
  return logName(dataFileStem(dfile), tag);
}

std::string spectraFileName(std::string_view dfile) {
  return spectraStem(dfile) + "_spectra.txt";
}

OutputNames outputNames(std::string_view dfile, std::string_view tag, int number) {
  OutputNames names;
  names.number = number;
  names.stem = numbered(dataFileStem(dfile), number);
  names.log = logName(names.stem, tag);
  names.spectra = numbered(spectraStem(dfile), number) + "_spectra.txt";
  return names;
}

OutputNames OutputNameBook::claim(std::string_view dfile, std::string_view tag) {
  for (int number = 1;; ++number) {
    OutputNames names = outputNames(dfile, tag, number);
    const std::string keys[] = {pathKey("stem:", names.stem), pathKey("log:", names.log),
                                pathKey("spectra:", names.spectra)};
    bool free = true;
    for (const std::string& key : keys) free = free && !taken_.contains(key);
    if (!free) continue;
    for (const std::string& key : keys) taken_.insert(key);
    return names;
  }
}

}  // namespace sylvanex
