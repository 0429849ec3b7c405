// Help for the input format menu: an example of each file format, and a
// viewer that pages through the data file so the user can see its format.
#pragma once

#include <istream>

#include "common/console.h"

namespace sylvanex {

// The help menu: example screens of formats 1 to 4 and, for a letter such as
// "H", the viewer. Returns at "0" (or RETURN).
void dathlp(Console& con, std::istream& data);

// Pages through the open data file five lines at a time (the first 100
// characters of each line). The file must be seekable: it is rewound when the
// viewer starts and when it is left, so the read that follows starts at the top.
void snoop(Console& con, std::istream& data);

}  // namespace sylvanex
