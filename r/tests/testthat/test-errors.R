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
    list("years no series covers", quote(sx_standardize(apart)),
         "no series covers the years 1840 to 1899"),
    list("too many series", quote(sx_standardize(frame_of(3002, 30))),
         "more than 3001 series"),
    list("too many years", quote(sx_standardize(frame_of(2, 9002))),
         "series S0001 has more than 9001 values"),
    list("a column that is not numeric", quote(sx_standardize(text_column)),
         "series S0002 is not numeric"),
    list("an empty data frame", quote(sx_standardize(small[0, ])), "holds no series"),
    list("no columns", quote(sx_standardize(data.frame())), "holds no series"),
    list("an unknown method", quote(sx_standardize(small, method = "arstan")), "^method:"),
    list("an unknown curve", quote(sx_standardize(small, curve = "cubic")), "^curve:"),
    list("a curve number without a model", quote(sx_standardize(small, curve = 5)), "curve"),
    list("an unknown mean", quote(sx_standardize(small, mean = "median")), "^mean:"),
    list("an even RBAR window", quote(sx_standardize(small, rbar_window = 50)), "rbar_window"),
    list("a tolerance of zero", quote(sx_standardize(small, tolerance = 0)), "tolerance"),
    list("an unknown stabilization", quote(sx_standardize(small, stabilize = 5)), "stabilize"),
    list("threads that are not a number", quote(sx_standardize(small, threads = "all")),
         "^threads:"),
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
