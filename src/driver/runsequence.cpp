#include "driver/runsequence.h"

#include "common/fatal.h"
#include "common/fixedfmt.h"
#include "common/text.h"
#include "driver/dialogue.h"
#include "driver/listloop.h"
#include "driver/output.h"
#include "driver/summaryfigure.h"
#include "engine/standardize.h"
#include "fit/moments.h"
#include "stats/powertrans.h"
#include "stats/robust.h"

namespace sylvanex {

namespace {

const std::string kStars50(50, '*');

void bothStars(Console& con, OutputFile& log, const std::string& consoleLine,
               const std::string& logLine) {
  for (const std::string* line : {&kStars50, &consoleLine, &kStars50}) {
    con.say(*line);
  }
  log.line(" " + kStars50);
  log.line(" " + logLine);
  log.line(" " + kStars50);
}

// Five-number summary of the series lengths; returns MED.
int segmentLengthStatistics(Console& con, OutputFile& log, DataSet& data) {
  for (int i = 0; i < data.nser; ++i)
    data.seglen[static_cast<std::size_t>(i)] = static_cast<float>(data.length(i));
  std::vector<float> lengths(data.seglen.begin(), data.seglen.begin() + data.nser);
  const FiveNumbers five = mfs(lengths);
  const int stats[5] = {static_cast<int>(five.xmin), static_cast<int>(five.hlower),
                        static_cast<int>(five.median), static_cast<int>(five.hupper),
                        static_cast<int>(five.xmax)};
  int counts[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < data.nser; ++i) {
    const int n = data.length(i);
    if (n == stats[0]) ++counts[0];
    if (n >= stats[1]) ++counts[1];
    if (n >= stats[2]) ++counts[2];
    if (n >= stats[3]) ++counts[3];
    if (n == stats[4]) ++counts[4];
  }
  std::string numbers, countText;
  for (int k = 0; k < 5; ++k) {
    numbers += fmtI(stats[k], 6);
    countText += fmtI(counts[k], 6);
  }
  auto at30 = [](std::string text) {
    text.insert(0, " ");
    padTo(text, 30);
    return text;
  };
  con.put();
  con.put(at30("Original Data Set") + "   MIN   25%   MED   75%   MAX");
  con.put(at30("Segment length statistics:") + numbers);
  con.put(at30("Series .ge. segment length:") + countText);
  log.line("");
  log.line(at30("ORIGINAL DATA SET") + "   MIN   25%   MED   75%   MAX");
  log.line(at30("SEGMENT LENGTH STATISTICS:") + numbers);
  log.line(at30("SERIES .GE. SEGMENT LENGTH:") + countText);
  return stats[2];
}

// Reads the data file again for a redo of the data set, through the checks
// of the first read. False when the data set is skipped.
bool rereadDataSet(DriverContext& context, OutputFile& log) {
  if (!readDataSet(context, log, ReadPass::kRedo)) return false;
  const DataSet& data = context.data;
  const std::string text = "Data set number " + fmtI(context.nset, 3) + " has been read in again: ";
  bothStars(context.con, log, text + data.dfile, toUpper(text) + data.dfile);
  return true;
}

void removeRadialGrowth(Console& con, OutputFile& log, DataSet& data, bool remove) {
  if (remove) {
    for (int i = 0; i < data.nser; ++i) {
      const auto n = static_cast<std::size_t>(data.length(i));
      auto rw0 = data.rw0.column(i).first(n);
      auto rw = data.rw.column(i).first(n);
      std::copy(rw0.begin(), rw0.end(), rw.begin());
      const float m = xmean2(rw);
      for (std::size_t t = 0; t < n; ++t) {
        rw[t] = rw0[t] / m;
        rw0[t] = rw[t];
      }
    }
    con.say("Radial grwoth differences have been removed from the data.");
    log.line(" RADIAL GRWOTH DIFFERENCES HAVE BEEN REMOVED FROM THE DATA.");
  } else {
    con.say("Radial grwoth differences have been left in the data.");
    log.line(" RADIAL GRWOTH DIFFERENCES HAVE BEEN LEFT IN THE DATA.");
  }
}

std::string at63(std::string text, float value) {
  text.insert(0, " ");
  padTo(text, 63);
  return text + fmtF(value, 8, 3);
}

// The measurements of one engine attempt in data.rw: the values as read (or
// scaled) in rw0 plus the attempt's constant, optionally power transformed,
// in series layout.
const Matrix<float>& prepareMeasurements(Console& con, OutputFile& log, DataSet& data,
                                         const RunOptions& o, const Attempt& attempt) {
  const float addconst = attempt.constant();
  data.rw.fill(kMissing);
  for (int i = 0; i < data.nser; ++i) {
    const auto n = static_cast<std::size_t>(data.length(i));
    const auto rw0 = data.rw0.column(i);
    const auto values = data.rw.column(i);
    for (std::size_t t = 0; t < n; ++t) values[t] = rw0[t] + addconst;
  }
  float meanPower = 0.0f;
  if (o.ptrans != 0) {
    if (attempt.number == 0)
      log.line(" THE SERIES HAVE HAD ADAPTIVE POWER TRANSFORMATIONS APPLIED");
    meanPower = slpt1(data.rw, data.iyr, data.nser);
  }
  const std::string constant = "Constant added to all measurements to aid convergence: ";
  if (attempt.number != 0) {
    con.put(at63(constant, addconst));
    log.line(at63(toUpper(constant), addconst));
  } else {
    con.put();
    con.put(at63(constant, addconst));
    log.line("");
    log.line(at63(toUpper(constant), addconst));
  }
  if (o.ptrans != 0)
    log.line(at63("THE MEAN ADAPTIVE POWER TRANSFORM POWER APPLIED IS: ", meanPower));
  if (attempt.number == 0) {
    con.put();
    con.say("Okay, let us begin:");
  }
  return data.rw;
}

EngineSettings engineSettings(const RunOptions& o, const PithOffsets& pith) {
  EngineSettings s;
  s.fitopt = o.fitopt;
  s.rparam = o.rparam;
  s.iparam = o.iparam;
  s.adsstart = o.adsstart;
  s.noincr = o.noincr;
  s.meanopt = o.meanopt;
  s.convtol = o.convtol;
  s.rbarwin = o.rbarwin;
  s.stabopt = o.stabopt;
  s.rcs = o.rcs != 0;
  s.regionalRedo = o.redo != 0;
  s.resid = o.resid != 0;
  s.ptrans = o.ptrans != 0;
  s.pith = pith.pith;
  s.pithok = pith.pithok != 0;
  return s;
}

// The engine loop of one data set (attempts with a growing constant while
// the engine asks for them); the options the engine rewrote are carried
// back into the dialogue's answers.
EngineOutcome runEngine(DriverContext& context, OutputFile& log, const PithOffsets& pith,
                        EngineResults& results) {
  RunOptions& o = context.options;
  EngineSettings settings = engineSettings(o, pith);
  EngineIo io{context.con, log, context.plots};
  const EngineOutcome outcome = standardizeWithRetries(
      io, context.data, settings,
      [&](const Attempt& attempt) -> const Matrix<float>& {
        return prepareMeasurements(context.con, log, context.data, o, attempt);
      },
      results);
  o.fitopt = settings.fitopt;
  o.rparam = settings.rparam;
  o.iparam = settings.iparam;
  o.stabopt = settings.stabopt;
  // A later choice of regional standardization shows the regional menu
  // after a request for a different regional detrending; a regional run
  // that went through clears it.
  if (outcome == EngineOutcome::kRedoRegionalChoice)
    o.redo = 1;
  else if (settings.rcs)
    o.redo = 0;
  return outcome;
}

}  // namespace

void runSequence(DriverContext& context, OutputFile& log) {
  Console& con = context.con;
  DataSet& data = context.data;
  RunOptions& o = context.options;
  DialoguePass pass;
  pass.firstDataSet = context.setsRun == 0;
  pass.firstPass = true;
  pass.nser = data.nser;
  pass.dfile = data.dfile;
  ++context.setsRun;

  askIndexType(con, o, pass);
  logIndexType(log, o);
  pass.medianLength = segmentLengthStatistics(con, log, data);

  bool retry = false;
  PithOffsets pith;
  pith.pith.assign(static_cast<std::size_t>(data.nser), 0);
  for (;;) {
    // The redo point.
    if (retry) {
      if (!rereadDataSet(context, log)) return;
      pass.nser = data.nser;
      if (pith.pith.size() != static_cast<std::size_t>(data.nser))
        pith.pith.resize(static_cast<std::size_t>(data.nser), 0);
    }
    askRadialGrowth(con, o, pass);
    removeRadialGrowth(con, log, data, o.iradial == 1);
    const DialogueOutcome dialogue = askCurveFitAndRest(con, log, o, pith, pass);
    pass.firstPass = false;
    if (dialogue == DialogueOutcome::kStartOver) continue;

    // The option as chosen: it names the chronologies (0 gives Raw and Adj),
    // whatever the engine turns it into on the way.
    const int fitoptsave = o.fitopt;
    EngineResults results;
    const EngineOutcome outcome = runEngine(context, log, pith, results);

    if (outcome == EngineOutcome::kDataSetUnusable) {
      // No chronology could be formed: like a data set that cannot be read,
      // it is skipped with the reason on the console and in its log, and
      // the run goes on with the next list line. Nothing of it is written
      // beyond the diagnostic files made on the way.
      o.fitopt = fitoptsave;
      skipDataSet(con, log, results.why);
      restoreCarriedDefaults(o);
      return;
    }
    bool redoDataSet = false;
    if (outcome == EngineOutcome::kRedoRegionalChoice) {
      // The user asked for a different regional detrending before anything
      // was computed: there is nothing to analyse or write, so the data set
      // is redone at once.
      redoDataSet = true;
    } else {
      restoreStandardChronology(results, data.nyr());
      writeSpectra(context, log, results, o.fitopt);
      redoDataSet = askRedo(con);
    }
    if (redoDataSet) {
      bothStars(con, log, "Signal free curve fit option changed for data set: " + data.dfile,
                "SIGNAL FREE CURVE FIT OPTION CHANGED FOR DATA SET: " + data.dfile);
      retry = true;
      o.same = 'n';
      restoreCarriedDefaults(o);
      continue;
    }
    o.fitopt = fitoptsave;
    writeChronologies(context, results, fitoptsave);  // stdcrn was restored before the spectra
    writeSummaryFigure(context, results, fitoptsave);
    break;
  }
  log.close();
  askSameWay(con, o);
  restoreCarriedDefaults(o);
}

}  // namespace sylvanex
