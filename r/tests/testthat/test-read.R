# sx_read goes through the program's readers: the same two series written
# in each format the program reads come back as the same rwl data frame.

two_series <- rwl_frame(list(TREE01 = c(1.25, 0.5, 2), TREE02 = c(0.8, 1.1, 0.95, 1.3, 0.7)),
                        first = c(1771L, 1772L))

write_text <- function(lines) {
  path <- tempfile(fileext = ".txt")
  writeLines(lines, path)
  path
}

chronology_line <- function(id, year, slot, values) {
  cells <- rep("9990  0", 10)
  cells[slot - 1 + seq_along(values)] <- sprintf("%4d%3d", round(values * 1000), 1L)
  sprintf("%-6s%4d%s", id, year, paste(cells, collapse = ""))
}

column80_series <- function(id, first, values) {
  c(paste0(formatC(paste(sprintf("%-8s", id), "column-80 series"), width = -79), "#"),
    sprintf("n %8d  %8d  (%df8.3)", length(values), first, length(values)),
    paste(sprintf("%8.3f", values), collapse = ""))
}

read_cases <- list(
  list(what = "Tucson ring widths in hundredths (999) and thousandths (-9999)",
       args = list(),
       lines = c("TREE01  1771   125    50   200   999",
                 "TREE02  1772   800  1100   950  1300   700 -9999")),
  list(what = "the column-80 format", args = list(format = "column80"),
       lines = c(column80_series("TREE01", 1771, c(1.25, 0.5, 2)),
                 column80_series("TREE02", 1772, c(0.8, 1.1, 0.95, 1.3, 0.7)))),
  list(what = "Tucson chronologies", args = list(format = "chronology"),
       lines = c(chronology_line("TREE01", 1771, 2, c(1.25, 0.5, 2)),
                 chronology_line("TREE02", 1772, 3, c(0.8, 1.1, 0.95, 1.3, 0.7)))),
  list(what = "single column after two header lines", args = list(format = 3, header_lines = 2),
       lines = c("two series", "made by hand", "TREE01", "1771", "1.25", "0.5", "2",
                 "TREE02", "1772", "0.8", "1.1", "0.95", "1.3", "0.7")),
  list(what = "multiple columns with asterisks for no value",
       args = list(format = "multiple", columns = 3, sentinel = "*"),
       lines = c("YEAR TREE01 TREE02", "1771 1.25 ********", "1772 0.5 0.8", "1773 2 1.1",
                 "1774 ******** 0.95", "1775 ******** 1.3", "1776 ******** 0.7")),
  list(what = "multiple columns with -9.9 for no value",
       args = list(format = "multiple", columns = 3, sentinel = "-9.9", header_lines = 1),
       lines = c("# a note", "YEAR TREE01 TREE02", "1771 1.25 -9.9", "1772 0.5 0.8",
                 "1773 2 1.1", "1774 -9.9 0.95", "1775 -9.9 1.3", "1776 -9.9 0.7")))

test_that("every format gives the same series, years and values", {
  for (case in read_cases) {
    rwl <- do.call(sx_read, c(list(write_text(case$lines)), case$args))
    # Chronologies come back as a crn, ring widths as an rwl.
    chronology <- identical(case$args$format, "chronology")
    expect_s3_class(rwl, c(if (chronology) "crn" else "rwl", "data.frame"), exact = TRUE)
    attr(rwl, "sylvanex") <- NULL
    class(rwl) <- class(two_series)
    expect_equal(rwl, two_series, tolerance = 1e-6, info = case$what)
  }
})

test_that("the bundled example reads as the program reports it", {
  rwl <- sx_read(example_file("larch.rwl"))
  # The console says: "Total series read in: 30 1701 2041 341".
  expect_s3_class(rwl, c("rwl", "data.frame"), exact = TRUE)
  expect_identical(dim(rwl), c(341L, 30L))
  expect_identical(rownames(rwl)[c(1, 341)], c("1701", "2041"))
  # The first line of LRX0001: 1714 with 2998 2.998 mm (thousandths).
  expect_equal(rwl["1714", "LRX0001"], 2.998, tolerance = 1e-6)
  expect_true(is.na(rwl["1713", "LRX0001"]))
})

test_that("the readers' warnings are R warnings and their refusals R errors", {
  no_marker <- write_text(c("TREE01  1771   125    50   200   999",
                            "TREE02  1772    80   110    95   130    70"))
  expect_warning(rwl <- sx_read(no_marker), "series TREE02 .*has no end marker")
  expect_equal(rwl$TREE02[2:6], c(0.8, 1.1, 0.95, 1.3, 0.7), tolerance = 1e-6)

  twice <- write_text(c("TREE01  1771   125    50   200   999",
                        "TREE01  1772    80   110    95   130    70   999"))
  expect_warning(rwl <- sx_read(twice), "TREE01")
  expect_identical(names(rwl), c("TREE01", "TREE01.1"))

  rings <- write_text(c("TREE01  1770   125    50   200   100    50   200   100    50   200   100",
                        "TREE01  1780   125    50   200   999"))
  expect_error(sx_read(rings, format = "chronology"), "does not look like a file of chronologies")
  # A missing ring is read as NA, as dplR's readers do, with a warning
  # naming the series and the years; standardizing refuses it.
  gap <- write_text(c("TREE01  1771   125   -50   200   999",
                      "TREE02  1770    80   110    95   130    70   999"))
  expect_warning(rwl <- sx_read(gap), "series TREE01 has 1 missing .* in 1772")
  expect_identical(is.na(rwl$TREE01), c(TRUE, FALSE, TRUE, FALSE, TRUE))
  expect_error(sx_standardize(rwl), "series TREE01 has 1 missing .* in 1772")
  expect_error(sx_read(write_text(character())), "no series could be read")
})

test_that("unusable arguments are refused, naming the argument", {
  file <- example_file("pine.rwl")
  cases <- list(
    list(call = quote(sx_read(file.path(tempdir(), "no-such-file.rwl"))), error = "^file:"),
    list(call = quote(sx_read(file, format = "excel")), error = "^format:"),
    list(call = quote(sx_read(file, format = 4)), error = "^columns:"),
    list(call = quote(sx_read(file, format = 4, columns = 3, sentinel = " ")), error = "^sentinel:"),
    list(call = quote(sx_read(file, format = 3, header_lines = -1)), error = "^header_lines:"),
    list(call = quote(sx_read(file, format = 3, header_lines = Inf)), error = "^header_lines:"),
    list(call = quote(sx_read(file, header_lines = 2)),
         error = "^header_lines: .*\"single\" and \"multiple\" only"),
    list(call = quote(sx_read(file, columns = 3)), error = "^columns: .*\"multiple\" only"))
  for (case in cases) expect_error(eval(case$call), case$error, info = deparse(case$call))
})
