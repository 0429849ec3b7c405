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
  po[c(seq(2, nrow(po), 2), seq(1, nrow(po), 2)), ]
}

# Every argument's way into the engine, each checked against the console
# run of the same choice: every curve of each series and of the regional
# curve with its parameter, the mean, the stabilization, the RBAR window,
# the truncation and the final detrending, pith offsets in another row order.
console_cases <- list(
  list(what = "defaults (signal-free, age-dependent splines, residuals, biweight)",
       data = "pine.rwl", answers = list(), run = function(rwl) sx_standardize(rwl)),
  list(what = "ratios from negative exponential curves, arithmetic mean",
       data = "pine.rwl",
       answers = list(c("Compute Indices", "R"), c(curve_q, "1"), c("Robust is default", "1")),
       run = function(rwl) sx_standardize(rwl, ratios = TRUE, curve = "negexp",
                                          mean = "arithmetic")),
  list(what = "dplR's ModNegExp, residuals without the power transformation",
       data = "pine.rwl", answers = list(c("Power transform", "F"), c(curve_q, "2")),
       run = function(rwl) sx_standardize(rwl, curve = "ModNegExp", power_transform = FALSE)),
  list(what = "the age-dependent spline from 30 years, its end not rising",
       data = "pine.rwl", answers = list(c(curve_q, "8"), c("hit <RET> for 50", "30"),
                                         c("non-increasing", "1")),
       run = function(rwl) sx_standardize(rwl, curve = "AgeDepSpline", stiffness = 30,
                                          no_increase = TRUE)),
  list(what = "the Friedman super smoother, alpha 3",
       data = "pine.rwl", answers = list(c(curve_q, "-5"), c("alpha", "3")),
       run = function(rwl) sx_standardize(rwl, curve = "friedman", alpha = 3)),
  list(what = "a 40-year spline, radial growth differences out, RBAR window 31, no spline stabilization",
       data = "pine.rwl",
       answers = list(c("Take out radial growth differences", "1"), c(curve_q, "40"),
                      c("Default window width is 51", "31"),
                      c("Additional spline variance stabilization", "0")),
       run = function(rwl) sx_standardize(rwl, curve = 40, radial = TRUE, rbar_window = 31,
                                          stabilize = 0)),
  list(what = "the median-length spline, tolerance 0.0005",
       data = "pine.rwl", answers = list(c(curve_q, "9"), c("Roll Your Own", "1")),
       run = function(rwl) sx_standardize(rwl, curve = "median-length-spline",
                                          tolerance = 5e-4)),
  list(what = "regional curve with pith offsets in another row order",
       data = "larch.rwl", files = c("larch.rwl", "larch.pth"),
       answers = c(list(c(curve_q, "-2")), pith_answers),
       run = function(rwl) sx_standardize(rwl, rcs = TRUE, po = larch_po(rwl))),
  list(what = "regional lowess of 40 % of ages, truncated at 150 years",
       data = "larch.rwl",
       answers = list(c(curve_q, "-2"), c("Different RCS detrending", "T"), c(curve_q, "-2"),
                      c("enter  option  \\(x to start over\\)", "-4"),
                      c("\\(e.g. -30 for 30 percent\\)", "-40"),
                      c("Truncate Regional Curve", "T"),
                      c("in the estimation of the Regional model", "150")),
       run = function(rwl) sx_standardize(rwl, rcs = TRUE, curve = "lowess", window = 40,
                                          truncate = 150)),
  list(what = "regional age-dependent spline of 20 years, a final detrending of 100 years",
       data = "larch.rwl",
       answers = list(c(curve_q, "-2"), c("hit <RET> for 10", "20"),
                      c("Final RCS chronology detrending", "Y"), c("spline detrending in years", "100")),
       run = function(rwl) sx_standardize(rwl, rcs = TRUE, stiffness = 20,
                                          final_detrending = 100)))

test_that("every argument reaches the engine as the console's answer does", {
  for (case in console_cases) {
    files <- if (is.null(case$files)) case$data else case$files
    console <- console_run(case$data, case$answers, files)$table
    result <- case$run(sx_read(example_file(case$data)))
    expect_equal(as.integer(rownames(result$std)), console$Year, info = case$what)
    expect_equal(result$std$samp.depth, console$SSize, info = case$what)
    columns <- list(StdCrn = result$std$std, SsfCrn = result$sfc$sfc,
                    StdSig = result$sig$std, SsfSig = result$sig$sfc,
                    StdStb = result$std_stb$vsc, SsfStb = result$sfc_stb$vsc)
    for (name in names(columns)) {
      gap <- abs(columns[[name]] - console[[name]])
      expect_true(all(gap <= 5e-4 + 1e-6),
                  info = sprintf("%s, %s: largest difference %.6f in %d", case$what, name,
                                 max(gap), console$Year[which.max(gap)]))
    }
  }
})

