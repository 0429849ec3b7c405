// A data set as the engine's entry takes it: what a reader returned, made
// into a data set by one factory, for every caller (the console after its
// format menu, the R package from its data frame, a program from a file).
#pragma once

#include <string>
#include <vector>

#include "common/dataset.h"
#include "common/filenames.h"
#include "input/loaddat.h"

namespace sylvanex {

struct DataSetInput {
  // The series with their identifiers and years, the title lines (100
  // characters each, blank when the format has none), the file name and the
  // names of the data set's output files.
  DataSet data;
  OutputNames names;
  // The reader's warnings, a line each as the console shows them; the log
  // keeps them after its title line.
  std::vector<std::string> warnings;
  // Why the read gave no data set (empty: it gave one): the file could not
  // be read, or held no series.
  std::string readFailure;
  // What exceeds the limits of the program (empty: the series fit); then no
  // series is kept.
  std::string beyondLimits;
};

// The data set of what a reader returned for the data file `dfile`: its
// series, title and failure, and the warnings it gave. `names` names its
// output files (the console numbers the stem a data set of the run had
// before); without them they are derived from `dfile`. A data set needs a
// file name: its files and the titles of its graphs are named after it.
DataSetInput dataSetInput(LoadResult read, std::vector<std::string> warnings,
                          const std::string& dfile, const OutputNames& names);
DataSetInput dataSetInput(LoadResult read, std::vector<std::string> warnings,
                          const std::string& dfile);

}  // namespace sylvanex
