#include "engine/sampstats.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "common/computeerror.h"
#include "common/fixedfmt.h"
#include "stats/robust.h"

namespace sylvanex {

void calind(std::span<const float> x, std::span<const float> curve, std::span<float> index,
            int mode) {
  std::vector<float> work(mode == kResidualIndices ? x.size() : 0);
  calind(x, curve, index, mode, work);
}

void calind(std::span<const float> x, std::span<const float> curve, std::span<float> index,
            int mode, std::span<float> work) {
  const std::size_t n = x.size();
  assert(curve.size() == n && index.size() == n);
  for (std::size_t t = 0; t < n; ++t) index[t] = x[t] / curve[t];
  if (mode != kResidualIndices || n == 0) return;

  // Mean and standard deviation (single-precision mean, divisor n - 1) as the
  // series moments give them: mnsd computes exactly these (of both lists at
  // once).
  assert(work.size() >= n);
  const std::span<float> residuals = work.first(n);
  for (std::size_t t = 0; t < n; ++t) residuals[t] = index[t] * curve[t] - curve[t];
  float ratio_mean = 0.0f, ratio_sd = 0.0f, residual_mean = 0.0f, residual_sd = 0.0f;
  mnsd(index, residuals, ratio_mean, ratio_sd, residual_mean, residual_sd);
  // Residuals without spread (a single value, or a curve that follows the
  // series at a constant distance) carry nothing to rescale: every index is
  // then the mean ratio, not the 0/0 the rescaling would give.
  const bool rescale = residual_sd > 0.0f;
  for (std::size_t t = 0; t < n; ++t) {
    const float value =
        rescale ? (residuals[t] - residual_mean) / residual_sd * ratio_sd + ratio_mean : ratio_mean;
    index[t] = value < 0.0f ? 0.0f : value;
  }
}

ConvergenceStats sftest(std::span<const float> d, std::span<const int> depth) {
  assert(d.size() == depth.size());
  std::vector<float> work_storage(d.size());  // the values whose median is taken
  ConvergenceStats s;
  std::size_t m = 0;
  float sum = 0.0f;
  for (std::size_t t = 0; t < d.size(); ++t) {
    if (depth[t] <= 0) continue;
    work_storage[m++] = d[t];
    sum += d[t];
  }
  // No year with data: the statistics are undefined (the engine never asks).
  if (m == 0) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {nan, nan, nan, nan};
  }
  std::span<float> work(work_storage.data(), m);
  s.uwmn = sum / static_cast<float>(m);
  s.uwmd = median(work);

  const float root_largest = std::sqrt(static_cast<float>(maximum(depth)));
  m = 0;
  sum = 0.0f;
  for (std::size_t t = 0; t < d.size(); ++t) {
    if (depth[t] <= 0) continue;
    const float e = std::sqrt(static_cast<float>(depth[t])) / root_largest * d[t];
    work_storage[m++] = e;
    sum += e;
  }
  s.wtmn = sum / static_cast<float>(m);
  s.wtmd = median(work);
  return s;
}

namespace {

struct CoverageRecord {
  int last = 0;
  int first = 0;
  int length = 0;
  std::string id;  // 8 characters
};

// The report keeps every year in five columns; a year that does not fit
// cannot be read back.
bool fitsFiveColumns(int year) {
  return year >= -9999 && year <= 99999;
}

}  // namespace

