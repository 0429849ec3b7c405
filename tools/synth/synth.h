// Synthetic tree-ring collections for the bundled example, the end-to-end
// test fixtures and the benchmarks.
//
// Each tree's ring widths follow a negative-exponential age trend times a
// common climate signal times its own noise:
//   width(year) = (a * exp(-b * age) + k) * climate(year) * exp(e(year))
// where age counts rings from the pith (pith offset + ring number), climate
// is exp(amplitude * sin(2 pi year / period) + common yearly noise), shared
// by all trees, and e is the tree's own first-order autoregressive noise.
// The random numbers come from std::mt19937 through our own transforms, so
// a seed gives the same files on every platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sylvanex::synth {

struct Settings {
  int series = 30;       // number of trees
  int firstYear = 1600;  // earliest possible first measured year
  int spread = 150;      // first years are drawn from firstYear .. firstYear + spread
  int minLength = 120;   // series lengths are drawn from minLength .. maxLength
  int maxLength = 300;
  int maxPith = 0;  // pith offsets are drawn from 0 .. maxPith
  std::uint32_t seed = 1;
  double ageA = 1.5;  // age trend a * exp(-b * age) + k, in millimetres
  double ageB = 0.02;
  double ageK = 0.4;
  double signalPeriod = 150;      // years of the common low-frequency cycle
  double signalAmplitude = 0.25;  // its amplitude on the log scale
  double commonNoise = 0.15;      // standard deviation of the common yearly signal (log scale)
  double treeNoise = 0.2;         // standard deviation of each tree's own noise (log scale)
  double treeAutocorrelation = 0.5;
  std::string idPrefix = "SYN";  // identifiers are the prefix and a running number (8 characters)
};

struct Tree {
  std::string id;
  int firstYear = 0;
  int pithOffset = 0;
  std::vector<float> widths;  // millimetres, one value per year from firstYear
};

// The common climate factor of a calendar year (the same for every tree of
// one seed); exposed so tests can compare chronologies with the truth.
class Climate {
 public:
  Climate(const Settings& settings, int firstYear, int lastYear);
  double operator()(int year) const;
  // The low-frequency part alone: exp(amplitude * sin(2 pi year / period)).
  double lowFrequency(int year) const;

 private:
  Settings settings_;
  int firstYear_;
  std::vector<double> yearly_;
};

// The age trend a * exp(-b * age) + k at biological age `age` (1 = the ring at the pith).
double ageCurve(const Settings& settings, int age);

std::vector<Tree> generate(const Settings& settings);

// Writes the trees as a Tucson ring-width file (thousandths of a millimetre,
// three header lines). Returns false when the file cannot be written.
bool writeTucson(const std::vector<Tree>& trees, const std::string& path, const std::string& site);
// Writes one pith offset per line in the 4-column integer layout, no header lines.
bool writePithFile(const std::vector<Tree>& trees, const std::string& path);
// Writes the bundled example into `folder`: two data sets, a pith offset
// file for the second one and the list file "example.lst".
bool writeExample(const std::string& folder);

}  // namespace sylvanex::synth
