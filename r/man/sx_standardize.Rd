\name{sx_standardize}
\alias{sx_standardize}
\alias{print.sylvanex_run}
\alias{summary.sylvanex_run}
\alias{print.summary.sylvanex_run}
\alias{plot.sylvanex_run}
\title{Standardize ring widths: signal-free and regional curve chronologies}
\description{
Standardizes the series of an \code{rwl} data frame with the engine of the
Sylvanex console program, from the settings of its option dialogue given as
arguments (the defaults are the dialogue's): growth curves per series or one
regional curve (RCS), indices as residuals of power-transformed data or as
ratios, a robust mean chronology, iterative signal-free detrending, running
RBAR and EPS, and variance stabilization. Every number comes from the
engine: the chronologies are those the console program writes for the same
choices, and with \code{out_dir} the files too.
}
\usage{
sx_standardize(rwl, method = c("signal-free", "standard"), curve = NULL,
               rcs = FALSE, po = NULL, ratios = FALSE, power_transform = NULL,
               radial = FALSE, stiffness = NULL, no_increase = NULL,
               alpha = NULL, window = NULL, mean = c("biweight", "arithmetic"),
               rbar_window = 51, stabilize = NULL, tolerance = 1e-4,
               truncate = NULL, final_detrending = NULL, threads = NULL,
               name = NULL, out_dir = NULL, po_format = "(i4)",
               po_header_lines = 0, verbose = FALSE)

\method{print}{sylvanex_run}(x, ...)
\method{summary}{sylvanex_run}(object, ...)
\method{plot}{sylvanex_run}(x, ...)
}
\arguments{
  \item{rwl}{a data frame of ring widths \strong{in millimetres}, years as
    row names and one numeric column per series, \code{NA} outside each
    series: from \code{\link{sx_read}} or from dplR's readers. Years at
    either end that no series covers are left out; years inside that no
    series covers, and \code{NA} or negative values inside a series (gaps,
    which the method cannot fill), are refused, naming them.}
  \item{method}{which chronology is \code{crn}, and whose indices and curves
    are \code{rwi} and \code{curves}: \code{"signal-free"} (the last
    signal-free iteration) or \code{"standard"} (the first pass). Both
    chronologies are always computed.}
  \item{curve}{the growth curve, by name or by the number of the program's
    menus; dplR's names are accepted too (see the table below). Per series
    (\code{rcs = FALSE}, default \code{"age-dependent-spline"}, 8):
    \code{"friedman"} (-5), \code{"raw"} (0, no detrending),
    \code{"negexp"} (1, negative exponential or else a line of any slope),
    \code{"negexp-falling"} (2), \code{"line"} (3), \code{"line-falling"}
    (4), \code{"mean"} (6), \code{"age-dependent-spline"} (8),
    \code{"median-length-spline"} (9); a number of 10 or more is a spline of
    that many years, -10 or less one of that percentage of each series'
    length. Regional (\code{rcs = TRUE}, default
    \code{"age-dependent-spline"}, -2): \code{"friedman"} (-5),
    \code{"lowess"} (-4), \code{"median"} (-3, running medians),
    \code{"age-dependent-spline"} (-2), \code{"negexp"} (1),
    \code{"negexp-falling"} (2), \code{"general-negexp"} (3), \code{"line"}
    (4), \code{"line-falling"} (5), \code{"mean"} (6), \code{"hugershoff"}
    (7), \code{"hugershoff-b1"} (8), or -1, 10 and more, -10 and less as in
    the program's regional menu.}
  \item{rcs}{\code{TRUE}: regional curve standardization (one curve of the
    series aligned by biological age).}
  \item{po}{pith offsets for \code{rcs = TRUE}: as dplR has them, a data
    frame with the columns \code{series} (the names of the columns of
    \code{rwl}, in any order) and \code{pith.offset} (the age of the first
    measured ring, 1 when it is the pith); or the name of a pith offset file
    as the program reads it (the rings missing to the pith, one line per
    series in the order of the series), read with \code{po_format} after
    \code{po_header_lines}; the log then reports the read as the console's
    does. Without it the first ring of every series is age 1.}
  \item{ratios}{\code{TRUE}: indices as ratios of the measurements to their
    curves; \code{FALSE}: residuals.}
  \item{power_transform}{with residuals (the default \code{TRUE}): the
    adaptive power transformation of the measurements before detrending;
    refused with \code{ratios = TRUE}.}
  \item{radial}{\code{TRUE}: each series divided by its own mean before
    detrending (removes radial growth differences between trees).}
  \item{stiffness}{the age-dependent spline's starting stiffness in years
    (default 50 per series, 10 for the regional curve; dplR's \code{nyrs});
    refused with another curve.}
  \item{no_increase}{\code{TRUE}: the end of the age-dependent spline of
    each series (curve 8) is not allowed to rise (dplR's \code{pos.slope =
    FALSE}); refused with another curve.}
  \item{alpha}{the alpha (0 to 9, default 7) of the Friedman super smoother
    (dplR's \code{bass}); refused with another curve.}
  \item{window}{regional \code{"lowess"}: the percentage of the curve's
    ages in its window (1 to 100); regional \code{"median"}: the odd number
    of years of the running medians; refused with another curve.}
  \item{mean}{the mean chronology: \code{"biweight"} (Tukey's biweight
    robust mean, dplR's \code{biweight = TRUE}) or \code{"arithmetic"}.}
  \item{rbar_window}{the running RBAR window in years (odd, 25 or more); 0:
    no running RBAR, EPS or stabilization.}
  \item{stabilize}{the spline stabilization after the running RBAR
    stabilization: 0 or \code{"none"}, 1 or \code{"age-dependent-spline"}
    (the default), 10 or more: a spline of that many years, -10 or less of
    that percentage of the years; refused with \code{rbar_window = 0}.}
  \item{tolerance}{the convergence criterion of the signal-free iterations
    (above 0, below 1).}
  \item{truncate}{\code{rcs = TRUE}: the biological age beyond which the
    regional model is not fitted.}
  \item{final_detrending}{\code{rcs = TRUE} with the regional curves -2 and
    6: the wavelength of the spline taken out of the final chronology, in
    years (10 or more) or as a percentage of its years (-10 or less).}
  \item{threads}{the number of threads of the engine (1 or more); by
    default the environment variable \code{SYLVANEX_THREADS}, else the
    processors the session may use. The results are the same on any
    number.}
  \item{name}{the data set's file name (\code{"site.rwl"}), which its files
    and the figure's title carry; by default the file \code{sx_read} read.}
  \item{out_dir}{an existing folder: the run writes there every file of the
    data set that the console program writes for the same choices, byte for
    byte (the chronology table \code{<stem>_crns_col.txt} and Tucson file,
    the RBAR/EPS tables, the spectra, the diagnostic files and the log). The
    files of a run of a list file (\code{STD_Crns.txt} and the other
    run-wide files, the answers, the run log) are not written; the summary
    figure is \code{plot(run)}.}
  \item{po_format, po_header_lines}{with a pith offset file as \code{po}: the
    format of its lines (\code{"(i4)"}: the first four columns;
    \code{"(8x,i4)"}: four columns after eight) and the lines before them.}
  \item{verbose}{\code{TRUE} shows the engine's lines as a message.}
  \item{x, object}{a result of \code{sx_standardize}.}
  \item{\dots}{further arguments of \code{plot} for the chronology panel;
    unused by \code{print} and \code{summary}.}
}
\value{
An object of class \code{sylvanex_run}, a list. Every element with one row
per year has the years as row names.
  \item{crn}{the chronology chosen by \code{method}: \code{std} or
    \code{sfc}.}
  \item{std}{the standard chronology (the first pass), a data frame of class
    \code{c("crn", "data.frame")} with the columns \code{std} and
    \code{samp.depth}, as dplR's \code{chron} names them.}
  \item{sfc}{the signal-free chronology: the column \code{sfc}, as dplR's
    \code{ssf} names it, and \code{samp.depth}.}
  \item{std_stb, sfc_stb}{the standard and the signal-free chronology after
    variance stabilization (the console's \code{StdStb} and \code{SsfStb}),
    each with the column \code{vsc}, dplR's name for a variance-stabilized
    chronology, so that dplR's \code{plot} draws them; \code{NA} when
    \code{rbar_window} is 0.}
  \item{sig}{the per-year scale of the standard and signal-free
    chronologies (\code{std}, \code{sfc}): the console's \code{StdSig} and
    \code{SsfSig}.}
  \item{rwi, curves}{the indices and curves of every series (class
    \code{c("rwi", "data.frame")}): of the first pass with \code{method =
    "standard"}, of the last signal-free iteration otherwise. When a
    constant was added to aid convergence, the curves are less that
    constant.}
  \item{rbar}{the running RBAR/EPS tables of the standard (\code{std}) and
    signal-free (\code{sfc}) indices, \code{NULL} when \code{rbar_window} is
    0: \code{year}, \code{NC} (sample depth), then RBAR, EPS and the
    effective number of series of the running RBAR (\code{RBAR1},
    \code{EPS1}, \code{NEFF1}) and of the constant-sample RBAR
    (\code{RBAR2}, \code{EPS2}, \code{NEFF2}).}
  \item{info}{what the engine did, as dplR's \code{detrend(return.info =
    TRUE)} and \code{rcs(rc.out = TRUE)} tell it: \code{model} (the model in
    use at the end, in words; \code{option} its number) and \code{chosen}
    (the one asked for); \code{series}, a data frame of the model of every
    series' curve in the delivered iteration (\code{series}, \code{model},
    \code{option}, and \code{fallback}: \code{TRUE} where the fit fell back
    to a simpler model); \code{regional} (regional runs), the regional curve
    by biological age (\code{age}, the \code{mean} of the aligned
    measurements and its \code{fit} in the last iteration, and
    \code{initial_mean}, \code{initial_fit} of the first pass);
    \code{iterations}, a data frame of the convergence statistics of every
    signal-free iteration (\code{uwmn}, \code{uwmd}, \code{wtmn},
    \code{wtmd}, and \code{statistic}, the one compared to the tolerance);
    \code{converged}, \code{tolerance}, \code{constant} (added to all
    measurements to aid convergence, 0 when none), \code{retries} (the runs
    made again with a constant), \code{stabilization} (the one accepted),
    \code{threads} and \code{notes} (the engine's lines).}
  \item{name, method, settings}{the data set's name, the method and the
    settings handed to the engine.}
  \item{smooth}{the signal-free chronology's 30-year smoothing spline (a
    30-year cycle keeps half its amplitude), drawn by \code{plot(run)}.}
}
\details{
\strong{Units.} The method's floors (the lowest curve, the constant added
to aid convergence, the power transformation) are in millimetres, as dplR's
readers and \code{sx_read} give widths. A data frame whose median width is
below 0.05 or above 20 is most likely in other units: the run warns, naming
the median.

\strong{What a run says.} Iterations that do not converge give an R warning
(the iterations and the last statistic); a constant added is a message. The
console's texts never reach R; \code{verbose = TRUE} shows the engine's
lines, which \code{info$notes} keeps.

\strong{Errors} are R errors naming the series or the argument: gaps, more
than 3001 series or 9001 years, a column that is not numeric, an empty data
frame, numbers that are not whole, not finite or out of range, settings the
dialogue would not accept, and an argument that does nothing under the
other settings (\code{alpha} without the super smoother, \code{truncate}
without \code{rcs = TRUE}, ...), naming both. Ctrl-C stops a run within a
second, also on the largest admitted data set.

Series names are cut to eight characters inside the engine, as in the
program's files; the results keep the names of \code{rwl}.

\strong{From dplR calls to sylvanex calls.}
\tabular{ll}{
  \code{chron(detrend(rwl, method = "AgeDepSpline", nyrs = 50))} \tab
  \code{sx_standardize(rwl, method = "standard", curve = "AgeDepSpline", stiffness = 50, ratios = TRUE)$crn} \cr
  \code{chron(detrend(rwl, method = "ModNegExp"))} \tab
  \code{sx_standardize(rwl, method = "standard", curve = "ModNegExp", ratios = TRUE)$crn} \cr
  \code{chron(detrend(rwl, method = "Spline", nyrs = 32))} \tab
  \code{sx_standardize(rwl, method = "standard", curve = 32, ratios = TRUE)$crn} \cr
  \code{detrend(rwl, method = "Spline")} (67\% of the length) \tab
  \code{sx_standardize(rwl, method = "standard", curve = "Spline", ratios = TRUE)$rwi} \cr
  \code{detrend(rwl, method = "Mean")} \tab
  \code{sx_standardize(rwl, method = "standard", curve = "Mean", ratios = TRUE)$rwi} \cr
  \code{detrend(rwl, method = "Friedman", bass = 3)} \tab
  \code{sx_standardize(rwl, method = "standard", curve = "Friedman", alpha = 3, ratios = TRUE)$rwi} \cr
  \code{detrend(rwl, return.info = TRUE)$model.info} \tab
  \code{sx_standardize(rwl)$info$series} \cr
  \code{ssf(rwl, method = "AgeDepSpline", nyrs = 50)} \tab
  \code{sx_standardize(rwl, curve = "AgeDepSpline", stiffness = 50, ratios = TRUE)$crn} \cr
  \code{chron(rcs(rwl, po = po, method = "ads"))} \tab
  \code{sx_standardize(rwl, rcs = TRUE, po = po, method = "standard", ratios = TRUE)$crn} \cr
  \code{rcs(rwl, po = po, rc.out = TRUE)$rc} \tab
  \code{sx_standardize(rwl, rcs = TRUE, po = po)$info$regional} \cr
  \code{chron(rwi, biweight = FALSE)} \tab
  \code{sx_standardize(rwl, mean = "arithmetic")} \cr
  \code{chron.stabilized(rwi, winLength = 51)} \tab
  \code{sx_standardize(rwl, rbar_window = 51)$sfc_stb} \cr
}
dplR's \code{method} names the curve; here \code{method} names the
chronology and \code{curve} the curve. The sylvanex default indices are
residuals of power-transformed widths; \code{ratios = TRUE} gives dplR's
ratios.
}
\seealso{\code{\link{sx_read}}}
\examples{
larch <- sx_read(system.file("extdata", "larch.rwl", package = "sylvanex"))

# Signal-free, an age-dependent spline per series (the defaults).
run <- sx_standardize(larch, threads = 1)
run
head(run$crn)
summary(run)
plot(run)

# Regional curve standardization with the bundled pith offset file.
pith <- system.file("extdata", "larch.pth", package = "sylvanex")
rcs <- sx_standardize(larch, rcs = TRUE, po = pith, threads = 1)
head(rcs$info$regional)

# The same offsets as dplR has them: the age of the first ring.
po <- data.frame(series = names(larch), pith.offset = scan(pith) + 1)
rcs2 <- sx_standardize(larch, rcs = TRUE, po = po, threads = 1)
all.equal(rcs$crn, rcs2$crn)

# The files of the console program for the same choices.
folder <- file.path(tempdir(), "larch")
dir.create(folder)
sx_standardize(larch, out_dir = folder, threads = 1)
list.files(folder)
unlink(folder, recursive = TRUE)
}
