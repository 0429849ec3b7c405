// sylvanex-synth: writes synthetic Tucson ring-width files.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "synth/synth.h"

namespace {

// Prints to standard error. The defaults in brackets are what the text claims, not values read
// from Settings.
void usage() {
  std::cerr
      << "usage: sylvanex-synth [options] OUTPUT.rwl\n"
         "       sylvanex-synth --example FOLDER\n"
         "options (defaults in brackets):\n"
         "  --series N [30]          number of trees\n"
         "  --first-year Y [1600]    earliest first year\n"
         "  --spread Y [150]         first years drawn from first-year .. first-year + spread\n"
         "  --min-length N [120]     shortest series\n"
         "  --max-length N [300]     longest series\n"
         "  --max-pith N [0]         pith offsets drawn from 0 .. N\n"
         "  --pith-file FILE         also write the pith offsets (4-column integers)\n"
         "  --seed N [1]             random seed\n"
         "  --signal-period P [150]  years of the common cycle\n"
         "  --signal-amplitude A [0.25]  its amplitude (log scale)\n"
         "  --common-noise S [0.15]  common yearly signal (log scale)\n"
         "  --tree-noise S [0.2]     each tree's own noise (log scale)\n"
         "  --id PREFIX [SYN]        identifier prefix\n"
         "  --site CODE [SYNTH]      site code of the header lines\n";
}

}  // namespace

// Options are read left to right, and a repeated option overrides the earlier value. Any argument
// that does not start with '-' becomes the output path, and the last such argument wins. Exit
// status is 0 on success, 1 when a file cannot be written, and 2 for usage errors.
static int run(int argc, char** argv) {
  sylvanex::synth::Settings settings;
  std::string output, pithFile, site = "SYNTH", example;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Consumes the next argument as the option's value. If none is left, it prints usage and ends
    // the process with status 2 at once.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--series")
      settings.series = std::stoi(value());
    else if (arg == "--first-year")
      settings.firstYear = std::stoi(value());
    else if (arg == "--spread")
      settings.spread = std::stoi(value());
    else if (arg == "--min-length")
      settings.minLength = std::stoi(value());
    else if (arg == "--max-length")
      settings.maxLength = std::stoi(value());
    else if (arg == "--max-pith")
      settings.maxPith = std::stoi(value());
    else if (arg == "--pith-file")
      pithFile = value();
    else if (arg == "--seed")
      settings.seed = static_cast<std::uint32_t>(std::stoul(value()));
    else if (arg == "--signal-period")
      settings.signalPeriod = std::stod(value());
    else if (arg == "--signal-amplitude")
      settings.signalAmplitude = std::stod(value());
    else if (arg == "--common-noise")
      settings.commonNoise = std::stod(value());
    else if (arg == "--tree-noise")
      settings.treeNoise = std::stod(value());
    else if (arg == "--id")
      settings.idPrefix = value();
    else if (arg == "--site")
      site = value();
    else if (arg == "--example")
      example = value();
    else if (arg == "--help" || arg == "-h") {
      usage();
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "sylvanex-synth: unknown option " << arg << "\n";
      usage();
      return 2;
    } else {
      output = arg;
    }
  }
  // --example takes precedence: every generation setting and any output path are then ignored.
  if (!example.empty()) {
    if (!sylvanex::synth::writeExample(example)) {
      std::cerr << "sylvanex-synth: cannot write the example into " << example << "\n";
      return 1;
    }
    return 0;
  }
  if (output.empty()) {
    usage();
    return 2;
  }
  auto trees = sylvanex::synth::generate(settings);
  if (!sylvanex::synth::writeTucson(trees, output, site)) {
    std::cerr << "sylvanex-synth: cannot write " << output << "\n";
    return 1;
  }
  // Reached only after the .rwl file was written, so a failed .rwl leaves no pith file.
  if (!pithFile.empty() && !sylvanex::synth::writePithFile(trees, pithFile)) {
    std::cerr << "sylvanex-synth: cannot write " << pithFile << "\n";
    return 1;
  }
  return 0;
}

// Any std::exception from run is reported as an unreadable number, followed by usage and status 2.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception&) {
    std::cerr << "sylvanex-synth: a number could not be read\n";
    usage();
    return 2;
  }
}