CommonInterval comint(std::span<const int> first, std::span<const std::string> ids,
                      std::span<const int> len) {
  const int nser = static_cast<int>(first.size());
  assert(ids.size() == first.size() && len.size() == first.size());
  if (nser > 9001)
    throw ComputeError(ComputeFailure::kTooManySeriesForCommonInterval, "comint",
                       std::to_string(nser) + " series, more than the 9001 it takes",
                       {static_cast<double>(nser), 9001.0});

  std::vector<CoverageRecord> records(static_cast<std::size_t>(nser));
  int earliest = 32000;
  int latest = -32000;
  for (std::size_t i = 0; i < records.size(); ++i) {
    CoverageRecord& r = records[i];
    r.first = first[i];
    r.length = len[i];
    r.last = first[i] + len[i] - 1;
    r.id = fmtText(ids[i], 8);
    earliest = std::min(earliest, r.first);
    latest = std::max(latest, r.last);
  }
  // Latest last year first, then earliest first year, longer series, and
  // identifiers in descending character order. For years from 0 on this is
  // the descending order of the fixed-column records (last year, 9001 - first
  // year, length, first year, identifier); years before 0 are ordered by
  // their value as well, where a character comparison would put "-100" after
  // "-50".
  std::sort(records.begin(), records.end(), [](const CoverageRecord& a, const CoverageRecord& b) {
    if (a.last != b.last) return a.last > b.last;
    if (a.first != b.first) return a.first < b.first;
    if (a.length != b.length) return a.length > b.length;
    return a.id > b.id;
  });
  CommonInterval ci;
  for (const CoverageRecord& r : records) {
    if (!fitsFiveColumns(r.last) || !fitsFiveColumns(r.first)) {
      ci.readable = false;
      return ci;
    }
  }

  // Optimum common interval: over every distinct last year E (latest first)
  // and every series' first year S (in sorted order), the number c of series
  // covering S..E; the largest c * (E - S + 1) wins, the earlier candidate on
  // ties. The series reaching E are a prefix of the sorted records, so their
  // first years are kept sorted and c is one binary search.
  std::vector<int> covering_firsts;
  covering_firsts.reserve(records.size());
  std::size_t reached = 0;
  long long best = 0;
  int best_first = 0, best_last = 0, best_span = 0, best_count = 0;
  for (std::size_t e = 0; e < records.size(); ++e) {
    const int end = records[e].last;
    if (e > 0 && end == records[e - 1].last) continue;  // distinct last years only
    while (reached < records.size() && records[reached].last >= end) {
      const int f = records[reached].first;
      covering_firsts.insert(std::upper_bound(covering_firsts.begin(), covering_firsts.end(), f),
                             f);
      ++reached;
    }
    for (const CoverageRecord& candidate : records) {
      const int start = candidate.first;
      const long long count =
          std::upper_bound(covering_firsts.begin(), covering_firsts.end(), start) -
          covering_firsts.begin();
      const long long product = count * (end - start + 1);
      if (product > best) {
        best = product;
        best_first = start;
        best_last = end;
        best_span = end - start + 1;
        best_count = static_cast<int>(count);
      }
    }
  }

  ci.earliest = earliest;
  ci.latest = latest;
  ci.nser = nser;
  ci.first = best_first;
  ci.last = best_last;
  ci.years = best_span;
  ci.series = best_count;
  ci.longest = maximum(len);
  ci.shortest = minimum(len);
  return ci;
}

std::vector<std::string> commonIntervalReport(const CommonInterval& ci) {
  if (!ci.readable) return {" error reading sqc)"};
  const std::string indent(19, ' ');
  const std::string stars = std::string(20, ' ') + std::string(42, '*');
  return {
      "",
      stars,
      indent + " **  Time span of chronology: " + fmtI(ci.earliest, 5) + " to" + fmtI(ci.latest, 5),
      indent + " **  length =               : " + fmtI(ci.latest - ci.earliest + 1, 13),
      indent + " **  Number of series in chronology: " + fmtI(ci.nser, 6),
      indent + " **  Optimum common interval: " + fmtI(ci.first, 5) + " to" + fmtI(ci.last, 5),
      indent + " **  Number of years included: " + fmtI(ci.years, 12),
      indent + " **  Number of Series included:     " + fmtI(ci.series, 7),
      indent + " **  Number of rings:               " +
          fmtI(static_cast<long long>(ci.series) * ci.years, 7),
      indent + " **  Length of longest Series: " + fmtI(ci.longest, 12),
      indent + " **  Length of shortest Series: " + fmtI(ci.shortest, 11),
      stars};
}

int minimum(std::span<const int> a) {
  if (a.empty()) return 0;
  int result = a[0];
  for (int v : a.subspan(1)) result = std::min(result, v);
  return result;
}

int maximum(std::span<const int> a) {
  if (a.empty()) return 0;
  int result = a[0];
  for (int v : a.subspan(1)) result = std::max(result, v);
  return result;
}

}  // namespace sylvanex
