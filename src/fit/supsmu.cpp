/*
 * Friedman's super smoother. `smooth` fits a local weighted straight line in a window of points
 * moving along sorted x. With a fixed span `supsmu` makes one such pass. Otherwise it smooths at
 * three spans, smooths each pass's cross-validated residuals, and picks the span with the smallest
 * residual at each point. The bass `alpha` can push that choice toward the largest span. The
 * chosen spans are smoothed, the fits of the two nearest spans are interpolated, and the result
 * gets a final pass at the smallest span. The work columns live in `SupsmuWork` so repeated calls
 * can reuse them.
 */
#include "fit/supsmu.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace sylvanex {

namespace {

// Running weighted means and co-moments of the points in the window.
struct Window {
  // xm, ym are the weighted means of the window; var and cvar are weighted sums of squares and
  // co-products about them (not divided by the weight); fbw is the total weight.
  double xm = 0.0;
  double ym = 0.0;
  double var = 0.0;
  double cvar = 0.0;
  double fbw = 0.0;

  // The means are updated first. With the new mean, the increment to var is wt*fbw/fbo*(xt-xm)^2,
  // which equals wt*(xt-old mean)*(xt-new mean). The first point (fbo 0) adds nothing.
  void add(double xt, double yt, double wt) {
    const double fbo = fbw;
    fbw += wt;
    if (fbw > 0.0) {
      xm = (fbo * xm + wt * xt) / fbw;
      ym = (fbo * ym + wt * yt) / fbw;
    }
    double tmp = 0.0;
    if (fbo > 0.0) tmp = fbw * wt * (xt - xm) / fbo;
    var += tmp * (xt - xm);
    cvar += tmp * (yt - ym);
  }

  // The mirror of add: tmp uses the means before removal, so the means must be updated after var
  // and cvar.
  void remove(double xt, double yt, double wt) {
    const double fbo = fbw;
    fbw -= wt;
    double tmp = 0.0;
    if (fbw > 0.0) tmp = fbo * wt * (xt - xm) / fbw;
    var -= tmp * (xt - xm);
    cvar -= tmp * (yt - ym);
    if (fbw > 0.0) {
      xm = (fbo * xm - wt * xt) / fbw;
      ym = (fbo * ym - wt * yt) / fbw;
    }
  }
};

}  // namespace

void smooth(std::span<const float> x, std::span<const float> y, std::span<const float> w,
            float span, int iper, float vsmlsq, std::span<float> smo, std::span<float> acvr) {
  const int n = static_cast<int>(x.size());
  if (n < 1) return;
  int jper = std::abs(iper);
  int ibw = static_cast<int>(0.5f + (span * 0.5f) * static_cast<float>(n));
  if (ibw < 2) ibw = 2;
  // A window wider than the series (fewer than five values) is the whole
  // series and never moves; the index arithmetic of the moving window and of
  // the periodic wrap assumes it fits, so such a window is read as ordinary.
  if (2 * ibw + 1 > n) jper = 1;
  const int it = std::min(2 * ibw + 1, n);

  // 1-based access, as the method is written.
  auto X = [&](int i) { return static_cast<double>(x[i - 1]); };
  auto Y = [&](int i) { return static_cast<double>(y[i - 1]); };
  auto W = [&](int i) { return static_cast<double>(w[i - 1]); };

  Window win;
  // For periodic data (jper 2) the first window is centred on position 0: indices -ibw..ibw, with
  // those up to 0 wrapped to the end of the series and their x lowered by 1.
  for (int i = 1; i <= it; ++i) {
    int j = i;
    if (jper == 2) j = i - ibw - 1;
    double xt;
    if (j >= 1) {
      xt = X(j);
    } else {
      j = n + j;
      xt = X(j) - 1.0;
    }
    win.add(xt, Y(j), W(j));
  }

  for (int j = 1; j <= n; ++j) {
    int out = j - ibw - 1;
    int in = j + ibw;
    bool move = true;
    double xto = 0.0, xti = 0.0;
    // For non-periodic data the window stops moving near either end, so the first and last ibw
    // points share the end windows.
    if (jper != 2 && (out < 1 || in > n)) {
      move = false;
    } else if (out < 1) {
      out = n + out;
      xto = X(out) - 1.0;
      xti = X(in);
    } else if (in > n) {
      in = in - n;
      xti = X(in) + 1.0;
      xto = X(out);
    } else {
      xto = X(out);
      xti = X(in);
    }
    if (move) {
      win.remove(xto, Y(out), W(out));
      win.add(xti, Y(in), W(in));
    }

    double a = 0.0;
    // A window whose x variance is at most vsmlsq gets slope 0, so the fit is its weighted mean.
    if (win.var > vsmlsq) a = win.cvar / win.var;
    smo[j - 1] = static_cast<float>(a * (X(j) - win.xm) + win.ym);
    if (iper <= 0) continue;

    // h is the leverage of point j. acvr is the leave-one-out residual |y - smo|/(1 - w*h). Where
    // 1 - w*h is not positive, acvr repeats the previous value, or stays 0 at the first point.
    double h = 0.0;
    if (win.fbw > 0.0) h = 1.0 / win.fbw;
    if (win.var > vsmlsq) h += (X(j) - win.xm) * (X(j) - win.xm) / win.var;
    acvr[j - 1] = 0.0f;
    const double d = 1.0 - W(j) * h;
    if (d > 0.0) {
      acvr[j - 1] = static_cast<float>(std::fabs(Y(j) - smo[j - 1]) / d);
    } else if (j > 1) {
      acvr[j - 1] = acvr[j - 2];
    }
  }

  // Equal abscissae share one value: the weighted mean of their smooths.
  int j = 1;
  while (j <= n) {
    const int j0 = j;
    // The loop relies on x being non-decreasing: it groups runs of equal x.
    double sy = static_cast<double>(smo[j - 1]) * W(j);
    double fbw = W(j);
    while (j < n && !(x[j] > x[j - 1])) {
      ++j;
      sy += W(j) * smo[j - 1];
      fbw += W(j);
    }
    if (j > j0) {
      const float mean = fbw > 0.0 ? static_cast<float>(sy / fbw) : 0.0f;
      for (int i = j0; i <= j; ++i) smo[i - 1] = mean;
    }
    ++j;
  }
}