test_that("the results have the shapes dplR users know, years as row names", {
  rwl <- sx_read(example_file("pine.rwl"))
  result <- sx_standardize(rwl)
  expect_s3_class(result, "sylvanex_run")
  expect_identical(result$crn, result$sfc)
  standard <- sx_standardize(rwl, method = "standard")
  expect_identical(standard$crn, result$std)
  for (name in c("std", "sfc", "std_stb", "sfc_stb")) {
    expect_s3_class(result[[name]], c("crn", "data.frame"), exact = TRUE)
    expect_named(result[[name]], c(c(std = "std", sfc = "sfc", std_stb = "vsc",
                                     sfc_stb = "vsc")[[name]], "samp.depth"))
  }
  # Every per-year element has the years as row names.
  for (frame in list(result$crn, result$std, result$sfc, result$std_stb, result$sfc_stb,
                     result$sig, result$rwi, result$curves, result$rbar$std, result$rbar$sfc,
                     standard$rwi, standard$curves))
    expect_identical(rownames(frame), rownames(rwl))
  expect_identical(names(result$smooth), rownames(rwl))
  # The sample depth counts the series measured in each year.
  expect_equal(result$crn$samp.depth, unname(rowSums(!is.na(rwl))))
  # Indices and curves cover exactly the years of each series.
  for (frame in list(result$rwi, result$curves, standard$rwi, standard$curves)) {
    expect_s3_class(frame, c("rwi", "data.frame"), exact = TRUE)
    expect_identical(dimnames(frame), dimnames(rwl))
    expect_identical(is.na(as.matrix(frame)), is.na(as.matrix(rwl)))
  }
  expect_named(result$rbar$sfc, c("year", "NC", "RBAR1", "EPS1", "NEFF1", "RBAR2", "EPS2",
                                  "NEFF2"))
  # EPS follows from RBAR and the sample depth of each year.
  rbar <- result$rbar$sfc[!is.na(result$rbar$sfc$RBAR1), ]
  expect_equal(rbar$EPS1, rbar$NC * rbar$RBAR1 / (1 + (rbar$NC - 1) * rbar$RBAR1),
               tolerance = 1e-5)
})

test_that("the standard run's indices and curves are the first pass's", {
  # Ratios, arithmetic mean: the standard chronology is the mean of the
  # first pass's indices, each the measurement over its curve, shifted to
  # mean 1; the signal-free run's indices give another mean.
  rwl <- sx_read(example_file("pine.rwl"))
  standard <- sx_standardize(rwl, method = "standard", ratios = TRUE, mean = "arithmetic",
                             curve = "negexp")
  expect_equal(as.matrix(standard$rwi), as.matrix(rwl) / as.matrix(standard$curves),
               tolerance = 1e-5)
  mean_of_indices <- rowMeans(standard$rwi, na.rm = TRUE)
  shift <- standard$std$std - mean_of_indices
  expect_lt(diff(range(shift)), 1e-4)
  signal_free <- sx_standardize(rwl, ratios = TRUE, mean = "arithmetic", curve = "negexp")
  expect_gt(max(abs(as.matrix(signal_free$rwi) - as.matrix(standard$rwi)), na.rm = TRUE), 1e-3)
})

test_that("info tells the model of each series, the iterations and the regional curve", {
  larch <- sx_read(example_file("larch.rwl"))
  run <- suppressMessages(sx_standardize(larch, rcs = TRUE, po = larch_po(larch)))
  info <- run$info
  expect_identical(info$series$series, names(larch))
  expect_true(all(info$series$model == "age-dependent spline, 10 years"))
  expect_identical(nrow(info$iterations), info$iterations$iteration[nrow(info$iterations)])
  # Converged: the last statistic tested is at or below the tolerance, no
  # earlier one is.
  statistic <- info$iterations$statistic
  expect_true(info$converged)
  expect_lte(statistic[length(statistic)], info$tolerance)
  expect_true(all(statistic[-length(statistic)] > info$tolerance))
  # The regional curve by biological age: the ages of the longest aligned
  # series, the fit beside the mean of the aligned measurements.
  ages <- max(colSums(!is.na(larch)) + scan(example_file("larch.pth"), quiet = TRUE))
  expect_identical(nrow(info$regional), as.integer(ages))
  expect_gt(cor(info$regional$mean, info$regional$fit, use = "complete.obs"), 0.8)

  # A series whose negative exponential cannot be fitted falls back to a
  # line, and info says so.
  pine <- sx_read(example_file("pine.rwl"))
  flat <- pine
  flat[!is.na(flat[[1]]), 1] <- seq(1, 2, length.out = sum(!is.na(flat[[1]])))
  models <- sx_standardize(flat, curve = "ModNegExp")$info$series
  expect_true(models$fallback[1])
  expect_identical(models$fallback, models$option != 2L)
})
test_that("a data frame made by hand standardizes like the file it came from", {
  rwl <- sx_read(example_file("larch.rwl"))
  # As dplR would hand it over: a plain data frame, series in another order.
  plain <- as.data.frame(unclass(rwl), check.names = FALSE)[, rev(names(rwl))]
  rownames(plain) <- rownames(rwl)
  expect_equal(sx_standardize(plain)$sfc, sx_standardize(rwl)$sfc, tolerance = 1e-5)
})

test_that("the median-length spline is at least 10 years long", {
  # Eight 9-ring series: their median length, 9, would be the code of
  # another model, so the spline is the 10-year one.
  set.seed(3)
  series <- lapply(1:8, function(i) 1 + 0.5 * exp(-(0:8) / 3) + runif(9, 0, 0.2))
  names(series) <- paste0("S", 1:8)
  short <- rwl_frame(series, c(1901L + 3L * (0:6), 1920L))
  median_spline <- sx_standardize(short, curve = "median-length-spline")
  expect_identical(median_spline$sfc, sx_standardize(short, curve = 10)$sfc)
  expect_false(identical(median_spline$sfc, sx_standardize(short, curve = 8)$sfc))
})

test_that("nothing is printed from the engine: a whole session's output is R's own", {
  # C++ output to the process's stdout would bypass R's sinks, so the run is
  # made in a separate R process whose output is read back.
  script <- tempfile(fileext = ".R")
  writeLines(c("library(sylvanex)",
               sprintf("rwl <- sx_read('%s')", example_file("larch.rwl")),
               "run <- suppressMessages(sx_standardize(rwl, rcs = TRUE, threads = 2))",
               "cat('done', nrow(run$info$iterations), '\\n')"), script)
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
