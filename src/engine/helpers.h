// Small numeric helpers the stages of the engine share: means and spreads,
// levels and floors of chronologies, rows of a per-year array, and the texts
// and graphs several stages draw alike.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/decisions.h"
#include "engine/graph.h"
#include "fit/fitreport.h"

namespace sylvanex {

float meanOf(std::span<const float> x);
struct MeanSd {
  float mean = 0.0f;
  float sd = 0.0f;
};
MeanSd meanSdOf(std::span<const float> x);
// x = (x - from.mean) / from.sd * toSd + toMean. A spread that is 0 or not a
// number cannot be rescaled: the values are then only moved to toMean.
void rescale(std::span<float> x, MeanSd from, float toSd, float toMean);
void floorAtZero(std::span<float> x);
// A fitted series curve raised to kCurveFloor where it falls below it.
void floorCurve(std::span<float> curve);
// Moves x so that its mean over rows first..first + count - 1 is 1; values
// below 0 become 0.
void shiftToMeanOne(std::span<float> x, int first, int count);
// Rows first..first + count - 1 of x.
std::span<float> rows(std::span<float> x, int first, int count);
std::span<const float> rows(std::span<const float> x, int first, int count);
// A line of n copies of value, in the per-year scratch `buffer`.
std::span<const float> constantLine(std::vector<float>& buffer, int n, float value);
// Fixed-width legend of the running RBAR graphs: the window right-aligned in 2
// positions below 100, else 3.
std::string windowText(int rbarwin);
// The graph of series a (blue) and b (red), and the optional c (black),
// against n years from firstYear.
YearSeriesGraph yearsGraph(std::span<const float> a, std::span<const float> b, int n, int firstYear,
                           std::span<const float> c, GraphLabels texts);
// Tells the user what a fit reports (its notes in order; a note that waits
// for RETURN pauses).
void reportFit(Decisions& user, const FitReport& report);

}  // namespace sylvanex
