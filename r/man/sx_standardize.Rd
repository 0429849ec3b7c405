\name{sx_standardize}
\alias{sx_standardize}
\title{Standardize ring widths: signal-free and regional curve chronologies}
\description{
Standardizes the series of an \code{rwl} data frame with the engine of the
Sylvanex console program, from the settings of its option dialogue given as
arguments (the defaults are the dialogue's): growth curves per series or one
regional curve (RCS), indices as residuals of power-transformed data or as
ratios, a robust mean chronology, iterative signal-free detrending, running
RBAR and EPS, and variance stabilization. Every number comes from the
engine: the chronologies are those the console program writes for the same
choices.
}
\usage{
sx_standardize(rwl, method = c("signal-free", "standard"), curve = NULL,
               rcs = FALSE, po = NULL, ratios = FALSE, power_transform = TRUE,
               radial = FALSE, stiffness = NULL, no_increase = FALSE, alpha = 7,
               window = NULL, mean = c("biweight", "arithmetic"),
               rbar_window = 51, stabilize = 1, tolerance = 1e-4,
               truncate = 0, final_detrending = 0, threads = NULL,
               verbose = FALSE)
}
\arguments{
  \item{rwl}{a data frame of ring widths, years as row names and one numeric
    column per series, \code{NA} outside each series: from
    \code{\link{sx_read}} or from dplR's readers. \code{NA} or negative
    values inside a series are gaps, which the method cannot fill: such a
    data frame is refused, naming the series and years.}
  \item{method}{which chronology is \code{crn} in the result (both are
    computed): \code{"signal-free"} or \code{"standard"}.}
  \item{curve}{the growth curve, by name or by the number of the program's
    menus. Per series (\code{rcs = FALSE}, default
    \code{"age-dependent-spline"}, 8): \code{"friedman"} (-5),
    \code{"raw"} (0, no detrending), \code{"negexp"} (1, negative
    exponential or else a line of any slope), \code{"negexp-falling"} (2),
    \code{"line"} (3), \code{"line-falling"} (4), \code{"mean"} (6),
    \code{"age-dependent-spline"} (8), \code{"median-length-spline"} (9); a
    number of 10 or more is a spline of that many years, -10 or less one of
    that percentage of each series' length. Regional (\code{rcs = TRUE},
    default \code{"age-dependent-spline"}, -2): \code{"friedman"} (-5),
    \code{"lowess"} (-4), \code{"median"} (-3, running medians),
    \code{"age-dependent-spline"} (-2), \code{"negexp"} (1),
    \code{"negexp-falling"} (2), \code{"general-negexp"} (3),
    \code{"line"} (4), \code{"line-falling"} (5), \code{"mean"} (6),
    \code{"hugershoff"} (7), \code{"hugershoff-b1"} (8), or -1, 10 and more,
    -10 and less as in the program's regional menu.}
  \item{rcs}{\code{TRUE}: regional curve standardization (one curve of the
    series aligned by biological age).}
  \item{po}{pith offsets for \code{rcs = TRUE}, as dplR has them: a data
    frame with the columns \code{series} (the names of the columns of
    \code{rwl}, in any order) and \code{pith.offset} (the age of the first
    measured ring, 1 when it is the pith). Without it the first ring of
    every series is taken as age 1.}
  \item{ratios}{\code{TRUE}: indices as ratios of the measurements to their
    curves; \code{FALSE}: residuals.}
  \item{power_transform}{with residuals: the adaptive power transformation of
    the measurements before detrending.}
  \item{radial}{\code{TRUE}: each series divided by its own mean before
    detrending (removes radial growth differences between trees).}
  \item{stiffness}{the starting stiffness in years of the age-dependent
    spline (default 50 per series, 10 for the regional curve).}
  \item{no_increase}{\code{TRUE}: the end of the age-dependent spline is not
    allowed to rise.}
  \item{alpha}{the alpha (0 to 9) of the Friedman super smoother.}
  \item{window}{regional \code{"lowess"}: the percentage of the curve's
    length; regional \code{"median"}: the running median window in years
    (odd, 3 or more).}
  \item{mean}{the mean chronology: Tukey's biweight robust mean or the
    arithmetic mean.}
  \item{rbar_window}{the running RBAR window in years (odd, at least 25), or
    0 for no RBAR and stabilization stage.}
  \item{stabilize}{the additional spline stabilization: \code{"none"} (0),
    \code{"age-dependent-spline"} (1), a spline of that many years (10 or
    more) or of that percentage of the years (-10 or less).}
  \item{tolerance}{the convergence criterion of the signal-free iterations.}
  \item{truncate}{regional only: the biological age beyond which the
    regional curve is not fitted (0: the whole curve).}
  \item{final_detrending}{regional \code{"age-dependent-spline"} and
    \code{"mean"} only: the wavelength of a spline taken out of the final
    chronology, in years (10 or more) or as a percentage of its years (-10
    or less); 0: none.}
  \item{threads}{the number of threads of the engine; by default the
    environment variable \code{SYLVANEX_THREADS}, else the machine's cores.}
  \item{verbose}{\code{TRUE} shows the engine's console lines as a message.}
}
\value{
A list:
  \item{crn}{the chronology chosen by \code{method}.}
  \item{std, ssf}{the standard and the signal-free chronologies, each a data
    frame of class \code{c("crn", "data.frame")} with years as row names, the
    chronology (\code{std} or \code{ssf}) and \code{samp.depth}.}
  \item{std_stb, ssf_stb}{the two chronologies after variance stabilization
    (columns \code{stdstb} and \code{ssfstb}, and \code{samp.depth}).}
  \item{sig}{the per-year scale of the standard and signal-free chronologies
    (\code{std}, \code{ssf}), the \code{StdSig} and \code{SsfSig} columns of
    the console program's table.}
  \item{rwi, curves}{the indices and the curves of the delivered iteration,
    shaped as \code{rwl} (class \code{c("rwi", "data.frame")}).}
  \item{iterations, converged}{the signal-free iterations run and whether
    they converged.}
  \item{constant}{the constant added to all measurements to aid convergence
    (0 when none was needed).}
  \item{curve}{the curve option the engine finally used.}
  \item{rbar}{the running RBAR/EPS tables of the standard (\code{std}) and
    signal-free (\code{ssf}) indices, \code{NULL} when \code{rbar_window} is
    0: \code{year}, \code{NC} (sample depth), then RBAR, EPS and the
    effective number of series of the running RBAR (\code{RBAR1},
    \code{EPS1}, \code{NEFF1}) and of the constant-sample RBAR
    (\code{RBAR2}, \code{EPS2}, \code{NEFF2}).}
  \item{messages}{the engine's console lines.}
}
\details{
Errors are R errors naming the series or the argument: gaps, more than
3001 series or 9001 years, a column that is not numeric, an empty data
frame, and settings the dialogue would not accept. A long run can be
interrupted with Ctrl-C. Series names are cut to eight characters inside
the engine, as in the program's files; the results keep the names of
\code{rwl}.
}
\seealso{\code{\link{sx_read}}}
\examples{
larch <- sx_read(system.file("extdata", "larch.rwl", package = "sylvanex"))

# Signal-free, an age-dependent spline per series (the defaults).
run <- sx_standardize(larch, threads = 1)
head(run$crn)
run$iterations

# Regional curve standardization with the bundled pith offsets (the file
# counts the rings missing to the pith; dplR's pith.offset is that plus 1).
missing <- scan(system.file("extdata", "larch.pth", package = "sylvanex"))
po <- data.frame(series = names(larch), pith.offset = missing + 1)
rcs <- sx_standardize(larch, rcs = TRUE, po = po, threads = 1)
plot(as.integer(rownames(rcs$crn)), rcs$crn$ssf, type = "l",
     xlab = "Year", ylab = "Signal-free RCS index")
}
