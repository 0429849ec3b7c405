// Helpers shared by the fit tests.
#pragma once

#include <cstddef>
#include <vector>

namespace sylvanex::testing {

// Small reproducible noise in [-0.5, 0.5) from a linear congruential generator.
inline std::vector<float> noise(int n, unsigned seed) {
  std::vector<float> v(static_cast<std::size_t>(n));
  unsigned s = seed;
  for (float& x : v) {
    s = s * 1664525u + 1013904223u;
    x = static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
  }
  return v;
}

}  // namespace sylvanex::testing
