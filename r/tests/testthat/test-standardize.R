# sx_standardize hands back the console program's numbers: each case runs
# the built program with scripted answers and sx_standardize with the same
# choices, and compares every chronology column of <stem>_crns_col.txt to
# the three decimals it prints.

larch_po <- function(rwl) {
  # The program's pith file counts the rings missing to the pith; dplR's
  # pith.offset is the age of the first measured ring (1 at the pith).
  # The rows need not follow the columns of rwl.
  missing <- scan(example_file("larch.pth"), quiet = TRUE)
  po <- data.frame(series = names(rwl), pith.offset = missing + 1)
  po[rev(seq_len(nrow(po))), ]
}

console_cases <- list(
  list(what = "defaults (signal-free, age-dependent splines, residuals, biweight)",
       data = "pine.rwl", answers = character(),
       run = function(rwl) sx_standardize(rwl)),
  list(what = "regional curve with pith offsets",
       data = "larch.rwl", files = c("larch.rwl", "larch.pth"),
       answers = c("", "", "", "", "", "-2", "", "T", "larch.pth", "1", "0"),
       run = function(rwl) sx_standardize(rwl, rcs = TRUE, po = larch_po(rwl))),
  list(what = "ratios from negative exponential curves, arithmetic mean",
       data = "pine.rwl", answers = c("", "", "R", "", "1", "1"),
       run = function(rwl) sx_standardize(rwl, ratios = TRUE, curve = "negexp",
                                          mean = "arithmetic")))

test_that("the chronologies equal the console program's for the same answers", {
  for (case in console_cases) {
    files <- if (is.null(case$files)) case$data else case$files
    console <- console_chronologies(case$data, case$answers, files)
    result <- case$run(sx_read(example_file(case$data)))
    expect_equal(as.integer(rownames(result$std)), console$Year, info = case$what)
    expect_equal(result$std$samp.depth, console$SSize, info = case$what)
    columns <- list(StdCrn = result$std$std, SsfCrn = result$ssf$ssf,
                    StdSig = result$sig$std, SsfSig = result$sig$ssf,
                    StdStb = result$std_stb$stdstb, SsfStb = result$ssf_stb$ssfstb)
    for (name in names(columns)) {
      gap <- abs(columns[[name]] - console[[name]])
      expect_true(all(gap <= 5e-4 + 1e-6),
                  info = sprintf("%s, %s: largest difference %.6f in %d", case$what, name,
                                 max(gap), console$Year[which.max(gap)]))
    }
  }
})

test_that("the results have the shapes dplR users know", {
  rwl <- sx_read(example_file("pine.rwl"))
  result <- sx_standardize(rwl)
  expect_s3_class(result$crn, c("crn", "data.frame"), exact = TRUE)
  expect_identical(result$crn, result$ssf)
  expect_identical(sx_standardize(rwl, method = "standard")$crn, result$std)
  expect_identical(rownames(result$crn), rownames(rwl))
  # The sample depth counts the series measured in each year.
  expect_equal(result$crn$samp.depth, unname(rowSums(!is.na(rwl))))
  # Indices and curves cover exactly the years of each series.
  for (frame in list(result$rwi, result$curves)) {
    expect_s3_class(frame, c("rwi", "data.frame"), exact = TRUE)
    expect_identical(dimnames(frame), dimnames(rwl))
    expect_identical(is.na(as.matrix(frame)), is.na(as.matrix(rwl)))
  }
  expect_true(result$converged)
  expect_gt(result$iterations, 1L)
  expect_named(result$rbar$ssf, c("year", "NC", "RBAR1", "EPS1", "NEFF1", "RBAR2", "EPS2",
                                  "NEFF2"))
  # EPS follows from RBAR and the sample depth of each year.
  rbar <- result$rbar$ssf[!is.na(result$rbar$ssf$RBAR1), ]
  expect_equal(rbar$EPS1, rbar$NC * rbar$RBAR1 / (1 + (rbar$NC - 1) * rbar$RBAR1),
               tolerance = 1e-5)
})

test_that("a data frame made by hand standardizes like the file it came from", {
  rwl <- sx_read(example_file("larch.rwl"))
  # As dplR would hand it over: a plain data frame, series in another order.
  plain <- as.data.frame(unclass(rwl), check.names = FALSE)[, rev(names(rwl))]
  rownames(plain) <- rownames(rwl)
  expect_equal(sx_standardize(plain)$ssf, sx_standardize(rwl)$ssf, tolerance = 1e-5)
})

test_that("the median-length spline is at least 10 years long", {
  # Eight 9-ring series: their median length, 9, would be the code of
  # another model, so the spline is the 10-year one.
  set.seed(3)
  series <- lapply(1:8, function(i) 1 + 0.5 * exp(-(0:8) / 3) + runif(9, 0, 0.2))
  names(series) <- paste0("S", 1:8)
  short <- rwl_frame(series, c(1901L + 3L * (0:6), 1920L))
  median_spline <- sx_standardize(short, curve = "median-length-spline")
  expect_identical(median_spline$ssf, sx_standardize(short, curve = 10)$ssf)
  expect_false(identical(median_spline$ssf, sx_standardize(short, curve = 8)$ssf))
})

test_that("nothing is printed from the engine: a whole session's output is R's own", {
  # C++ output to the process's stdout would bypass R's sinks, so the run is
  # made in a separate R process whose output is read back.
  script <- tempfile(fileext = ".R")
  writeLines(c("library(sylvanex)",
               sprintf("rwl <- sx_read('%s')", example_file("larch.rwl")),
               "run <- sx_standardize(rwl, rcs = TRUE, threads = 2)",
               "cat('done', run$iterations, '\\n')"), script)
  output <- system2(file.path(R.home("bin"), "Rscript"), shQuote(script), stdout = TRUE,
                    stderr = TRUE)
  expect_identical(length(output), 1L, info = paste(output, collapse = "\n"))
  expect_match(output[1], "^done [0-9]+ $")
})

test_that("the shipped example is what the project's generator makes", {
  generator <- Sys.getenv("SYLVANEX_SYNTH")
  if (!nzchar(generator) || !file.exists(generator))
    skip("the generator is not built (SYLVANEX_SYNTH names build/sylvanex-synth)")
  folder <- tempfile("sylvanex-synth-")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE), add = TRUE)
  system2(generator, c("--example", shQuote(folder)), stdout = FALSE)
  for (name in c("pine.rwl", "larch.rwl", "larch.pth")) {
    expect_identical(readLines(file.path(folder, name)), readLines(example_file(name)),
                     info = name)
  }
})
