// Where a data set's files go. The engine never opens a file by itself: it
// asks the sink it is handed for a file by its name and writes text through
// the stream it gets. FileSink writes real files (the names hold the data
// set's path); NullSink writes nothing, for a caller that wants the results
// only. Its diagnostic files the engine names by what they hold
// (DiagnosticFiles), so the stages compose no file names.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "common/textfile.h"

namespace sylvanex {

// One text file being written.
class TextOut {
 public:
  virtual ~TextOut() = default;
  virtual std::ostream& stream() = 0;
  // Writes text + newline.
  void line(std::string_view text) { stream() << text << '\n'; }
  // The file is complete: what was written has reached it. A write that
  // failed stops the run (FatalStop naming the file).
  virtual void close() = 0;
};

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // A new file of this name, replacing any earlier one: a result file takes
  // its name only when complete (FileMode::kResult), a record (the log) is
  // written line by line, so that a run stopped on the way leaves it.
  std::unique_ptr<TextOut> create(const std::string& name, FileMode mode = FileMode::kResult) {
    return open(name, mode);
  }
  // A file that collects one block per data set (the run-wide chronology
  // files): started at its first use and kept by the sink, so the blocks of
  // later data sets follow. The sink completes it when it ends.
  virtual TextOut& collection(const std::string& name) = 0;

 protected:
  virtual std::unique_ptr<TextOut> open(const std::string& name, FileMode mode) = 0;
};

// A text file of the file system (an OutputFile).
class FileText : public TextOut {
 public:
  FileText(const std::string& name, FileMode mode) : file_(name, mode) {}
  std::ostream& stream() override { return file_.stream(); }
  void close() override { file_.close(); }
  OutputFile& file() { return file_; }

 private:
  OutputFile file_;
};

// Text written to an OutputFile opened and closed by someone else (the log
// of a data set, the run-wide files of the dialogue); close() only checks it.
class BorrowedText : public TextOut {
 public:
  explicit BorrowedText(OutputFile& file) : file_(file) {}
  std::ostream& stream() override { return file_.stream(); }
  void close() override { file_.check(); }

 private:
  OutputFile& file_;
};

// Files of the file system, by the names the engine gives them: relative
// names in `folder` (the current one when empty), absolute names as they are.
class FileSink : public OutputSink {
 public:
  explicit FileSink(std::string folder = {}) : folder_(std::move(folder)) {}
  TextOut& collection(const std::string& name) override;
  // Completes the collections (also at destruction, where a failure is not
  // reported). A block written to a collection is checked when the engine
  // closes its text; the file stays open for the next data set's block.
  void closeCollections();
  ~FileSink() override;

 protected:
  std::unique_ptr<TextOut> open(const std::string& name, FileMode mode) override;

 private:
  // A collection: its file, open until closeCollections, and the text that
  // checks each block written to it.
  struct Collection {
    explicit Collection(const std::string& path) : file(path) {}
    OutputFile file;
    BorrowedText blocks{file};
  };
  std::string pathOf(const std::string& name) const;
  std::string folder_;
  std::map<std::string, std::unique_ptr<Collection>> collections_;
};

// Nothing is written.
class NullSink : public OutputSink {
 public:
  TextOut& collection(const std::string& name) override;

 protected:
  std::unique_ptr<TextOut> open(const std::string& name, FileMode mode) override;

 private:
  std::unique_ptr<TextOut> collection_;
};

// The engine's diagnostic files of one data set.
enum class Diagnostic {
  kStandardData,       // the measurements of the first pass ("_STD_RAW_Data.txt")
  kStandardCurves,     // their curves ("_STD_RAW_Curves.txt")
  kStandardIndices,    // their indices ("_STD_RAW_Ratios.txt" or "_STD_RAW_Resids.txt")
  kSignalFreeData,     // the signal-free series of the kept iteration ("_SSF_RAW_Data.txt")
  kSignalFreeCurves,   // its curves
  kSignalFreeIndices,  // its indices
  kRegionalCurves,     // the regional-curve history ("_RCScurves.txt")
  kStandardRbar,       // RBAR table of the standard chronology ("_Std_RBAR.txt")
  kSignalFreeRbar,     // RBAR table of the signal-free chronology ("_Ssf_RBAR.txt")
};

// The diagnostic files by what they hold, named after the data set: its stem
// followed by the file's suffix. Residuals of power-transformed data have
// "PTR" where the others have "RAW" (ratios keep "RAW" whatever the data);
// the RBAR table of the raw data average is "_Raw_RBAR.txt".
class DiagnosticFiles {
 public:
  struct Naming {
    std::string stem;
    bool ratios = true;
    bool ptrans = false;
    bool rawMean = false;
  };
  DiagnosticFiles(OutputSink& sink, Naming naming) : sink_(sink), naming_(std::move(naming)) {}

  std::string name(Diagnostic which) const;
  std::unique_ptr<TextOut> create(Diagnostic which) { return sink_.create(name(which)); }

 private:
  OutputSink& sink_;
  Naming naming_;
};

}  // namespace sylvanex
