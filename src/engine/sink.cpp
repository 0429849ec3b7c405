/*
 * Turns the names the engine asks for into output, either real files or nothing. FileSink puts
 * relative names under its folder and opens a new FileText for each file. It keeps one Collection
 * per name in a map, made on first use, so later data sets add blocks to the same open file.
 * FileSink's destructor closes those files and ignores a FatalStop. NullSink hands out texts that
 * discard everything, and DiagnosticFiles::name builds a file name from the stem, the pass, the
 * index mode and the kind of file.
 */
#include "engine/sink.h"

#include <filesystem>
#include <streambuf>
#include <utility>

#include "common/fatal.h"

namespace sylvanex {

namespace {

// A stream buffer that takes everything and keeps nothing.
class Discard : public std::streambuf {
 protected:
  // Returning not_eof(c) reports success for every character, EOF included, so the stream never
  // marks a failure.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class DiscardedText : public TextOut {
 public:
  std::ostream& stream() override { return stream_; }
  void close() override {}

 private:
  Discard buffer_;
  // Declared after buffer_, so the buffer is built before the stream that points to it.
  std::ostream stream_{&buffer_};
};

}  // namespace

std::string FileSink::pathOf(const std::string& name) const {
  // With folder "out", "a.txt" becomes "out/a.txt"; an absolute name or an empty folder leaves the
  // name as it is.
  if (folder_.empty() || std::filesystem::path(name).is_absolute()) return name;
  return (std::filesystem::path(folder_) / name).string();
}

std::unique_ptr<TextOut> FileSink::open(const std::string& name, FileMode mode) {
  return std::make_unique<FileText>(pathOf(name), mode);
}

TextOut& FileSink::collection(const std::string& name) {
  // operator[] adds an empty pointer for a new name, so only the first call opens the file and
  // later calls get the same blocks.
  std::unique_ptr<Collection>& c = collections_[name];
  if (!c) c = std::make_unique<Collection>(pathOf(name));
  return c->blocks;
}

void FileSink::closeCollections() {
  for (auto& [name, c] : collections_) c->file.close();
}

FileSink::~FileSink() {
  // As the dialogue does when a run stops: the blocks of the data sets
  // finished are kept; a failure here has no one to be told to.
  for (auto& [name, c] : collections_) {
    try {
      c->file.close();
    } catch (const FatalStop&) {
    }
  }
}

std::unique_ptr<TextOut> NullSink::open(const std::string&, FileMode) {
  return std::make_unique<DiscardedText>();
}

TextOut& NullSink::collection(const std::string&) {
  // Every collection name shares this one discarding text.
  if (!collection_) collection_ = std::make_unique<DiscardedText>();
  return *collection_;
}

std::string DiagnosticFiles::name(Diagnostic which) const {
  const std::string& stem = naming_.stem;
  // Power-transformed names belong to residuals only: ratios of transformed
  // data keep the RAW names.
  const std::string mode = !naming_.ratios && naming_.ptrans ? "_PTR_" : "_RAW_";
  const std::string index = naming_.ratios ? "Ratios" : "Resids";
  auto series = [&](const char* pass, const std::string& kind) {
    return stem + pass + mode + kind + ".txt";
  };
  switch (which) {
    case Diagnostic::kStandardData:
      return series("_STD", "Data");
    case Diagnostic::kStandardCurves:
      return series("_STD", "Curves");
    case Diagnostic::kStandardIndices:
      return series("_STD", index);
    case Diagnostic::kSignalFreeData:
      return series("_SSF", "Data");
    case Diagnostic::kSignalFreeCurves:
      return series("_SSF", "Curves");
    case Diagnostic::kSignalFreeIndices:
      return series("_SSF", index);
    case Diagnostic::kRegionalCurves:
      return stem + "_RCScurves.txt";
    case Diagnostic::kStandardRbar:
      return stem + (naming_.rawMean ? "_Raw_RBAR.txt" : "_Std_RBAR.txt");
    case Diagnostic::kSignalFreeRbar:
      return stem + "_Ssf_RBAR.txt";
  }
  // Reached only with a value outside the enumerators.
  return stem;
}

}  // namespace sylvanex
