// Stage 1 of the engine: the data set's sizes and offsets, the mean segment
// length and mean tree age of every year, the names of the diagnostic files,
// and in RCS mode the initial regional curve with its dialogue.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "common/fatal.h"
#include "common/filenames.h"
#include "common/fixedfmt.h"
#include "common/limits.h"
#include "common/text.h"
#include "engine/sampstats.h"
#include "engine/stages.h"
#include "plot/graphs.h"
#include "stats/robust.h"

namespace sylvanex {

namespace {

// The driver's lower bound of every series' curve.
constexpr float kDefaultFloor = 0.02f;

[[noreturn]] void dataStop(std::vector<std::string> lines) {
  throw FatalStop(std::move(lines), ExitStatus::kDataError);
}

}  // namespace

void prepareEntry(Run& run) {
  DataSet& data = run.data;
  EngineState::Impl& st = run.st;
  run.nser = data.nser;
  run.ify = data.ify();
  run.nyr = data.nyr();
  if (run.nser < 1 || run.nyr < 1)
    dataStop({"", " The data set holds no series: nothing to standardize."});
  if (data.rw.rows() != run.nyr || data.rw.cols() < run.nser)
    dataStop({"", " The measurement matrix does not match the year table of the data set."});

  const auto nser = static_cast<std::size_t>(run.nser);
  st.length.resize(nser);
  st.offset.resize(nser);
  st.pith.resize(nser);
  run.maxAge = 0;
  for (int i = 0; i < run.nser; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const SeriesYears& y = data.iyr[u];
    st.length[u] = y.last - y.first + 1;
    st.offset[u] = y.first - run.ify;
    // Offsets are used only by the regional curve; a series without one in
    // the list starts at the pith.
    st.pith[u] = run.s.rcs != 0 && u < run.s.pith.size() ? run.s.pith[u] : 0;
    const int age = st.pith[u] + st.length[u];
    // Every ring must have a biological age within the curves' 9001 ages:
    // the regional curve has no room beyond it.
    if (st.pith[u] < 0 || age > kMaxYears)
      dataStop({"",
                " Pith offset " + std::to_string(st.pith[u]) + " of series " +
                    std::string(trimRight(data.ids[u])) + " (" + std::to_string(st.length[u]) +
                    " rings) puts a ring at biological age " +
                    std::to_string(st.pith[u] < 0 ? st.pith[u] + 1 : age) + ".",
                " Biological ages must lie between 1 and " + std::to_string(kMaxYears) +
                    ": check the pith offset file."});
    run.maxAge = std::max(run.maxAge, age);
  }
  if (run.s.floorv.size() < nser) run.s.floorv.resize(nser, kDefaultFloor);

  run.stem = data.stem;
  run.rbarStage = run.s.rbarwin != 0;
  run.truncation = 0;

  const auto nyr = static_cast<std::size_t>(run.nyr);
  for (auto* v : {&st.series, &st.curve, &st.index, &st.prev, &st.work1, &st.work2, &st.work3})
    v->resize(nyr);
  st.stiff.resize(nyr);
  st.msl.resize(nyr);
  st.mta.resize(nyr);
  if (run.s.rcs != 0) st.rchist.assign(run.maxAge, 2 * kHistorySlots, kMissing);

  // The work matrix: every cell outside the series' spans is missing.
  if (data.rwork.rows() != run.nyr || data.rwork.cols() != run.nser)
    data.rwork.assign(run.nyr, run.nser, kMissing);
  else
    data.rwork.fill(kMissing);
}

void meanSegmentLength(Run& run) {
  EngineState::Impl& st = run.st;
  Matrix<float>& rwork = run.data.rwork;
  st.scratchDepth.resize(static_cast<std::size_t>(run.nyr));
  for (int i = 0; i < run.nser; ++i)
    for (int t = 0; t < run.lengthOf(i); ++t)
      rwork(run.offsetOf(i) + t, i) = static_cast<float>(run.lengthOf(i));
  robsum(rwork, run.nyr, run.nser, kArithmeticMean, st.msl, st.work1, st.scratchDepth);
  // Ring counts from each series' first measured ring: the age offsets do not
  // enter the mean tree age.
  for (int i = 0; i < run.nser; ++i)
    for (int t = 0; t < run.lengthOf(i); ++t)
      rwork(run.offsetOf(i) + t, i) = static_cast<float>(t + 1);
  robsum(rwork, run.nyr, run.nser, kArithmeticMean, st.mta, st.work1, st.scratchDepth);

  if (run.s.redo == 0 && run.s.ntry == 0)
    plot1(run.plots, st.msl, st.mta, run.nyr, run.ify, {},
          {"Years", "Years", "Mean Segment Length And Mean Tree Age", " Mean Segment Length",
           "Mean Approx Tree Age"});
}

std::string diagnosticName(const Run& run, std::string_view pass, std::string_view kind) {
  // Power-transformed names belong to residuals only: ratios of transformed
  // data keep the RAW names.
  const bool ptr = run.s.resid != 0 && run.s.ptrans != 0;
  std::string name = run.stem + "_" + std::string(pass) + (ptr ? "_PTR_" : "_RAW_");
  if (kind == "Index")
    name += run.ratios() ? "Ratios" : "Resids";
  else
    name += kind;
  return name + ".txt";
}

void openStandardFiles(Run& run) {
  const std::string title = fmtText(run.data.title[0], 100);
  const std::string_view kinds[3] = {"Data", "Curves", "Index"};
  // The index file exists only when there is an index: with the raw data
  // average the first pass averages the measurements themselves.
  const int files = run.s.fitopt != kFitRawMean ? 3 : 2;
  for (int k = 0; k < files; ++k) {
    OutputFile& f = run.stdFiles[static_cast<std::size_t>(k)];
    f.open(diagnosticName(run, "STD", kinds[k]));
    f.line(title);
  }
}

namespace {

// A free-format integer: the first item of the line (blank or comma
// delimited). Blank lines are passed over; anything else asks again.
int askFreeInt(Console& con, std::string_view question) {
  std::string line = con.ask(question);
  for (;;) {
    std::string_view item = trim(line);
    if (item.empty()) {
      line = con.readLine(question);
      continue;
    }
    item = item.substr(0, item.find_first_of(" ,\t"));
    if (!item.empty() && item.front() == '+') item.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    if (ec == std::errc() && end == item.data() + item.size()) return value;
    line = con.ask(question);
  }
}

// A True/False question whose blank answer is False.
bool askTrue(Console& con, std::string_view question) {
  con.say();
  const char c = Console::first(con.ask(question));
  return c != ' ' && c != 'F' && c != 'f';
}

// The first age from omin + 1 on whose fitted value is not positive (a value
// that is not a number counts, the fill value does not), or 0.
int firstNonPositiveAge(const RegionalCurve& rc) {
  for (int b = rc.omin + 1; b <= rc.nlast; ++b) {
    const float v = rc.fitted[static_cast<std::size_t>(b - 1)];
    if (!(v > 0.0f) && v != kMissing) return b;
  }
  return 0;
}

void warnNegativeCurve(Console& con) {
  con.say();
  con.put("   **************** WARNING ****************");
  con.put("       Regional Curve goes south (negative) ");
  con.put("    Suggest choosing another RCS configuration.");
  con.say();
  con.put("   **************** WARNING ****************");
  con.pause(std::string(19, ' ') + "Hit RETURN to Continue");
}

}  // namespace

// The regional fit of the values (measurements or signal-free series, column
// i from the series' first ring) with the call's option and truncation age.
void fitRegional(Run& run, const Matrix<float>& values) {
  RegionalSettings rs;
  rs.model.option = run.s.fitopt;
  rs.model.rparam = run.s.rparam;
  rs.model.iparam = run.s.iparam;
  rs.model.start = run.s.adsstart;
  rs.truncation = run.truncation;
  rs.useOffsets = run.s.pithok != 0;
  rs.fill = kMissing;
  rcurve(run.con, values, run.st.length, run.st.pith, rs, run.st.rc);
  run.s.fitopt = run.st.rc.model.option;
  run.s.rparam = run.st.rc.model.rparam;
  run.s.iparam = run.st.rc.model.iparam;
}

void storeHistorySlot(Run& run, int slot) {
  const RegionalCurve& rc = run.st.rc;
  Matrix<float>& h = run.st.rchist;
  const int ages = std::min(rc.nlast, h.rows());
  for (int a = rc.omin; a < ages; ++a) {
    h(a, 2 * slot) = rc.mean[static_cast<std::size_t>(a)];
    h(a, 2 * slot + 1) = rc.fitted[static_cast<std::size_t>(a)];
  }
}

bool initialRegionalCurve(Run& run) {
  Console& con = run.con;
  run.truncation = 0;
  for (;;) {
    fitRegional(run, run.data.rw);
    const RegionalCurve& rc = run.st.rc;
    plt1(run.plots, rc.mean, rc.fitted, 1, rc.nlast - rc.omin, kMissing, "Initial RC and MVF fit",
         rc.omin);
    storeHistorySlot(run, 0);
    run.slots = 1;
    if (firstNonPositiveAge(rc) != 0) warnNegativeCurve(con);

    if (askTrue(con, "Different RCS detrending? [T]rue or <[F]>alse")) return false;
    run.s.redo = 0;

    if (askTrue(con, "Truncate Regional Curve?  [T]rue or <[F]>alse")) {
      std::vector<int> first(static_cast<std::size_t>(run.nser));
      for (int i = 0; i < run.nser; ++i)
        first[static_cast<std::size_t>(i)] = run.data.iyr[static_cast<std::size_t>(i)].first;
      comint(first, std::span<const std::string>(run.data.ids).first(first.size()), run.st.length,
             con);
      con.say();
      con.say();
      con.put("   Enter Biological Year beyond which not to use");
      run.truncation = askFreeInt(con, "  in the estimation of the Regional model");
      continue;
    }
    run.plotlots = askTrue(con, "Plot lots of tree rings?  [T]rue or <[F]>alse") ? 1 : 0;
    return true;
  }
}

}  // namespace sylvanex
