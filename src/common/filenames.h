// Names of the files derived from a data file name.
#pragma once

#include <string>
#include <string_view>

namespace sylvanex {

// The stem that names a data set's log, tables and diagnostic files: the data
// file name without blanks at its ends, up to (not including) the first "."
// of its last path component; the whole name when that component has no ".".
// Looking for the dot only in the last component keeps names such as
// "../data/site.rwl" from losing everything but their folder part (they give
// "../data/site", so the outputs land beside the data file, distinct for
// every data set).
std::string dataFileStem(std::string_view dfile);

// The log file: stem + "_out_v" + tag + ".txt" with every blank removed.
std::string logFileName(std::string_view dfile, std::string_view tag);

// The spectra file: the name up to the first blank, or the first "." of its
// last path component, among its first 40 characters, then "_spectra.txt".
std::string spectraFileName(std::string_view dfile);

}  // namespace sylvanex
