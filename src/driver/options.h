// What the option dialogue keeps for the whole run: the typed settings the
// engine reads, and the answers that only steer the dialogue itself. Some
// answers carry over to the next data set (Detrend the next data set in the
// same way?), as noted per field.
#pragma once

#include "engine/settings.h"

namespace sylvanex {

struct RunOptions {
  // The choices of the data set being processed. The index type, the mean,
  // the RBAR window and the convergence criterion are asked for the first
  // data set and kept; the curve fit choices are kept for a data set
  // detrended "the same way"; the stabilization option returns to 1 and the
  // criterion to 0.0001 for every later data set.
  RunSettings settings;
  // The answer to the end question of the age-dependent spline, which
  // settings.noincr returns to after every data set.
  bool noincrAnswer = false;
  // The age offsets read for the data set being processed (the pith offset
  // file of the RCS dialogue): settings.pith while it is detrended by a
  // regional curve.
  AgeOffsets pith;
  // The last engine run asked for a different regional detrending: the next
  // choice of option -2 shows the RCS menu.
  bool regionalRedo = false;
  // "Detrend the next data set in the same way?" was answered yes: the next
  // data set skips the curve fit menu.
  bool sameWay = false;
};

}  // namespace sylvanex
