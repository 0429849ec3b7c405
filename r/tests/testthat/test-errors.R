# What sx_standardize refuses: an R error naming the series or the
# argument, never a crash of the session.

frame_of <- function(nseries, nyears, first = 1800L) {
  values <- matrix(1 + (seq_len(nseries * nyears) %% 7) / 10, nyears, nseries)
  series <- lapply(seq_len(nseries), function(i) values[, i])
  names(series) <- sprintf("S%04d", seq_len(nseries))
  rwl_frame(series, rep(first, nseries))
}

test_that("unusable data frames and options are refused, naming what is wrong", {
  small <- frame_of(3, 60)
  with_na <- small
  with_na$S0002[11:12] <- NA
  negative <- small
  negative$S0003[30] <- -1
  text_column <- small
  text_column$S0002 <- as.character(text_column$S0002)
  plain_na <- as.data.frame(unclass(small))
  rownames(plain_na) <- rownames(small)
  plain_na$S0001[5] <- NA
  po_short <- data.frame(series = c("S0001", "S0002"), pith.offset = c(1, 5))
  apart <- rwl_frame(list(S0001 = 1 + (1:40 %% 7) / 10, S0002 = 1 + (1:40 %% 5) / 10),
                     c(1800L, 1900L))
  cases <- list(
    list("NA inside a series (a dplR gap)", quote(sx_standardize(with_na)),
         "series S0002 has 2 missing .* in 1810 to 1811"),
    list("NA inside a series of a plain data frame", quote(sx_standardize(plain_na)),
         "series S0001 has 1 missing .* in 1804"),
    list("a negative value", quote(sx_standardize(negative)), "series S0003 .* in 1829"),
    list("years inside no series covers", quote(sx_standardize(apart)),
         "no series covers the years 1840 to 1899"),
    list("too many series", quote(sx_standardize(frame_of(3002, 30))),
         "more than 3001 series"),
    list("too many years", quote(sx_standardize(frame_of(2, 9002))),
         "series S0001 has more than 9001 values"),
    list("a column that is not numeric", quote(sx_standardize(text_column)),
         "series S0002 is not numeric"),
    list("an empty data frame", quote(sx_standardize(small[0, ])),
         "the data frame small\\[0, \\] is empty"),
    list("no columns", quote(sx_standardize(data.frame())), "holds no series"),
    list("an unknown method", quote(sx_standardize(small, method = "arstan")), "^method:"),
    list("an unknown curve", quote(sx_standardize(small, curve = "cubic")), "^curve:"),
    list("a curve number without a model", quote(sx_standardize(small, curve = 5)), "curve"),
    list("an unknown mean", quote(sx_standardize(small, mean = "median")), "^mean:"),
    list("an even RBAR window", quote(sx_standardize(small, rbar_window = 50)), "rbar_window"),
    list("a tolerance of zero", quote(sx_standardize(small, tolerance = 0)), "^tolerance"),
    list("a tolerance of NA", quote(sx_standardize(small, tolerance = NA_real_)), "^tolerance"),
    list("a curve beyond the integers", quote(sx_standardize(small, curve = 3e9)), "^curve:"),
    list("a curve of Inf", quote(sx_standardize(small, curve = Inf)), "^curve:"),
    list("an RBAR window of NA", quote(sx_standardize(small, rbar_window = NA)), "^rbar_window:"),
    list("a stiffness beyond the integers",
         quote(sx_standardize(small, stiffness = 1e10)), "^stiffness:"),
    list("no threads", quote(sx_standardize(small, threads = 0)), "^threads:"),
    list("negative threads", quote(sx_standardize(small, threads = -3)), "^threads:"),
    list("truncation without the regional curve", quote(sx_standardize(small, truncate = 50)),
         "^truncate: .*rcs = TRUE"),
    list("a final detrending without the regional curve",
         quote(sx_standardize(small, final_detrending = 100)), "^final_detrending: .*rcs = TRUE"),
    list("a final detrending of a regional curve that has none",
         quote(sx_standardize(small, rcs = TRUE, curve = "negexp", final_detrending = 100)),
         "^final_detrending: .*curve 1"),
    list("alpha of another curve", quote(sx_standardize(small, alpha = 3)),
         "^alpha: .*curve 8"),
    list("a stiffness of another curve", quote(sx_standardize(small, curve = "mean",
                                                              stiffness = 30)),
         "^stiffness: .*curve 6$"),
    list("dplR's spline with a stiffness: the curve of that many years is named",
         quote(sx_standardize(small, curve = "Spline", stiffness = 40)),
         "^stiffness: .*curve -67; for a spline of 40 years give curve = 40$"),
    list("a window of a curve of each series", quote(sx_standardize(small, window = 30)),
         "^window:"),
    list("no_increase with the regional curve",
         quote(sx_standardize(small, rcs = TRUE, no_increase = TRUE)), "^no_increase:"),
    list("the power transformation of ratios",
         quote(sx_standardize(small, ratios = TRUE, power_transform = TRUE)),
         "^power_transform: .*ratios = TRUE"),
    list("a stabilization without the RBAR stage",
         quote(sx_standardize(small, rbar_window = 0, stabilize = 1)), "^stabilize: .*rbar_window"),
    list("a pith file's header lines (an integer) without a pith file",
         quote(sx_standardize(small, po_header_lines = 2L)), "^po_header_lines:"),
    list("a pith file's format without a pith file",
         quote(sx_standardize(small, po_format = "(8x,i4)")), "^po_format:"),
    list("a name with a folder", quote(sx_standardize(small, name = "a/b.rwl")), "^name:"),
    list("an out_dir that does not exist",
         quote(sx_standardize(small, out_dir = file.path(tempdir(), "none"))), "^out_dir:"),
    list("an unknown stabilization", quote(sx_standardize(small, stabilize = 5)), "stabilize"),
    list("threads that are not a number", quote(sx_standardize(small, threads = "all")),
         "^threads:"),
    list("dplR's name of a model the regional menu lacks",
         quote(sx_standardize(small, curve = "Ar")), "^curve:"),
    list("pith offsets without the regional curve", quote(sx_standardize(small, po = po_short)),
         "^po:"),
    list("a pith offset of 0 (the first ring at the pith is 1)",
         quote(sx_standardize(small, rcs = TRUE,
                              po = data.frame(series = names(small), pith.offset = 0:2))),
         "^po: pith.offset"),
    list("pith offsets that miss a series",
         quote(sx_standardize(small, rcs = TRUE, po = po_short)), "^po: .*S0003"))
  for (case in cases) expect_error(eval(case[[2]]), case[[3]], info = case[[1]])
})

