// The engine's work storage, and the loop over series that shares the series
// out over the threads.
#include <algorithm>
#include <cassert>
#include <exception>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/limits.h"
#include "common/parallel.h"
#include "engine/stages.h"

namespace sylvanex {

void prepareWorkspace(const Alignment& a, Workspace& work) {
  const auto nyr = static_cast<std::size_t>(a.nyr);
  for (auto* v : {&work.line, &work.work1, &work.work2, &work.work3}) v->resize(nyr);
  work.stiff.resize(nyr);
  work.depth.resize(nyr);
  shapeForSeries(work.indices, a);
  work.perThread.resize(static_cast<std::size_t>(parallelWorkers()));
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
    assert(!work.perThread.empty());  // sized by prepareWorkspace
    for (int i = 0; i < nser; ++i) body(i, con, work.perThread.front());
    return;
  }

  // Each thread talks to a console of its own, on no input; what a call
  // writes is kept by series and written afterwards in series order.
  struct Talk {
    std::istringstream noInput;
    std::ostringstream text;
    Console console{noInput, text};
  };
  std::vector<Talk> talks(static_cast<std::size_t>(workers));
  struct Outcome {
    int worker = 0;
    std::streamoff from = 0, to = 0;  // its text in its thread's console
    std::exception_ptr error;
  };
  std::vector<Outcome> outcomes(static_cast<std::size_t>(nser));
  parallelFor(nser, [&](int i, int worker) {
    Talk& talk = talks[static_cast<std::size_t>(worker)];
    Outcome& o = outcomes[static_cast<std::size_t>(i)];
    o.worker = worker;
    o.from = talk.text.tellp();
    try {
      body(i, talk.console, work.perThread[static_cast<std::size_t>(worker)]);
    } catch (...) {
      o.error = std::current_exception();
    }
    o.to = talk.text.tellp();
  });

  for (const Talk& talk : talks) {
    if (!talk.noInput.eof() && !talk.noInput.fail()) continue;
    for (int i = 0; i < nser; ++i) body(i, con, work.perThread.front());
    return;
  }
  std::vector<std::string> texts;
  for (const Talk& talk : talks) texts.push_back(talk.text.str());
  for (const Outcome& o : outcomes) {
    if (o.to > o.from)
      con.write(
          std::string_view(texts[static_cast<std::size_t>(o.worker)])
              .substr(static_cast<std::size_t>(o.from), static_cast<std::size_t>(o.to - o.from)));
    if (o.error) std::rethrow_exception(o.error);
  }
}

}  // namespace sylvanex
