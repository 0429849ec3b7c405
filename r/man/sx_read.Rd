\name{sx_read}
\alias{sx_read}
\title{Read a tree-ring data file with the program's readers}
\description{
Reads ring widths or chronologies in any format the Sylvanex console program
reads, through its own readers, and returns them as an \code{rwl} data frame:
years as row names, one column per series, \code{NA} outside each series.
Every warning of the readers becomes an R warning; a file they refuse is
an R error that names the line or the series. Missing rings (negative
values inside a series) are read as \code{NA}, as dplR's readers read them,
with a warning naming the series and the years; \code{sx_standardize}
refuses them until they are filled.
}
\usage{
sx_read(file, format = "tucson", header_lines = 0, columns = NULL,
        sentinel = "*", verbose = FALSE)
}
\arguments{
  \item{file}{the name of the data file.}
  \item{format}{\code{"tucson"} (Tucson decadal ring widths, in hundredths
    of a millimetre when a series ends with 999, thousandths when it ends
    with -9999; files in the column-80 format, \code{"column80"}, are read
    by the same menu choice), \code{"chronology"} (Tucson index format, the
    sample depths are not kept), \code{"single"} (one series after another:
    its name, its first year, one value per line), \code{"multiple"} (a
    column of years and one column per series), \code{"heidelberg"} (the
    \code{.fh} files of European measuring software: \code{HEADER:} and
    \code{DATA:} sections, values in blocks of ten or one a line, in the
    unit of the \code{Unit} key), \code{"compact"} (the compact format of
    the Dendrochronology Program Library, as dplR's \code{write.compact}
    writes it) or \code{"tridas"} (TRiDaS XML: the dated ring-width
    measurement series, named by their titles as dplR's \code{read.tridas}
    names them); or the number of the program's input menu, 1 to 7. A file
    of the Heidelberg, compact or TRiDaS format read as another format is
    refused with an error naming its format.}
  \item{header_lines}{\code{"single"} and \code{"multiple"}: the number of
    lines to skip before the data (the line of column names of
    \code{"multiple"} is not counted).}
  \item{columns}{\code{"multiple"}: the number of columns of the file, the
    year column included.}
  \item{sentinel}{\code{"multiple"}: the text of a cell that holds no value;
    \code{"*"} stands for a cell of asterisks.}
  \item{verbose}{\code{TRUE} shows what the readers write on the console
    (the title lines, the counts) as a message.}
}
\value{
A data frame of class \code{c("rwl", "data.frame")}, or
\code{c("crn", "data.frame")} for \code{format = "chronology"} (one column
per chronology, named by its identifier). It carries the attribute
\code{"sylvanex"}: the file's name, its title lines and the readers'
warnings, which \code{sx_standardize} writes into the data set's log and
files, as the console program does. Values of the column
formats are taken as they stand; Tucson, Heidelberg and TRiDaS ring widths
are in millimetres, compact values are the numbers written times the power
of ten of their series, and chronologies are indices. Series names are kept
to 8 characters. Series with the same name are made unique
(\code{make.unique}) after a warning.
}
\seealso{\code{\link{sx_standardize}}}
\examples{
pine <- sx_read(system.file("extdata", "pine.rwl", package = "sylvanex"))
dim(pine)
range(as.integer(rownames(pine)))
summary(pine[[1]])
}
