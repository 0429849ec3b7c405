// Lag-window (Blackman-Tukey) power spectrum of one series: unbiased sample
// autocovariances up to a maximum lag M, a cosine transform at M + 1
// frequencies from 0 to 0.5 cycles per time step, Hamming smoothing.
#pragma once

#include <span>
#include <vector>

namespace sylvanex {

// Error codes of ftfreq.
inline constexpr int kSpectrumOk = 0;
inline constexpr int kSpectrumBadLength = 129;     // n < 4, M < 3 or M >= n
inline constexpr int kSpectrumBadParameter = 130;  // time step not positive

// The maximum lag the program uses for a series of n values.
constexpr int spectrumMaxLag(int n) {
  return n > 1000 ? n / 5 : n / 3;
}

struct SpectrumControl {
  int maxlag = 0;      // M, truncation point of the lag window
  float delta = 1.0f;  // time step (1 = one year)
};

struct SpectrumOutput {
  float mean = 0.0f;       // mean of the series
  float variance = 0.0f;   // c0, divisor n
  std::span<float> acv;    // c(1..M), unbiased (divisor n - k); at least M elements
  std::span<float> freq;   // f(j) = j / (2 M delta); at least M + 1 elements
  std::span<float> power;  // smoothed spectral estimates; at least M + 1 elements
};

// Spectrum of x (all its values; centred in place on return). Returns
// kSpectrumOk, or an error code with nothing computed and nothing written.
// Only the single-series analysis without prewhitening is offered: the
// cross-spectral results and the prewhitening of the general method are not
// needed by the program.
int ftfreq(std::span<float> x, const SpectrumControl& control, SpectrumOutput& out);

// cos(pi p / M) for p = 0 .. 2M - 1, the cosines of every lag at every
// frequency of a spectrum with maximum lag M (k omega_j = pi (k j mod 2M) / M).
std::vector<double> cosineTable(int lags);

// Odd option: mean and variance (divisor n) of x into mean and variance;
// option 1 stops there. Option 2 or more: autocovariances about `mean`,
// acv[k-1] = (1/n) sum_t (x(t) - mean)(x(t + k) - mean), k = 1..lagmax.
// Sums in double precision.
void ftauto(std::span<const float> x, int lagmax, int option, float& mean, float& variance,
            std::span<float> acv);

}  // namespace sylvanex
