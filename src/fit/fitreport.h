// What happened inside a curve fit that the user is to be told about. The
// fits never talk to the user: a dispatcher (curvefits, detrend2 and rcurve,
// stabit) hands these notes back in the order they happened, and its caller
// reports them (the engine: on the console, the fits of every series in
// series order).
#pragma once

#include <vector>

namespace sylvanex {

enum class FitEvent {
  kCurveTooFewValues,          // curve: fewer than 20 values (value: their number)
  kCurveIterationLimit,        // curve: more than 34 search iterations
  kSplineNotPositiveDefinite,  // a spline's matrix is not positive definite
  kSimplexLimit,               // amoeba: the evaluation limit was reached
  kMedianInputError,           // running medians refused their input (value: msmoor's ierr)
  kMedianIterationLimit,       // running medians did not settle within their passes
};

struct FitNote {
  FitEvent event;
  int value = 0;
};

struct FitReport {
  std::vector<FitNote> notes;  // in the order they happened

  void add(FitEvent event, int value = 0) { notes.push_back({event, value}); }
  void append(const FitReport& other) {
    notes.insert(notes.end(), other.notes.begin(), other.notes.end());
  }
  bool empty() const { return notes.empty(); }
  void clear() { notes.clear(); }
};

}  // namespace sylvanex
