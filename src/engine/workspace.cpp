// The engine's work storage, and the loop over series that shares the series
// out over the threads.
#include "engine/workspace.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/computeerror.h"
#include "common/limits.h"
#include "common/parallel.h"
#include "common/text.h"
#include "engine/alignment.h"
#include "engine/helpers.h"

namespace sylvanex {

void prepareWorkspace(const Alignment& a, Workspace& work) {
  const auto nyr = static_cast<std::size_t>(a.nyr);
  for (auto* v :
       {&work.scale, &work.differences, &work.smoothedDifferences, &work.absoluteDifferences,
        &work.stabilizing, &work.stabilizingScale, &work.stabilized, &work.detrendingSpline,
        &work.detrended, &work.graphFirst, &work.graphSecond, &work.graphLine})
    v->resize(nyr);
  work.depth.resize(nyr);
  shapeForSeries(work.indices, a);
  work.perThread.resize(static_cast<std::size_t>(std::max(parallelWorkers(), 1)));
  for (SeriesScratch& s : work.perThread)
    for (auto* v : {&s.series, &s.curve, &s.index, &s.residuals}) v->resize(nyr);
}

void shapeForSeries(Matrix<float>& m, int rows, int cols) {
  if (m.rows() != rows || m.cols() != cols) m.assign(rows, cols, kMissing);
}

void shapeForSeries(SeriesColumns& m, const Alignment& a) {
  if (!m.hasShape(a.calendar, a.nyr)) m.assign(a.calendar, a.nyr, kMissing);
}

void writeSeriesBlocks(SeriesFiles& files, int kinds, int nser,
                       const std::function<void(int kind, int i, std::string& out)>& block) {
  const int workers = parallelWorkers();
  // Tasks of a few series of one file, a few tasks per thread at a time, so
  // that only that much text waits to be written.
  constexpr int kSeriesPerTask = 16;
  const int chunks = (nser + kSeriesPerTask - 1) / kSeriesPerTask;
  const int wave = 4 * workers;
  std::vector<std::string> text(static_cast<std::size_t>(kinds * wave));
  for (int c0 = 0; c0 < chunks; c0 += wave) {
    const int count = std::min(wave, chunks - c0);
    parallelFor(kinds * count, [&](int task, int) {
      const int kind = task / count;
      const int first = (c0 + task % count) * kSeriesPerTask;
      std::string& out = text[static_cast<std::size_t>(task)];
      out.clear();
      for (int i = first; i < std::min(nser, first + kSeriesPerTask); ++i) block(kind, i, out);
    });
    for (int task = 0; task < kinds * count; ++task)
      files.files[static_cast<std::size_t>(task / count)]->stream()
          << text[static_cast<std::size_t>(task)];
  }
}

void forEachSeries(std::span<const std::string> ids, Decisions& user, Workspace& work,
                   const std::function<void(int, SeriesScratch&, FitReport&)>& body) {
  assert(!work.perThread.empty());  // sized by prepareWorkspace
  const int nser = static_cast<int>(ids.size());
  const auto n = ids.size();
  if (work.seriesReports.size() < n) work.seriesReports.resize(n);
  work.seriesErrors.assign(n, nullptr);
  // One call per series, each writing only what belongs to its series (its
  // report and its error among them), so the loop gives the same on any
  // number of threads.
  parallelFor(nser, [&](int i, int worker) {
    const auto u = static_cast<std::size_t>(i);
    work.seriesReports[u].clear();
    try {
      body(i, work.perThread[static_cast<std::size_t>(worker)], work.seriesReports[u]);
    } catch (const ComputeError& e) {
      work.seriesErrors[u] = std::make_exception_ptr(e.forSeries(std::string(trimRight(ids[u]))));
    } catch (...) {
      work.seriesErrors[u] = std::current_exception();
    }
  });
  for (std::size_t u = 0; u < n; ++u) {
    reportFit(user, work.seriesReports[u]);
    if (work.seriesErrors[u]) std::rethrow_exception(work.seriesErrors[u]);
  }
}

}  // namespace sylvanex
