// Friedman's variable-span super smoother (SuperSmoother, 1984): local linear
// fits with three spans (tweeter 0.05, midrange 0.2, woofer 0.5 of n), a
// cross-validated choice of span at every point, and a bass control that
// pushes the choice toward the woofer span.
#pragma once

#include <span>
#include <vector>

namespace sylvanex {

inline constexpr float kSupsmuBig = 1.0e20f;
inline constexpr float kSupsmuSml = 1.0e-7f;
inline constexpr float kSupsmuEps = 1.0e-3f;
inline constexpr float kSupsmuSpans[3] = {0.05f, 0.2f, 0.5f};

// x (non-decreasing), y and w (weights) hold n = x.size() values each; smo
// receives n values. iper 1 = ordinary data, 2 = periodic data with x in
// [0, 1]. span > 0 fixes the span (a fraction of n); span <= 0 chooses it by
// cross-validation. alpha in (0, 10] is the bass control (10 = woofer span
// wherever the adjustment applies); other values switch it off.
void supsmu(std::span<const float> x, std::span<const float> y, std::span<const float> w, int iper,
            float span, float alpha, std::span<float> smo);

// The eight work columns of supsmu, owned by the caller so that the smooths
// of every series in every iteration reuse one allocation. Each call
// overwrites them.
struct SupsmuWork {
  std::vector<float> columns;
};
void supsmu(std::span<const float> x, std::span<const float> y, std::span<const float> w, int iper,
            float span, float alpha, std::span<float> smo, SupsmuWork& work);

// Running-lines smoother with a window of `span` times n points. iper > 0
// also writes the cross-validated absolute residuals into acvr (n values;
// acvr may be empty when iper < 0); |iper| = 2 means periodic data.
// vsmlsq is the smallest variance of x that gives a usable slope.
void smooth(std::span<const float> x, std::span<const float> y, std::span<const float> w,
            float span, int iper, float vsmlsq, std::span<float> smo, std::span<float> acvr);

}  // namespace sylvanex
