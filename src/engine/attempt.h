// The attempts of a data set: the first with the measurements as prepared,
// each retry with a larger constant added to them. What the attempt without
// constant hands on to its retries, and what differs between the two, are
// decided here.
#pragma once

#include <vector>

#include "common/matrix.h"

namespace sylvanex {

// The constant added to every measurement grows by this much per retry.
inline constexpr float kConstantStep = 0.1f;
// Retries with a growing constant before the iterations give up.
inline constexpr int kMaxRetries = 10;

// One attempt: number 0 is the data as prepared, number k has k times
// kConstantStep added to every measurement.
struct Attempt {
  int number = 0;
  float constant() const { return kConstantStep * static_cast<float>(number); }
  // A retry: the attempt has a constant added to its measurements.
  bool withConstant() const { return number > 0; }
};

// The model in use while a data set runs, from attempt to attempt: the
// curve fit option as chosen until a regional fit falls back to a simpler
// model (a retry refits that one), and the spline stabilization the user
// accepted on the attempt without constant (its retries apply it).
struct ModelInUse {
  int fitopt = 0;
  int stabopt = 0;
};

// What the attempt without constant hands to its retries.
struct FirstAttempt {
  bool recorded = false;
  int fitopt = 0;          // the fit option as chosen (0: the raw data average in every attempt)
  float m0 = 0.0f;         // mean of its raw standard chronology
  std::vector<float> sd0;  // standard deviation of each series' first-pass indices
  std::vector<float> p0;   // its standard chronology after the mean adjustment
  Matrix<float> stdcrn0;   // its standard chronology as robsum gave it
};

// What an attempt does as the attempt without constant or as a retry. The
// attempt without constant shows the graphs and the reports of the first
// stages, writes the first-pass files, names the series too short for their
// curve fit, records what its retries reuse, and has the user choose the
// stabilization of the standard chronology before the iterations. A retry
// does none of this: it applies that stabilization silently once it is known
// to be the last attempt, gives ratio indices the spread they had without
// constant, and brings the chronologies to the spread of the data without
// constant. The last retry that may be made cannot ask for another.
struct AttemptRules {
  bool withConstant = false;
  bool records = true;  // records what the retries reuse (a state without a record records too)
  bool showsFirstStages = true;
  bool mayRetry = true;
};
AttemptRules attemptRules(const Attempt& attempt, const FirstAttempt& first);

}  // namespace sylvanex
