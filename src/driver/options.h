// The answers of the option dialogue. One instance lives for the whole run;
// some answers carry over to the next data set, as noted per field.
#pragma once

#include "fit/fitcodes.h"

namespace sylvanex {

struct RunOptions {
  int imode = 0;      // 1 ratios, 2 residuals, 3 residuals with power transformation (first set)
  int resid = 0;      // 1 when indices are residuals
  int ptrans = 0;     // 1 when the adaptive power transformation is applied
  int iradial = 0;    // 1 to remove radial growth differences (asked on every pass)
  int fitopt = 0;     // curve fit option
  int ialpha = 0;     // Friedman alpha 0..9
  float rparam = 0;   // ialpha as a real (or the RCS parameter)
  int adsstart = 0;   // stiffness in years of the age-dependent spline
  int noincr = 0;     // 1 when the spline end is forced non-increasing
  int noincrsav = 0;  // the answer to the end question, restored after each data set
  int iparam = 0;     // RCS window width or alpha
  int rcs = 0;        // 1 once regional curve standardization was chosen
  int redo = 0;       // 1 when the last engine run asked for a different RCS detrending
  int meanopt = 0;    // 1 arithmetic mean, 2 Tukey biweight (first set)
  int rbarwin = 0;    // running RBAR window width (first set)
  int stabopt = 0;    // additional spline stabilization (reset to 1 for later sets)
  float convtol = 0;  // convergence criterion (0.0001 for later sets)
  char same = ' ';    // answer to "Detrend the next data set in the same way?"
};

}  // namespace sylvanex
