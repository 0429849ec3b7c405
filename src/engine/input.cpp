/*
 * Builds the engine's data set from what a reader returned: a blank file name is rejected, the
 * warnings and read failure are kept, every series is dropped once a limit is exceeded, and the
 * title lines are fixed at 100 characters.
 */
#include "engine/input.h"

#include <stdexcept>
#include <utility>

#include "common/text.h"
#include "engine/sequence.h"

namespace sylvanex {

DataSetInput dataSetInput(LoadResult read, std::vector<std::string> warnings,
                          const std::string& dfile, const OutputNames& names) {
  if (trim(dfile).empty())
    throw std::invalid_argument(
        "a data set needs the name of its file: its files are named after it");
  DataSetInput input;
  input.names = names;
  input.warnings = std::move(warnings);
  // The failure text is kept only when readerr is nonzero.
  input.readFailure = read.readerr != 0 ? read.why : std::string();
  input.beyondLimits = beyondLimits(read.series);
  if (!input.beyondLimits.empty()) read.series.clear();  // nothing is kept beyond the limits
  DataSet& data = input.data;
  data.load(std::move(read.series), dfile);
  data.dfile = dfile;
  data.stem = names.stem;
  data.logname = names.log;
  data.spectraname = names.spectra;
  if (read.hasTitle) data.title = read.title;
  // resize pads short title lines with blanks and also cuts longer ones to 100 characters.
  for (std::string& line : data.title) line.resize(100, ' ');
  return input;
}

DataSetInput dataSetInput(LoadResult read, std::vector<std::string> warnings,
                          const std::string& dfile) {
  // Without given names, the output names derive from dfile.
  return dataSetInput(std::move(read), std::move(warnings), dfile, outputNames(dfile, kVersionTag));
}

}  // namespace sylvanex
