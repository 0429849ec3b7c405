/*
 * Builds one series' curve-fit parameters from the run settings; only the model option comes from
 * the caller.
 */
#include "engine/types.h"

namespace sylvanex {

SeriesFit seriesFitOf(const RunSettings& settings, int option) {
  SeriesFit fit;
  fit.option = option;
  // The settings' alpha is converted to the float that SeriesFit holds.
  fit.alpha = static_cast<float>(settings.alpha);
  fit.stiffness = settings.adsstart;
  fit.noIncrease = settings.noincr;
  return fit;
}

}  // namespace sylvanex
