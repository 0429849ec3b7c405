// The engine's work storage, and the loop over series that shares the series
// out over the threads.
#include <exception>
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
  if (work.indices.rows() != a.nyr || work.indices.cols() != a.nser)
    work.indices.assign(a.nyr, a.nser, kMissing);
  work.perThread.resize(static_cast<std::size_t>(parallelWorkers()));
  for (SeriesScratch& s : work.perThread)
    for (auto* v : {&s.series, &s.curve, &s.index, &s.residuals}) v->resize(nyr);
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
