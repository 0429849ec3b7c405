/*
 * Gives each graph a display name and a file base (GraphId). Fixed titles go through a table
 * searched in order, and the first entry whose title the trimmed graph title matches wins. The
 * running RBAR and EPS graphs share a title and are told apart by the y label. Titles the table
 * lacks keep the title as their name and titleFileBase as their file. Iteration and series graphs
 * take the first number written in their title.
 */
#include "plot/graphnames.h"

#include <array>
#include <cctype>

#include "common/text.h"

namespace sylvanex {

namespace {

// The graphs named after their titles. A title that ends in a number (the
// iteration count: "..., Iter =  12", "...: 30-Yr Splines") is known by its
// beginning. The running RBAR and EPS graphs share a title: the y label tells
// them apart, and their names say which.
struct TitledName {
  std::string_view title;  // the whole title, or its beginning
  std::string_view file;   // for a y label "RBAR"; "" when the title is named alone
  std::string_view epsFile;
};

// Two titles, the plain and the robust signal-free chronology, share one file base. Only the three
// running-correlation entries fill epsFile.
constexpr std::array<TitledName, 24> kTitled = {{
    {"Mean Segment Length And Mean Tree Age", "mean_segment_length_and_age", ""},
    {"Original Non-Variance Stabilized Standard Indices", "standard_chronology", ""},
    {"Original Non-Variance Stabilized Raw Data Indices", "raw_data_chronology", ""},
    {"Standard Indices Running Average Correlations", "standard_running_rbar",
     "standard_running_eps"},
    {"Raw Data Indices Running Average Correlations", "raw_data_running_rbar",
     "raw_data_running_eps"},
    {"Original Vs. Running RBAR Stabilized Standard Indices", "standard_rbar_stabilized", ""},
    {"Original Vs. Running RBAR Stabilized Raw Data Indices", "raw_data_rbar_stabilized", ""},
    {"Spline Detrending of Running RBAR Stabilized Indices", "standard_stabilizing_spline", ""},
    {"RBAR Only Vs. Detrended RBAR Stabilized Standard Indices", "standard_spline_stabilized", ""},
    {"RBAR Only Vs. Detrended RBAR Stabilized Raw Data Indices", "raw_data_spline_stabilized", ""},
    {"Robust Original & Signal Free Chronology", "standard_and_signal_free", ""},
    {"Original & Signal Free Chronology", "standard_and_signal_free", ""},
    {"Signal Free Indices Running Correlations", "signal_free_running_rbar",
     "signal_free_running_eps"},
    {"Original vs. Running RBAR Stabilized Signal Free Indices", "signal_free_rbar_stabilized", ""},
    {"Spline Detrending of RBAR Stabilized Signal Free Indices", "signal_free_stabilizing_spline",
     ""},
    {"RBAR Only Vs. Detrended RBAR Stabilized Sig Free Indices", "signal_free_spline_stabilized",
     ""},
    {"Final Detrending of the RCS Signal Free Indices", "final_detrending_spline", ""},
    {"Final Detrending of the RCS Signal Free Chronology", "final_detrending", ""},
    {"Iteration Convergence Statistics", "convergence_statistics", ""},
    {"Signal Free Chronology Iteration Differences", "iteration_differences", ""},
    {"Signal Free Chronology Iterations", "iteration_chronologies", ""},
    {"Original and Final Signal Free Raw Data", "first_and_final_measurements", ""},
    {"Original and Final Signal Free Curvefits", "first_and_final_curves", ""},
    {"Original and Final Signal Free Indices", "first_and_final_indices", ""},
}};

// The whole title, or its beginning followed by what the number-ending
// titles put after it (",", ":").
bool names(std::string_view title, std::string_view known) {
  // A known beginning counts only when the title ends there or continues with ',' or ':'. So
  // "Iteration Convergence Statistics, Iter =  12" matches its entry, but a title that continues
  // with a blank or a letter does not.
  if (!title.starts_with(known)) return false;
  return title.size() == known.size() || title[known.size()] == ',' || title[known.size()] == ':';
}

// The first whole number in `text`, as it is written ("3" of "Iteration #    3"),
// or empty.
std::string numberIn(std::string_view text) {
  // Only the first run of digits is taken. "Iteration #    3" gives "3", and "...: 30-Yr Splines"
  // gives "30".
  const std::size_t at = text.find_first_of("0123456789");
  if (at == std::string_view::npos) return {};
  std::size_t end = at;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) ++end;
  return std::string(text.substr(at, end - at));
}

}  // namespace

GraphId titledGraphId(std::string_view title, std::string_view yLabel) {
  // Trailing blanks are removed so that a title padded to its field still matches the table and
  // ends where names expects.
  const std::string_view t = trimRight(title);
  for (const TitledName& known : kTitled) {
    if (!names(t, known.title)) continue;
    if (known.epsFile.empty()) return {std::string(t), std::string(known.file)};
    // Only a y label of exactly "EPS", once trimmed, selects the EPS name. Any other label, an
    // empty one included, gives the RBAR name and file.
    const bool eps = trim(yLabel) == "EPS";
    return {std::string(t) + (eps ? " (EPS)" : " (RBAR)"),
            std::string(eps ? known.epsFile : known.file)};
  }
  return {std::string(t), titleFileBase(title)};
}

std::vector<std::string_view> titledGraphTitles() {
  std::vector<std::string_view> titles;
  // The titles come back in table order, which is the order the graphs are shown.
  for (const TitledName& known : kTitled) titles.push_back(known.title);
  return titles;
}

GraphId regionalCurveId(std::string_view title) {
  const std::string_view t = trimRight(title);
  // Any digit in the title marks an iteration. "Iteration    3 ..." gives
  // regional_curve_iteration_3, and a title without digits gives initial_regional_curve.
  const std::string iteration = numberIn(t);
  return {std::string(t),
          iteration.empty() ? "initial_regional_curve" : "regional_curve_iteration_" + iteration};
}

GraphId seriesAgainstCurveId(std::string_view title, std::string_view series) {
  const std::string_view t = trimRight(title), id = trim(series);
  std::string file = "series_" + portableFileName(id);
  // The number is looked for in the title only, never in the series identifier. Title "Iteration #
  // 3" with series "AB01" gives "series_" plus portableFileName("AB01") plus "_iteration_3".
  if (const std::string iteration = numberIn(t); !iteration.empty())
    file += "_iteration_" + iteration;
  return {std::string(t) + ", series " + std::string(id), file};
}

GraphId firstDetrendingId() {
  return {"First Detrending and Average Indices", "first_detrending"};
}

GraphId regionalIterationsId() {
  return {"Regional Curve and Fit of Every Iteration", "regional_curve_every_iteration"};
}

GraphId regionalCurvesId() {
  return {"Regional Curves", "regional_curves"};
}

GraphId spectraId(std::string_view legend1, std::string_view legend2) {
  const std::string name = std::string(trim(legend1)) + " and " + std::string(trim(legend2));
  // Only the first legend is checked for ">10". For example, ">10 Yr" and "Raw" gives the name
  // ">10 Yr and Raw" and the file power_spectra_10yr.
  const bool low = legend1.find(">10") != std::string_view::npos;
  return {name, low ? "power_spectra_10yr" : "power_spectra"};
}

}  // namespace sylvanex
