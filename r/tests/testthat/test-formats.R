# The Heidelberg, compact and TRiDaS formats read as dplR reads them: files
# written by dplR's write.compact and write.tridas, and Heidelberg files as
# the measuring software writes them (blocks of ten values, or one a line),
# give the same series, years and values from sx_read as from dplR's
# read.compact, read.tridas and read.fh (to the single precision the
# program keeps).

skip_if_not_installed("dplR")

# Five series of 1701..1900 with ragged ends and several of one tree.
formats_rwl <- function() {
  set.seed(28)
  years <- 1701:1900
  series <- lapply(1:5, function(i) {
    x <- round(runif(length(years), 0.05, 4.5), 3)
    x[seq_len(sample(1:60, 1))] <- NA
    x[length(x) - seq_len(sample(1:60, 1)) + 1] <- NA
    x
  })
  names(series) <- c("SX01A", "SX01B", "SX02A", "SX03A", "SX03B")
  frame <- as.data.frame(series, row.names = years)
  class(frame) <- c("rwl", "data.frame")
  frame
}

# The Heidelberg layout of the measuring software: a header per series, the
# values in blocks of ten of 6 columns (the last block filled with zeros) or
# one a line.
write_heidelberg <- function(rwl, file, layout, per_mm) {
  out <- character()
  for (id in names(rwl)) {
    x <- rwl[[id]]
    years <- as.integer(rownames(rwl))[!is.na(x)]
    v <- round(x[!is.na(x)] * per_mm)
    out <- c(out, "HEADER:", paste0("KeyCode=", id), "DataFormat=Tree",
             paste0("Length=", length(v)), paste0("DateBegin=", min(years)),
             paste0("DateEnd=", max(years)), paste0("Unit=1/", per_mm, " mm"), "Dated=Dated",
             paste0("DATA:", layout))
    if (layout == "Tree") {
      v <- c(v, rep(0, (10 - length(v) %% 10) %% 10))
      out <- c(out, apply(matrix(sprintf("%6d", v), ncol = 10, byrow = TRUE), 1, paste,
                          collapse = ""))
    } else {
      out <- c(out, sprintf("%6d", v))
    }
  }
  writeLines(out, file)
}

expect_same_reading <- function(ours, theirs, what) {
  expect_identical(names(ours), names(theirs), info = what)
  expect_identical(rownames(ours), rownames(theirs), info = what)
  expect_equal(unclass(ours), unclass(theirs), tolerance = 1e-6, check.attributes = FALSE,
               info = what)
}

test_that("compact files written by dplR read as dplR reads them", {
  rwl <- formats_rwl()
  for (prec in c(0.01, 0.001)) {
    file <- tempfile(fileext = ".cmp")
    dplR::write.compact(rwl, file, prec = prec)
    theirs <- utils::capture.output(x <- dplR::read.compact(file))
    expect_same_reading(sx_read(file, "compact"), x, paste("write.compact, prec", prec))
  }
})

test_that("TRiDaS files written by dplR read as dplR reads them, names included", {
  rwl <- formats_rwl()
  cases <- list(list(prec = 0.001, ids = NULL), list(prec = 0.01, ids = NULL),
                list(prec = NULL, ids = NULL),
                list(prec = 0.001, ids = data.frame(tree = c(1, 1, 2, 3, 3), core = c(1, 2, 1, 1, 2))))
  for (case in cases) {
    file <- tempfile(fileext = ".xml")
    dplR::write.tridas(rwl, file, prec = case$prec, ids = case$ids)
    theirs <- suppressWarnings(utils::capture.output(x <- dplR::read.tridas(file)))
    what <- paste("write.tridas, prec", format(case$prec), if (!is.null(case$ids)) "with cores")
    expect_same_reading(sx_read(file, "tridas"), x$measurements, what)
  }
})

test_that("Heidelberg files in both layouts read as dplR reads them", {
  rwl <- formats_rwl()
  for (layout in c("Tree", "Single")) {
    for (per_mm in c(100, 1000)) {
      file <- tempfile(fileext = ".fh")
      write_heidelberg(rwl, file, layout, per_mm)
      theirs <- suppressWarnings(utils::capture.output(x <- dplR::read.fh(file)))
      expect_same_reading(sx_read(file, "heidelberg"), x, paste(layout, "1 /", per_mm, "mm"))
    }
  }
})

test_that("a file of these formats read as another is refused, naming its format", {
  rwl <- formats_rwl()
  file <- tempfile(fileext = ".fh")
  write_heidelberg(rwl, file, "Tree", 100)
  expect_error(sx_read(file), "is a Heidelberg file .*choose 5, Heidelberg")
  xml <- tempfile(fileext = ".xml")
  dplR::write.tridas(rwl, xml, prec = 0.001)
  expect_error(sx_read(xml, "multiple", columns = 6), "is a TRiDaS file .*choose 7, TRiDaS")
})
