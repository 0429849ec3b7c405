# How soon sx_standardize stops at Ctrl-C on the largest admitted data set
# (3001 series of 9001 years). Run by bench/r-interrupt.sh, which sends
# SIGINT (what Ctrl-C sends) at a chosen moment and reads the time back.
library(sylvanex)
set.seed(1)
years <- 9001L
nser <- 3001L
trend <- exp(-seq_len(years) / 2000)
climate <- 1 + 0.2 * sin(seq_len(years) / 7)
rwl <- as.data.frame(lapply(seq_len(nser), function(i)
  pmax(0.05, (0.5 + 2 * trend) * climate * exp(stats::rnorm(years, 0, 0.25)))))
names(rwl) <- sprintf("S%05d", seq_len(nser))
rownames(rwl) <- as.character(seq_len(years) + 999L)
class(rwl) <- c("rwl", "data.frame")
threads <- as.integer(Sys.getenv("THREADS", "2"))
cat("ready", format(Sys.time(), "%s"), "\n")
flush(stdout())
result <- tryCatch({
  sx_standardize(rwl, name = "largest.rwl", threads = threads)
  "finished"
}, interrupt = function(e) "interrupted")
cat(result, sprintf("%.3f", as.numeric(Sys.time())), "\n")
