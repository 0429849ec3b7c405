// The engine's work storage, and the loop over series that shares the series
// out over the threads.
#include <algorithm>
#include <exception>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/limits.h"
#include "common/parallel.h"
#include "engine/stages.h"

namespace sylvanex {

void prepareWorkspace(const Alignment& a, Workspace& work) {
  const auto nyr = static_cast<std::size_t>(a.nyr);
  for (auto* v : {&work.series, &work.curve, &work.index, &work.residuals, &work.work1, &work.work2,
                  &work.work3})
    v->resize(nyr);
  work.stiff.resize(nyr);
  work.depth.resize(nyr);
  shapeForSeries(work.indices, a.nyr, a.nser);
  work.perThread.resize(static_cast<std::size_t>(parallelWorkers()));
  for (SeriesScratch& s : work.perThread)
    for (auto* v : {&s.series, &s.curve, &s.index, &s.residuals}) v->resize(nyr);
}

void shapeForSeries(Matrix<float>& m, int rows, int cols) {
  if (m.rows() != rows || m.cols() != cols) m.assign(rows, cols, kMissing);
}

void writeSeriesBlocks(SeriesFiles& files, int kinds, int nser,
                       const std::function<void(int kind, int i, std::ostream& out)>& block) {
  const int workers = parallelWorkers();
  if (workers == 1) {
    for (int kind = 0; kind < kinds; ++kind)
      for (int i = 0; i < nser; ++i)
        block(kind, i, files.files[static_cast<std::size_t>(kind)].stream());
    return;
  }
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
      std::ostringstream out;
      for (int i = first; i < std::min(nser, first + kSeriesPerTask); ++i) block(kind, i, out);
      text[static_cast<std::size_t>(task)] = std::move(out).str();
    });
    for (int task = 0; task < kinds * count; ++task)
      files.files[static_cast<std::size_t>(task / count)].stream()
          << text[static_cast<std::size_t>(task)];
  }
}

void forEachSeries(int nser, Console& con, Workspace& work,
                   const std::function<void(int, Console&, SeriesScratch&)>& body) {
  const int workers = parallelWorkers();
  if (workers == 1 || nser <= 1 || work.perThread.size() < static_cast<std::size_t>(workers)) {
    if (work.perThread.empty()) work.perThread.resize(1);
    for (int i = 0; i < nser; ++i) body(i, con, work.perThread.front());
    return;
  }

  // Each call talks to a console of its own, on no input; what it writes is
  // kept by series and written afterwards in series order.
  struct Outcome {
    std::string text;
    std::exception_ptr error;
    bool readInput = false;
  };
  std::vector<Outcome> outcomes(static_cast<std::size_t>(nser));
  parallelFor(nser, [&](int i, int worker) {
    std::istringstream noInput;
    std::ostringstream text;
    Console own(noInput, text);
    Outcome& o = outcomes[static_cast<std::size_t>(i)];
    try {
      body(i, own, work.perThread[static_cast<std::size_t>(worker)]);
    } catch (...) {
      o.error = std::current_exception();
    }
    o.text = text.str();
    o.readInput = noInput.eof() || noInput.fail();
  });

  for (const Outcome& o : outcomes) {
    if (!o.readInput) continue;
    for (int i = 0; i < nser; ++i) body(i, con, work.perThread.front());
    return;
  }
  for (const Outcome& o : outcomes) {
    if (!o.text.empty()) con.write(o.text);
    if (o.error) std::rethrow_exception(o.error);
  }
}

}  // namespace sylvanex