void supsmu(std::span<const float> x, std::span<const float> y, std::span<const float> w, int iper,
            float span, float alpha, std::span<float> smo) {
  SupsmuWork work;
  supsmu(x, y, w, iper, span, alpha, smo, work);
}

void supsmu(std::span<const float> x, std::span<const float> y, std::span<const float> w, int iper,
            float span, float alpha, std::span<float> smo, SupsmuWork& work) {
  const int n = static_cast<int>(x.size());
  if (n < 1) return;

  // When the last x is not above the first, every x is equal, and the result is the weighted mean
  // of y.
  if (!(x[n - 1] > x[0])) {
    float sy = 0.0f, sw = 0.0f;
    for (int j = 0; j < n; ++j) {
      sy += w[j] * y[j];
      sw += w[j];
    }
    const float mean = sw > 0.0f ? sy / sw : 0.0f;
    std::fill(smo.begin(), smo.begin() + n, mean);
    return;
  }

  // Spread of the middle half of x, 1-based quartile positions. With fewer
  // than four values n/4 is 0, which is no position: the quartiles are then
  // taken as 1 and n.
  int i = std::max(n / 4, 1);
  int j = std::min(3 * i, n);
  float scale = x[j - 1] - x[i - 1];
  // This loop ends because x[n-1] > x[0]: the quartiles widen until they reach 1 and n.
  while (scale <= 0.0f) {
    if (j < n) ++j;
    if (i > 1) --i;
    scale = x[j - 1] - x[i - 1];
  }
  const float vsmlsq = (kSupsmuEps * scale) * (kSupsmuEps * scale);

  int jper = iper;
  // The periodic mode needs x within [0, 1]. Otherwise, and for any other iper, the data are
  // treated as ordinary.
  if (iper == 2 && (x[0] < 0.0f || x[n - 1] > 1.0f)) jper = 1;
  if (jper < 1 || jper > 2) jper = 1;

  // Seven work columns and the unwanted residual column of the
  // negative-iper calls.
  const std::size_t len = static_cast<std::size_t>(n);
  if (work.columns.size() < 8 * len) work.columns.resize(8 * len);
  auto column = [&](int k) { return std::span<float>(work.columns.data() + (k - 1) * len, len); };
  const std::span<float> unused = column(8);

  if (span > 0.0f) {
    smooth(x, y, w, span, jper, vsmlsq, smo, column(1));
    return;
  }

  const float* const spans = kSupsmuSpans;
  // Columns 1, 3 and 5 receive the fits at the three spans. Columns 2, 4 and 6 receive their
  // absolute residuals, smoothed with the middle span.
  for (int k = 1; k <= 3; ++k) {
    smooth(x, y, w, spans[k - 1], jper, vsmlsq, column(2 * k - 1), column(7));
    smooth(x, column(7), w, spans[1], -jper, vsmlsq, column(2 * k), unused);
  }

  const std::span<float> chosen = column(7);
  const std::span<float> woofResidual = column(6);
  for (int p = 0; p < n; ++p) {
    float resmin = kSupsmuBig;
    for (int k = 1; k <= 3; ++k) {
      // Strict comparison: a tie keeps the smaller span.
      if (column(2 * k)[p] < resmin) {
        resmin = column(2 * k)[p];
        chosen[p] = spans[k - 1];
      }
    }
    // For example, alpha 3 and a residual ratio of 0.5 move the span by 0.5^7, about 0.008 of its
    // distance to the largest span.
    if (alpha > 0.0f && alpha <= 10.0f && resmin < woofResidual[p] && resmin > 0.0f) {
      chosen[p] += (spans[2] - chosen[p]) *
                   std::pow(std::max(resmin / woofResidual[p], kSupsmuSml), 10.0f - alpha);
    }
  }

  const std::span<float> spanCurve = column(2);
  // The span choice overwrites column 2, whose residuals are no longer needed.
  smooth(x, chosen, w, spans[1], -jper, vsmlsq, spanCurve, unused);

  const std::span<float> tweeter = column(1);
  const std::span<float> midrange = column(3);
  const std::span<float> blended = column(4);
  const std::span<float> woofer = column(5);
  for (int p = 0; p < n; ++p) {
    if (spanCurve[p] <= spans[0]) spanCurve[p] = spans[0];
    if (spanCurve[p] >= spans[2]) spanCurve[p] = spans[2];
    // f is the position between the two neighbouring spans. For example, a span halfway between
    // the middle and largest spans gives equal parts of the midrange and woofer fits.
    float f = spanCurve[p] - spans[1];
    if (f >= 0.0f) {
      f = f / (spans[2] - spans[1]);
      blended[p] = (1.0f - f) * midrange[p] + f * woofer[p];
    } else {
      f = -f / (spans[1] - spans[0]);
      blended[p] = (1.0f - f) * midrange[p] + f * tweeter[p];
    }
  }
  smooth(x, blended, w, spans[0], -jper, vsmlsq, smo, unused);
}

}  // namespace sylvanex
