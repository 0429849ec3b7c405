// Cleveland's LOWESS for equally spaced values (abscissa 1, 2, ..., n):
// locally weighted straight lines with tricube distance weights, followed by
// two robustness passes with bisquare weights of the residuals. The regional
// curve fitter uses it for its robust lowess option.
#pragma once

#include <span>

namespace sylvanex {

// Smooths y (n = y.size() values) into ys (n values). Each neighbourhood
// holds the truncation of n*f points (single precision), at least 2 and at
// most n. The robustness weights use cmad = six times the median absolute
// residual: weight 1 up to 0.001*cmad, (1 - (r/cmad)^2)^2 up to 0.999*cmad,
// 0 beyond.
void lowess(std::span<const float> y, std::span<float> ys, float f);

// Fit at the abscissa xs over the neighbourhood nleft..nright (0-based,
// inclusive) of the points (x, y), with tricube weights in w (work, at least
// x.size() values), times rw when userw is set. Returns false, leaving ys as
// it was, when no point has a positive weight.
bool lowest(std::span<const float> x, std::span<const float> y, float xs, float& ys, int nleft,
            int nright, std::span<float> w, bool userw, std::span<const float> rw);

}  // namespace sylvanex
