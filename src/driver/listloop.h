// One line of the list file: log file, data file read through the input
// format menu, missing value test, set summary, then the run sequence.
#pragma once

#include <istream>
#include <string>

#include "common/textfile.h"
#include "driver/context.h"

namespace sylvanex {

// Takes the data sets named in the list file one after another, to its end.
// `listName` names the list in messages.
void runListFile(DriverContext& context, std::istream& list, const std::string& listName);

void processDataSet(DriverContext& context, const std::string& dfile);

enum class ReadPass { kFirst, kRedo };

// Reads the data file of the current data set (context.data.dfile) through
// the input format menu and makes every check of a read: the read itself,
// the limits, missing values, the summary and years without any series. The
// first read and every redo go through here. Returns false when the data set
// is skipped (the message is shown and the log closed).
bool readDataSet(DriverContext& context, OutputFile& log, ReadPass pass);

// Ends a data set that cannot be processed: the reason on the console, in
// the log, which is then closed, and in the run log.
void skipDataSet(DriverContext& context, OutputFile& log, const std::string& why);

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
