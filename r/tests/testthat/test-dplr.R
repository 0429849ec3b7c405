# The results plug into dplR as its own do: its plot, statistics and
# chronology files take them.

test_that("dplR's plot, rwi.stats, rwl.stats, write.crn and read.crn take the results", {
  skip_if_not_installed("dplR")
  rwl <- sx_read(example_file("pine.rwl"))
  run <- sx_standardize(rwl)
  file <- tempfile(fileext = ".pdf")
  on.exit(unlink(file), add = TRUE)
  grDevices::pdf(file)
  for (name in c("crn", "std", "sfc", "std_stb", "sfc_stb"))
    expect_no_error(plot(run[[name]]), message = name)
  expect_no_error(plot(cbind(run$std[, "std", drop = FALSE], run$sfc)))
  grDevices::dev.off()

  stats <- dplR::rwi.stats(run$rwi)
  expect_equal(stats$n.trees, ncol(rwl))
  # dplR's mean correlation of the indices is the running RBAR's subject:
  # both are well above zero for a common climate signal.
  expect_gt(stats$rbar.eff, 0.1)
  described <- dplR::rwl.stats(rwl)
  expect_identical(described$series, names(rwl))
  expect_equal(described$year, unname(colSums(!is.na(rwl))))

  for (name in c("std", "sfc", "sfc_stb")) {
    crn_file <- tempfile(fileext = ".crn")
    dplR::write.crn(run[[name]], crn_file)
    back <- suppressMessages(dplR::read.crn(crn_file))
    unlink(crn_file)
    expect_identical(rownames(back), rownames(run[[name]]), info = name)
    expect_equal(back[[1]], run[[name]][[1]], tolerance = 1e-3, info = name)
    expect_equal(back$samp.depth, run[[name]]$samp.depth, info = name)
  }
})

test_that("the standard chronology is dplR's for the same curves and mean", {
  skip_if_not_installed("dplR")
  # Ratios to the first pass's curves, averaged with dplR's biweight mean,
  # give sylvanex's standard chronology up to its shift to mean 1 and the
  # two biweights' details (their tuning and iterations).
  rwl <- sx_read(example_file("pine.rwl"))
  run <- sx_standardize(rwl, method = "standard", ratios = TRUE, curve = "ModNegExp")
  theirs <- dplR::chron(as.data.frame(as.matrix(rwl) / as.matrix(run$curves)))
  expect_gt(cor(theirs$std, run$std$std), 0.995)
})
