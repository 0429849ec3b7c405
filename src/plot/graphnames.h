// What each graph of the program is called: the name its page, its window
// and its menu give it, and the part of its saved file's name that says what
// it shows ("larch_regional_curves.pdf", "larch_standard_running_eps.pdf").
// One name per kind of graph; a graph that is shown for each iteration or
// series names the iteration and the series too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plot/protocol.h"

namespace sylvanex {

// A graph drawn by plot1, spaghetti or linguine2, known by the title the
// engine gives it (and, for the running RBAR and EPS graphs, which share a
// title, by its y label: "RBAR" or "EPS"). A title the table does not know
// keeps its old name: the title without blanks (titleFileBase).
GraphId titledGraphId(std::string_view title, std::string_view yLabel);

// The titles (or their beginnings) titledGraphId knows, in the order the
// graphs are shown.
std::vector<std::string_view> titledGraphTitles();

// The regional curve and its fit by biological age (plt1): the initial curve,
// or the curve of an iteration (the title names it: "Iteration    3  ...").
GraphId regionalCurveId(std::string_view title);

// One series against the regional curve in an iteration (plt3): the title
// names the iteration ("Iteration #    3"), `series` is its identifier.
GraphId seriesAgainstCurveId(std::string_view title, std::string_view series);

// The fixed names of the other routines.
GraphId firstDetrendingId();                                            // plt2
GraphId regionalIterationsId();                                         // plt4
GraphId regionalCurvesId();                                             // plt5
GraphId spectraId(std::string_view legend1, std::string_view legend2);  // plt6

}  // namespace sylvanex
