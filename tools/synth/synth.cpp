/*
 * Generates synthetic tree-ring width series and writes them as Tucson files. generate draws each
 * tree's id, first year, pith offset and length from one seeded stream. It then builds a Climate
 * covering the configured first year through the latest ring, and sets each ring to age curve ×
 * climate factor × exp of a per-tree AR(1) noise, rounded to thousandths. writeTucson writes three
 * header lines, then each tree's measurements. writePithFile writes one four-column offset per
 * tree, in the same order. writeExample runs two fixed Settings into a folder along with a list
 * file.
 */
#include "synth/synth.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>

#include "common/fixedfmt.h"
#include "input/tucson.h"

namespace sylvanex::synth {

namespace {

// Uniform numbers in (0, 1) and standard normal numbers from the raw
// generator output, whose sequence the C++ standard fixes for a seed.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // Adding 0.5 before dividing by 2^32 keeps the result strictly inside (0, 1), so log(u1) in
  // normal() stays finite.
  double uniform() { return (static_cast<double>(engine_()) + 0.5) / 4294967296.0; }
  // Inclusive range. between(0, 7) scales uniform() by 8 and truncates to 0..7, and since
  // uniform() < 1 it never reaches high + 1. When high ≤ low it returns low.
  int between(int low, int high) {
    if (high <= low) return low;
    return low + static_cast<int>(uniform() * (high - low + 1));
  }
  double normal() {
    // Box-Muller, one value per call.
    double u1 = uniform(), u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  }

 private:
  std::mt19937 engine_;
};

}  // namespace

Climate::Climate(const Settings& settings, int firstYear, int lastYear)
    : settings_(settings), firstYear_(firstYear) {
  // A separate stream for the common signal, so the trees' noise does not
  // change the climate when the number of trees changes.
  Random random(settings.seed ^ 0x9e3779b9u);
  // One entry per year. The table is empty if lastYear precedes firstYear.
  yearly_.resize(static_cast<std::size_t>(std::max(0, lastYear - firstYear + 1)));
  for (double& value : yearly_) value = settings.commonNoise * random.normal();
}

double Climate::lowFrequency(int year) const {
  return std::exp(settings_.signalAmplitude *
                  std::sin(2.0 * std::numbers::pi * year / settings_.signalPeriod));
}

double Climate::operator()(int year) const {
  const std::size_t k = static_cast<std::size_t>(year - firstYear_);
  // Years before firstYear wrap to a huge index and years after the table run past it. Both take
  // 0.0, leaving only the low-frequency cycle.
  return lowFrequency(year) * std::exp(k < yearly_.size() ? yearly_[k] : 0.0);
}

double ageCurve(const Settings& settings, int age) {
  return settings.ageA * std::exp(-settings.ageB * age) + settings.ageK;
}

std::vector<Tree> generate(const Settings& settings) {
  Random random(settings.seed);
  // A negative series count yields no trees.
  std::vector<Tree> trees(static_cast<std::size_t>(std::max(0, settings.series)));
  for (std::size_t i = 0; i < trees.size(); ++i) {
    Tree& tree = trees[i];
    // Identifier: the prefix and a zero-padded running number, 8 characters.
    std::string number = std::to_string(i + 1);
    // A number under four digits is zero-padded to four, and the prefix is cut so the id is at
    // most eight characters: SYN plus 0001 gives SYN0001, while ABCDEF becomes ABCD0001.
    if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
    tree.id = settings.idPrefix.substr(0, 8 - std::min<std::size_t>(8, number.size())) + number;
    tree.firstYear = random.between(settings.firstYear, settings.firstYear + settings.spread);
    tree.pithOffset = random.between(0, settings.maxPith);
    tree.widths.resize(
        static_cast<std::size_t>(random.between(settings.minLength, settings.maxLength)));
  }
  // Starts from the configured first year so that year-index 0 of the climate table is that year,
  // matching how Climate subtracts firstYear_.
  int lastYear = settings.firstYear;
  for (const Tree& tree : trees)
    lastYear = std::max(lastYear, tree.firstYear + static_cast<int>(tree.widths.size()) - 1);
  Climate climate(settings, settings.firstYear, lastYear);
  // Scaling the innovations by sqrt(1 − φ²) keeps the AR(1) noise at standard deviation treeNoise,
  // since φ²σ² + (1 − φ²)σ² = σ². The first value is drawn at treeNoise directly.
  const double innovation =
      std::sqrt(1.0 - settings.treeAutocorrelation * settings.treeAutocorrelation);
  for (Tree& tree : trees) {
    // Noise draws come from the same stream only after every tree's shape has been drawn.
    double noise = settings.treeNoise * random.normal();
    for (std::size_t t = 0; t < tree.widths.size(); ++t) {
      const int year = tree.firstYear + static_cast<int>(t);
      const int age = tree.pithOffset + static_cast<int>(t) + 1;
      if (t > 0) {
        noise = settings.treeAutocorrelation * noise +
                innovation * settings.treeNoise * random.normal();
      }
      const double width = ageCurve(settings, age) * climate(year) * std::exp(noise);
      // Rounded to the thousandths the file holds.
      tree.widths[t] = static_cast<float>(std::round(width * 1000.0) / 1000.0);
    }
  }
  return trees;
}

bool writeTucson(const std::vector<Tree>& trees, const std::string& path, const std::string& site) {
  std::ofstream out(path);
  if (!out) return false;
  const std::string code = fmtText(site, 6);
  out << code << " 1 " << fmtText("Sylvanex synthetic site " + site, 50) << "SYNTH\n";
  out << code << " 2 " << fmtText("Generated trees: age trend x climate x noise", 50) << "\n";
  out << code << " 3 " << fmtText("Ring widths in thousandths of a millimetre", 50) << "\n";
  for (const Tree& tree : trees)
    trrwWriteMeasurements(out, tree.id, tree.firstYear, tree.widths, "synrwl");
  out.flush();
  // The stream is flushed first, so a failed write shows up in the returned state.
  return static_cast<bool>(out);
}

bool writePithFile(const std::vector<Tree>& trees, const std::string& path) {
  std::ofstream out(path);
  if (!out) return false;
  for (const Tree& tree : trees) out << fmtI(tree.pithOffset, 4) << '\n';
  out.flush();
  return static_cast<bool>(out);
}

bool writeExample(const std::string& folder) {
  // Without an error_code argument, create_directories throws if the folder cannot be made.
  std::filesystem::create_directories(folder);
  Settings pine;
  pine.series = 24;
  pine.firstYear = 1650;
  pine.spread = 120;
  pine.minLength = 150;
  pine.maxLength = 330;
  pine.seed = 11;
  pine.idPrefix = "PIN";
  Settings larch = pine;
  larch.series = 30;
  larch.firstYear = 1700;
  larch.spread = 90;
  larch.minLength = 120;
  larch.maxLength = 280;
  larch.maxPith = 25;
  larch.seed = 12;
  larch.idPrefix = "LRX";
  auto pineTrees = generate(pine);
  auto larchTrees = generate(larch);
  const std::filesystem::path dir(folder);
  // The && stops at the first failed write, skipping the files after it. The list file is written
  // regardless, but the result reports the failure.
  bool ok = writeTucson(pineTrees, (dir / "pine.rwl").string(), "PINE01") &&
            writeTucson(larchTrees, (dir / "larch.rwl").string(), "LARX01") &&
            writePithFile(larchTrees, (dir / "larch.pth").string());
  std::ofstream list(dir / "example.lst");
  list << "pine.rwl\nlarch.rwl\n";
  return ok && static_cast<bool>(list);
}

}  // namespace sylvanex::synth
