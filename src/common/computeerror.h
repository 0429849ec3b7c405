// The typed error of the numerical routines. A curve fit or a statistic that
// meets a condition it cannot go on from throws ComputeError: which
// condition, in which routine, with the numbers that show it, and for which
// series when the caller knows it. It holds plain words and no console
// layout: the console words it (with its pause and exit status), the R
// package turns it into an R error.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sylvanex {

enum class ComputeFailure {
  kSeriesTooLongForSpline,          // numbers: the values given
  kMeanOfNoValues,                  // a mean of a series without values
  kSimplexTooManyPoints,            // numbers: the points, the capacity
  kSimplexNegativeAge,              // numbers: the shifted age t, the age x
  kNoValuesForExponential,          // gexp given no value to fit
  kNoUsableValuesForExponential,    // gexp given no positive value
  kNoRegionalModel,                 // numbers: the option code
  kTooManySeriesForMean,            // numbers: the series, the capacity
  kNoValuesInYear,                  // a robust mean of no values
  kTooManySeriesForCommonInterval,  // numbers: the series, the capacity
};

class ComputeError : public std::exception {
 public:
  // `routine` names the routine that stopped ("biwgt", "spline1"), `text`
  // says in plain words what it could not do.
  ComputeError(ComputeFailure failure, std::string routine, std::string text,
               std::vector<double> numbers = {})
      : failure_(failure),
        routine_(std::move(routine)),
        text_(std::move(text)),
        numbers_(std::move(numbers)) {
    compose();
  }

  ComputeFailure failure() const { return failure_; }
  const std::string& routine() const { return routine_; }
  const std::vector<double>& numbers() const { return numbers_; }
  // The series the routine worked on, empty when the caller did not say.
  const std::string& series() const { return series_; }

  // The same error, naming the series (identifier without its padding).
  ComputeError forSeries(std::string id) const {
    ComputeError e = *this;
    e.series_ = std::move(id);
    e.compose();
    return e;
  }

  // "<routine>: <text>", and " (series <id>)" when the series is known.
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  void compose() {
    message_ = routine_ + ": " + text_;
    if (!series_.empty()) message_ += " (series " + series_ + ")";
  }

  ComputeFailure failure_;
  std::string routine_, text_;
  std::vector<double> numbers_;
  std::string series_;
  std::string message_;
};

}  // namespace sylvanex
