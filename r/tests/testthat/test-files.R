# sx_standardize(out_dir = ) writes the data set's files of the console run
# of the same choices, byte for byte: the chronology table and Tucson file,
# the RBAR/EPS tables, the spectra, the diagnostic files and the log with
# its pith offset lines and reader warnings. The files of a run of a list
# (the four run-wide chronology files, the answers, the run log) and the
# summary figure are the console's alone.

console_only <- c("STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt", "SSFSTB_Crns.txt",
                  "run_answers.txt", "run_runlog.txt", "answers.txt", "console.txt", "run.lst")

expect_same_files <- function(console_folder, r_folder, inputs, what) {
  made <- setdiff(list.files(console_folder), c(console_only, inputs))
  made <- made[!grepl("_summary\\.(pdf|png)$", made)]
  expect_gt(length(made), 10L)
  expect_setequal(list.files(r_folder), made)
  for (name in made) {
    same <- identical(readBin(file.path(console_folder, name), "raw", 1e8),
                      readBin(file.path(r_folder, name), "raw", 1e8))
    expect_true(same, info = paste(what, name))
  }
}

test_that("out_dir holds the console's files of the data set, byte for byte", {
  # A regional run with a pith offset file, read from a file whose last
  # series has no end marker (a reader warning the log keeps).
  lines <- readLines(example_file("larch.rwl"))
  lines[length(lines)] <- sub(" *-9999$", "", lines[length(lines)])
  data <- tempfile("sylvanex-data-")
  dir.create(data)
  on.exit(unlink(data, recursive = TRUE), add = TRUE)
  writeLines(lines, file.path(data, "larch.rwl"))
  file.copy(example_file("larch.pth"), data)

  console <- console_run("larch.rwl", c(list(c("Opt <8> is default", "-2")), pith_answers),
                         paths = file.path(data, c("larch.rwl", "larch.pth")))

  out <- tempfile("sylvanex-out-")
  dir.create(out)
  on.exit(unlink(out, recursive = TRUE), add = TRUE)
  rwl <- withr_dir(data, expect_warning(sx_read("larch.rwl"), "no end marker"))
  run <- withr_dir(data, suppressMessages(sx_standardize(rwl, rcs = TRUE, po = "larch.pth",
                                                         out_dir = out)))
  expect_same_files(console$folder, out, c("larch.rwl", "larch.pth"), "regional")
  log <- readLines(file.path(out, "larch_out_vSylvanex_Batch_MWRE.txt"))
  expect_true(any(grepl("no end marker", log)))
  expect_true(any(grepl("larch.pth", log)))

  # A data frame not read from a file needs the name its files take.
  plain <- as.data.frame(unclass(rwl), check.names = FALSE)
  rownames(plain) <- rownames(rwl)
  expect_error(sx_standardize(plain, out_dir = out), "^name:")
})

test_that("the files of a run with other choices are the console's too", {
  console <- console_run("pine.rwl", list(c("Compute Indices", "R"), c("Opt <8> is default", "-5"),
                                          c("alpha", "4"), c("Robust is default", "1")))
  out <- tempfile("sylvanex-out-")
  dir.create(out)
  on.exit(unlink(out, recursive = TRUE), add = TRUE)
  suppressWarnings(sx_standardize(sx_read(example_file("pine.rwl")), ratios = TRUE,
                                  curve = "friedman", alpha = 4, mean = "arithmetic",
                                  out_dir = out))
  expect_same_files(console$folder, out, "pine.rwl", "ratios, super smoother")
})

test_that("plot(run) draws the summary figure's three panels with R's graphics", {
  run <- sx_standardize(sx_read(example_file("pine.rwl")))
  file <- tempfile(fileext = ".pdf")
  grDevices::pdf(file)
  plot(run)
  grDevices::dev.off()
  on.exit(unlink(file), add = TRUE)
  expect_gt(file.size(file), 2000)
  # The 30-year spline keeps the chronology's level and smooths it.
  expect_equal(mean(run$smooth), mean(run$sfc$sfc), tolerance = 0.01)
  expect_lt(sd(diff(run$smooth)), sd(diff(run$sfc$sfc)) / 3)
})
