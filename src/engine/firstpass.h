// Stage 2 of the engine: every series detrended once in the ordinary way
// (the first-pass or standard indices), the standard chronology with its
// mean adjustments, and the leading years of low sample depth.
#pragma once

#include <span>
#include <vector>

#include "common/matrix.h"
#include "engine/alignment.h"
#include "engine/attempt.h"
#include "engine/settings.h"
#include "engine/types.h"
#include "engine/workspace.h"

namespace sylvanex {

// The leading run of thinly replicated years is left out of the test only
// when at least this many years remain.
inline constexpr int kMinTestYears = 20;
// Years of at most this sample depth form the leading run that the test
// leaves out and that the iterations freeze after their first.
inline constexpr int kThinDepth = 5;

// The leading years of low sample depth of the standard chronology (rows
// from 0). The mean adjustments take their means over the rows after the
// years of depth 1 (after() on, cnt() rows), the convergence test the rows
// after the thin years (testFirst() on, testCount() rows).
struct LeadingYears {
  int nyr = 0;
  int nlead1 = 0;     // leading years of depth exactly 1
  int nlead5 = 0;     // leading years of depth at most 5 (nlead1 when too few years remain)
  int firstser = -1;  // the series that alone makes the depth-1 years (nlead1 >= 1)

  int after() const { return nlead1; }
  int cnt() const { return nyr - nlead1; }
  int testFirst() const { return nlead5; }
  int testCount() const { return nyr - nlead5; }
};
// Counts them from the sample depth of every year (NYR = depth.size()).
LeadingYears leadingYears(std::span<const int> depth);

struct FirstPass {
  Matrix<float> stdcrn;          // NYR x 2: the standard chronology (mean adjusted), its scale
  std::vector<int> depth;        // sample depth per year
  std::vector<float> rbarInput;  // the chronology stage 3 stabilizes (shifted by m0 only)
  std::vector<float> start;      // the chronology the iterations start from
  LeadingYears lead;
  std::vector<float> meanx;  // the level each signal-free series is rescaled to
  std::vector<int> option;   // the fit option of each series
  // Every series in series layout (column i from its first year, kMissing
  // below it): its standard indices (the running RBAR of the standard
  // chronology correlates them), and for the final graphs its measurements
  // and curve less the attempt's constant (without constant: as fitted).
  Matrix<float> indices, raw, curves;
};

// How the first pass of an attempt runs.
struct FirstPassRules {
  SeriesFit fit;         // the curve of each series in individual mode
  bool rawMean = false;  // the raw data average: the indices are the measurements
  int meanCode = kBiweightMean;
  bool adjustMean = true;  // the standard chronology is shifted to mean 1
  AttemptRules attempt;
  // The standard series files are written (data, curves and, unless the raw
  // data average, indices): by the attempt without constant.
  bool writeFiles = true;
};
FirstPassRules firstPassRules(const RunSettings& settings, int option, const AttemptRules& attempt);

// Every series detrended once in the ordinary way: its curve (own fit above
// the floor, or the regional curve at its ages), its indices, the standard
// chronology and its mean adjustments. The attempt without constant writes
// the series files, shows the standard chronology, and with
// rules.attempt.records it records what its retries reuse into `first`.
FirstPass firstPass(const Alignment& a, const Measurements& m, const RegionalStart* regional,
                    const FirstPassRules& rules, FirstAttempt& first, EngineTools& tools);

}  // namespace sylvanex
