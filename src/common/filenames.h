// Names of the files derived from a data file name.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace sylvanex {

// The stem that names a data set's log, tables and diagnostic files: the data
// file name without blanks at its ends, up to (not including) the first "."
// of its last path component; the whole name when that component has no ".".
// Looking for the dot only in the last component keeps names such as
// "../data/site.rwl" from losing everything but their folder part (they give
// "../data/site", so the outputs land beside the data file).
std::string dataFileStem(std::string_view dfile);

// The log file: stem + "_out_v" + tag + ".txt" with every blank of the file
// name removed; the folders of the path keep theirs.
std::string logFileName(std::string_view dfile, std::string_view tag);

// The spectra file: the name up to the first blank or the first "." of its
// last path component, among its first 40 characters, then "_spectra.txt".
std::string spectraFileName(std::string_view dfile);

// The names of one data set's output files.
struct OutputNames {
  std::string stem;     // prefix of the tables, the Tucson file and the diagnostic files
  std::string log;      // the log file
  std::string spectra;  // the spectra file
  int number = 1;       // 1: the names as derived; n > 1: every stem followed by "_n"
};

// The names derived from `dfile`; `number` > 1 puts "_" + number after each
// stem, so "site.b.rwl" with number 2 gives "site_2", "site_2_out_v...txt"
// and "site_2_spectra.txt".
OutputNames outputNames(std::string_view dfile, std::string_view tag, int number = 1);

// The output names handed out in one run. A data set whose names (its stem,
// its log or its spectra file) would be those of an earlier data set gets
// the first free number instead, so no data set overwrites another's files.
// Names are compared as the paths they stand for ("./site" is "site").
class OutputNameBook {
 public:
  OutputNames claim(std::string_view dfile, std::string_view tag);

 private:
  std::set<std::string> taken_;
};

}  // namespace sylvanex
