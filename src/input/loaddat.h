// The input format menu and the readers of the data file formats.
#pragma once

#include <array>
#include <istream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/dataset.h"
#include "input/readreport.h"

namespace sylvanex {

struct LoadResult {
  std::vector<SeriesRecord> series;  // SeriesRecord from common/dataset.h
  bool hasTitle = false;             // formats 1 and 2 deliver the three title lines
  std::array<std::string, 3> title;  // 100 characters each when hasTitle
  int readerr = 0;                   // 1 when the read failed (the menu's messages were shown)
  std::string why;                   // readerr 1: what failed, naming the file (and the line)
};

// The answers of the input format menu and of the questions after it: all a
// reader needs besides the file, so a caller without a console (a test, the
// R package) reads a file of any format.
// The answers of the input format menu beyond the first four.
inline constexpr int kFormatHeidelberg = 5;
inline constexpr int kFormatCompact = 6;
inline constexpr int kFormatTridas = 7;

struct ReadAnswers {
  int format = 1;             // 1 Tucson ring widths, 2 Tucson chronologies, 3 single column,
                              // 4 multiple columns, 5 Heidelberg, 6 compact, 7 TRiDaS
  long long headerLines = 0;  // formats 3 and 4: lines skipped before the data
  int columns = 0;            // format 4: columns of the file, the year column included
  std::string sentinel;       // format 4: the text of a cell without a value ("*": asterisks)
};

// The format of the open data file `in` as its content says, for the formats
// that say it: Heidelberg ("HEADER:" lines), compact (a first line ended by
// "~") and TRiDaS (a <tridas> element); 0 for any other file. `in` is left
// where it was.
int formatOfContent(std::istream& in);
// The name of an answer of the input format menu ("Heidelberg").
std::string formatName(int format);

// Reads the open data file `in` (seekable) as `answers` say. A file whose
// content shows another format than the answer's (formatOfContent) is
// refused, naming its format and the answer to give. `fileName` names
// the file in messages; warnings, titles and the messages of a failed read
// go to `report`. Stops the run (common/dataset.h limitExceeded) as soon as
// the file holds more than kMaxSeries series or a series more than kMaxYears
// values: nothing is stored beyond the limits. A file from which no series
// can be read (an empty file, or one in another format) is a failed read: a
// warning and readerr = 1, never "Input data read successfully".
LoadResult readDataFile(std::istream& in, const std::string& fileName, const ReadAnswers& answers,
                        ReadReport& report);

// Shows the input format menu on `con`, asks the questions of the chosen
// format and reads the file (readDataFile). The help viewer rewinds `in`.
// "Q" at the menu stops the run (FatalStop, ExitStatus::kUserStop).
//
// A menu answer that is neither a digit nor Q is treated like a choice of 5 to
// 9: a warning, then the menu again.
LoadResult loaddat(Console& con, std::istream& in, const std::string& fileName, ReadReport& report);
// The same with everything reported on the console only.
LoadResult loaddat(Console& con, std::istream& in, const std::string& fileName);

}  // namespace sylvanex
