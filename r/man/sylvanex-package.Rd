\name{sylvanex-package}
\alias{sylvanex-package}
\alias{sylvanex}
\docType{package}
\title{Signal-free and regional curve standardization with the Sylvanex engine}
\description{
The engine of the Sylvanex console program as two R functions:
\code{\link{sx_read}} reads tree-ring files with the program's readers and
\code{\link{sx_standardize}} standardizes an \code{rwl} data frame (also one
made by dplR's readers) with the program's settings, giving the standard,
signal-free and variance-stabilized chronologies, the indices and curves,
and the running RBAR and EPS. The numbers are those of the console program
for the same choices: the package compiles the program's own engine sources.

The package ships two synthetic sites made by the project's generator
(\code{sylvanex-synth --example}): \file{pine.rwl} (24 series),
\file{larch.rwl} (30 series) and \file{larch.pth}, the pith offsets of the
larch series in the program's single-column layout (rings missing to the
pith).
}
\examples{
larch <- sx_read(system.file("extdata", "larch.rwl", package = "sylvanex"))
run <- sx_standardize(larch)
plot(as.integer(rownames(run$crn)), run$crn$ssf, type = "l",
     xlab = "Year", ylab = "Signal-free index")
}
