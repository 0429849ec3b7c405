// TRiDaS, the XML standard of tree-ring data: projects hold objects (sites),
// objects elements (trees), elements samples, samples radii and radii
// measurement series, each with a title; a series' values stand in
// <values> with their variable and unit, its first year in its
// <interpretation>.
#pragma once

#include <istream>
#include <string>

#include "input/readreport.h"
#include "input/seriesfile.h"

namespace sylvanex {

// Reads the dated ring-width series of an open TRiDaS file, in millimetres.
// A series is named by the titles that tell it apart from the other series:
// the tree's title where the site holds several trees, the sample's where
// the tree holds several samples, and so on down to the series' own (its
// own title alone when nothing else tells it apart). Undated series,
// derived series (chronologies) and values of other variables (earlywood,
// density) are left out with a warning; XML that cannot be read refuses the
// file, naming the line.
SeriesFile readTridas(ReadReport& report, std::istream& in, const std::string& fileName);

}  // namespace sylvanex