test_that("years no series covers at either end are left out: a column subset runs", {
  larch <- sx_read(example_file("larch.rwl"))
  part <- larch[, 1:4]
  run <- sx_standardize(part)
  covered <- rownames(part)[rowSums(!is.na(part)) > 0]
  expect_identical(rownames(run$crn), covered)
  expect_identical(dimnames(run$rwi), list(covered, names(part)))
})

test_that("widths far from millimetres are warned about, naming the median", {
  pine <- sx_read(example_file("pine.rwl"))
  middle <- median(unlist(pine), na.rm = TRUE)
  said <- tryCatch(sx_standardize(pine * 100), warning = conditionMessage)
  expect_match(said, "median ring width is [0-9.]+;")
  expect_equal(as.numeric(sub(".*median ring width is ([0-9.]+);.*", "\\1", said)), 100 * middle,
               tolerance = 0.01)
  expect_warning(sx_standardize(pine / 100), "assume millimetres")
  expect_no_warning(sx_standardize(pine))
})

test_that("a run that does not converge warns; the console's texts never reach R", {
  pine <- sx_read(example_file("pine.rwl"))
  expect_warning(run <- sx_standardize(pine, tolerance = 1e-9),
                 "did not converge: [0-9]+ iterations, the last convergence statistic")
  expect_false(run$info$converged)
  notes <- paste(run$info$notes, collapse = "\n")
  expect_false(grepl("Hit return|Hit RETURN|Hit <RET>", notes, ignore.case = TRUE))
  # print() is a few lines.
  expect_lt(length(capture.output(print(run))), 10L)
  expect_lt(length(capture.output(print(summary(run)))), 25L)
})

test_that("the threads argument is honoured", {
  pine <- sx_read(example_file("pine.rwl"))
  one <- sx_standardize(pine, threads = 1)
  three <- sx_standardize(pine, threads = 3)
  expect_identical(one$info$threads, 1L)
  expect_identical(three$info$threads, 3L)
  # The same numbers on any number of threads.
  three$info$threads <- one$info$threads
  expect_identical(three, one)
  withr::with_envvar(c(SYLVANEX_THREADS = "2"),
                     expect_identical(sx_standardize(pine)$info$threads, 2L))
})
