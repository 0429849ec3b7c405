/*
 * Smooths a series by running medians. checkInput validates the sizes and makes the window odd.
 * msmoo then sorts each window of k values with the heapsort sort and takes the middle one. msmoor
 * repeats msmoo, copying each pass's result back into x until nothing changes. k is passed by
 * reference, so the odd window actually used reaches the caller.
 */
#include "fit/runmed.h"

#include <cmath>
#include <cstddef>
#include <string>

namespace sylvanex {

namespace {

std::size_t at(int i) {
  return static_cast<std::size_t>(i);
}

// Input check shared by msmoo and msmoor. An even window is reduced by 1
// first; the length test uses the window as requested.
int checkInput(int n, int& k, int mxy) {
  // The requested size is kept because the length test must use it: a request of 4 runs with k = 3
  // but still needs n >= 4.
  const int requested = k;
  if (k % 2 == 0) --k;
  if (k < 1) return kMedianWindowTooShort;
  if (k > mxy) return kMedianWindowTooLong;
  if (n < requested || n > mxy) return kMedianTooFewValues;
  return 0;
}

}  // namespace

void sort(std::span<float> a) {
  // Heapsort with 1-based indices into a.
  const int n = static_cast<int>(a.size());
  if (n < 2) return;
  auto ra = [&](int i) -> float& { return a[at(i - 1)]; };
  // l starts one past the last parent, so the first phase sifts nodes n/2 down to 1 into a
  // max-heap. The second phase moves the top to position ir and shrinks the heap until one element
  // remains.
  int l = n / 2 + 1;
  int ir = n;
  for (;;) {
    float rra;
    if (l > 1) {
      rra = ra(--l);
    } else {
      rra = ra(ir);
      ra(ir) = ra(1);
      if (--ir == 1) {
        ra(1) = rra;
        return;
      }
    }
    int i = l;
    int j = l + l;
    while (j <= ir) {
      if (j < ir && ra(j) < ra(j + 1)) ++j;
      if (rra < ra(j)) {
        ra(i) = ra(j);
        i = j;
        j += j;
      } else {
        j = ir + 1;
      }
    }
    ra(i) = rra;
  }
}

int msmoo(std::span<const float> x, std::span<float> smo, std::span<float> work, int& k, int mxy) {
  const int n = static_cast<int>(x.size());
  if (const int ierr = checkInput(n, k, mxy); ierr != 0) return ierr;
  if (k == 1) {
    for (int j = 0; j < n; ++j) smo[at(j)] = x[at(j)];
    return 0;
  }
  // h values lie on each side of the centre. For k = 5, h = 2, so medians fill positions 2..n-3,
  // and positions 0, 1 and n-2, n-1 copy positions 2 and n-3.
  const int h = (k - 1) / 2;
  const std::span<float> window = work.first(at(k));
  for (int j = h; j < n - h; ++j) {
    for (int i = 0; i < k; ++i) window[at(i)] = x[at(j - h + i)];
    sort(window);
    smo[at(j)] = window[at(h)];
  }
  for (int j = 0; j < h; ++j) smo[at(j)] = smo[at(h)];
  for (int j = n - h; j < n; ++j) smo[at(j)] = smo[at(n - h - 1)];
  return 0;
}

RunningMedianResult msmoor(std::span<float> x, std::span<float> smo, std::span<float> work, int& k,
                           int mxy) {
  RunningMedianResult r;
  const int n = static_cast<int>(x.size());
  if (const int ierr = checkInput(n, k, mxy); ierr != 0) {
    r.ierr = ierr;
    return r;
  }
  for (;;) {
    if (r.iter == kMedianMaxPasses) {
      r.ierr = kMedianNotConverged;
      return r;
    }
    ++r.iter;
    if (const int ierr = msmoo(x, smo, work, k, mxy); ierr != 0) {
      // Adding 10 separates a refusal inside a pass from a refusal by the first check.
      r.ierr = ierr + 10;
      return r;
    }
    float change = 0.0f;
    for (int i = 0; i < n; ++i) change += std::fabs(x[at(i)] - smo[at(i)]);
    if (change < 1.0e-6f) return r;
    for (int i = 0; i < n; ++i) x[at(i)] = smo[at(i)];
  }
}

}  // namespace sylvanex
