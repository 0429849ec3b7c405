// One line of the list file: the data set announced, its data file read
// through the input format menu, then the run sequence (whose entry checks
// what was read and writes the log).
#pragma once

#include <istream>
#include <string>

#include "common/filenames.h"
#include "driver/context.h"
#include "engine/input.h"
#include "engine/sink.h"

namespace sylvanex {

// Takes the data sets named in the list file one after another, to its end.
// `listName` names the list in messages.
void runListFile(DriverContext& context, std::istream& list, const std::string& listName);

void processDataSet(DriverContext& context, const std::string& dfile);

// Reads the data file `dfile` through the input format menu into the data
// set the run's entry takes (its output names `names`). The first read and
// every redo go through here; `previous` is the read before a redo, whose
// title a column format keeps. A data file that cannot be opened stops the
// run; so does a read that stops (the menu's Q, the limits, the end of
// input), which leaves what the reader said in the data set's log: in `log`
// on a redo, in a log begun with the data set's head on the first read.
DataSetInput readDataSet(DriverContext& context, const std::string& dfile, const OutputNames& names,
                         const DataSetInput* previous, TextOut* log);

// Whether the file named at the list file question is a data file rather
// than a list of them, and in which format: the answer of the input format
// menu for a file whose content says its format (Heidelberg, compact,
// TRiDaS: formatOfContent), 1 (Tucson ring widths) or 2 (Tucson
// chronologies) when the program's own reader of that format reads series
// from it without a failure, 0 otherwise. A file whose first name (its first
// line that is not empty or a comment) names an existing file is a list
// whatever else it holds. The column formats are not tried: they cannot be
// read without the answers to their questions.
int dataFileFormat(const std::string& name);

// True when `name` names an existing folder (which cannot be read as a file).
bool isDirectory(const std::string& name);

}  // namespace sylvanex
