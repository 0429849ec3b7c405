#include "driver/output.h"

#include <cmath>
#include <vector>

#include "common/filenames.h"
#include "common/fixedfmt.h"
#include "common/parallel.h"
#include "common/text.h"
#include "fit/fitcodes.h"
#include "input/tucson.h"
#include "plot/graphs.h"
#include "stats/spectrum.h"

namespace sylvanex {

void restoreStandardChronology(EngineResults& results, int nyr) {
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < nyr; ++k) results.stdcrn(k, c) = results.stdcrn0(k, c);
}

void writeSpectra(DriverContext& context, OutputFile& log, const EngineResults& results,
                  int fitopt) {
  const DataSet& data = context.data;
  const int nyr = data.nyr();
  std::vector<float> series1, series2;
  for (int k = 0; k < nyr; ++k) {
    if (results.depth[static_cast<std::size_t>(k)] >= 5) {
      series1.push_back(results.stbcrn(k, 0));
      series2.push_back(results.stbcrn(k, 1));
    }
  }
  const int n = static_cast<int>(series1.size());
  const int maxlag = spectrumMaxLag(n);
  if (maxlag < 3) {
    // The lag window needs at least 3 lags; a spectrum of fewer years would
    // be meaningless, so none is written.
    const std::string why = "Spectra not computed: only " + std::to_string(n) +
                            " years have a sample depth of 5 or more (9 are needed).";
    context.con.put();
    context.con.say(why);
    log.line(" " + toUpper(why));
    return;
  }
  const int nfreq = maxlag + 1;
  // Column 0 frequency, columns 1 and 2 the two spectra.
  // The two spectra are independent: one thread each. Their frequencies are
  // the same; the first writes them into column 0.
  Matrix<float> table(nfreq, 3, 0.0f);
  parallelFor(2, [&](int s, int) {
    std::vector<float>& x = s == 0 ? series1 : series2;
    std::vector<float> acv(static_cast<std::size_t>(maxlag));
    std::vector<float> freq(static_cast<std::size_t>(nfreq)),
        power(static_cast<std::size_t>(nfreq));
    SpectrumOutput out{0.0f, 0.0f, acv, freq, power};
    ftfreq(x, SpectrumControl{maxlag, 1.0f}, out);
    for (int j = 0; j < nfreq; ++j) {
      if (s == 0) table(j, 0) = freq[static_cast<std::size_t>(j)];
      table(j, s + 1) = power[static_cast<std::size_t>(j)];
    }
  });
  int nlow = 0;
  for (int j = 0; j < nfreq; ++j)
    if (table(j, 0) <= 0.1f) ++nlow;

  // Both graphs name the two chronologies alike: the whole spectrum and its
  // part of periods of 10 years and more.
  const bool raw = fitopt == kFitRawAverage;
  plt6(context.plots, table, nfreq, raw ? "RAW Power Spectrum" : "STD Power Spectrum",
       raw ? "ADJ Power Spectrum" : "SSF Power Spectrum");
  plt6(context.plots, table, nlow, raw ? "RAW >10Yr Spectrum" : "STD >10Yr Spectrum",
       raw ? "ADJ >10Yr Spectrum" : "SSF >10Yr Spectrum");

  OutputFile file(data.spectraname);
  file.line(raw ? " FREQUENCY   POWER_RAW_CRN   POWER_ADJ_CRN"
                : " FREQUENCY   POWER_STD_CRN   POWER_SSF_CRN");
  for (int j = 0; j < nfreq; ++j)
    file.line(fmtF(table(j, 0), 9, 5) + fmtF(table(j, 1), 14, 5) + fmtF(table(j, 2), 16, 5));
  file.close();
}

void writeChronologies(DriverContext& context, const EngineResults& results, int fitoptsave) {
  DataSet& data = context.data;
  const int nyr = data.nyr();
  const bool raw = fitoptsave == kFitRawAverage;
  const std::string& stem = data.stem;

  OutputFile table(stem + "_crns_col.txt");
  table.line(raw ? "  Year  SSize  RawCrn  AdjCrn  RawSig  AdjSig  RawSee  AdjSee  RawStb  AdjStb"
                 : "  Year  SSize  StdCrn  SsfCrn  StdSig  SsfSig  StdSee  SsfSee  StdStb  SsfStb");
  for (int k = 0; k < nyr; ++k) {
    const int depth = results.depth[static_cast<std::size_t>(k)];
    // A year without series has an infinite standard error, shown as asterisks.
    const double root = std::sqrt(static_cast<double>(depth));
    std::string line = fmtI(data.ify() + k, 6) + fmtI(depth, 6) + " ";
    for (float value :
         {results.stdcrn(k, 0), results.ssfcrn(k, 0), results.stdcrn(k, 1), results.ssfcrn(k, 1)})
      line += fmtF(value, 8, 3);
    line += fmtF(results.stdcrn(k, 1) / root, 8, 3);
    line += fmtF(results.ssfcrn(k, 1) / root, 8, 3);
    line += fmtF(results.stbcrn(k, 0), 8, 3);
    line += fmtF(results.stbcrn(k, 1), 8, 3);
    table.line(line);
  }
  table.close();

  OutputFile tucson(stem + "_crns_tuc.txt");
  const std::string id = fmtText(data.dfile, 6);
  struct Block {
    const char* tag;
    const char* rawTag;
    const Matrix<float>& values;
    int column;
  };
  const Block blocks[] = {{"stdcrn", "rawcrn", results.stdcrn, 0},
                          {"ssfcrn", "adjcrn", results.ssfcrn, 0},
                          {"stdstb", "rawstb", results.stbcrn, 0},
                          {"ssfstb", "adjstb", results.stbcrn, 1}};
  for (std::size_t b = 0; b < 4; ++b) {
    const std::string tag = raw ? blocks[b].rawTag : blocks[b].tag;
    OutputFile& runWide = context.runFiles.files[b];
    // The tag goes into columns 83-88 of title lines 2 and 3 (and stays there).
    for (int line = 0; line < 3; ++line) {
      std::string& title = data.title[static_cast<std::size_t>(line)];
      title.resize(100, ' ');
      if (line > 0) title.replace(82, 6, tag);
      tucson.line(title);
      runWide.line(title);
    }
    auto values = blocks[b].values.column(blocks[b].column).first(static_cast<std::size_t>(nyr));
    trrwWriteChronology(tucson.stream(), id, data.ify(), values, results.depth, tag);
    trrwWriteChronology(runWide.stream(), id, data.ify(), values, results.depth, tag);
    runWide.check();
  }
  tucson.close();
}

}  // namespace sylvanex
