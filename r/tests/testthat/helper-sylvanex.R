# Shared by the tests: the bundled example, data frames shaped as dplR's
# readers make them, and a scripted run of the console program.

example_file <- function(name) system.file("extdata", name, package = "sylvanex", mustWork = TRUE)

# An rwl data frame as dplR's readers make it: years as row names, one
# numeric column per series, NA outside each series.
rwl_frame <- function(series, first) {
  last <- first + lengths(series) - 1L
  years <- seq.int(min(first), max(last))
  columns <- lapply(seq_along(series), function(i) {
    x <- rep(NA_real_, length(years))
    x[first[i] - years[1] + seq_along(series[[i]])] <- series[[i]]
    x
  })
  names(columns) <- names(series)
  frame <- as.data.frame(columns, check.names = FALSE)
  rownames(frame) <- as.character(years)
  class(frame) <- c("rwl", "data.frame")
  frame
}

# The console program as the build made it (make test names it); the tests
# that need it skip without it.
console_program <- function() {
  program <- Sys.getenv("SYLVANEX_PROGRAM")
  if (!nzchar(program) || !file.exists(program))
    skip("the console program is not built (SYLVANEX_PROGRAM names build/sylvanex)")
  normalizePath(program)
}

# Runs the console program in a fresh folder on the bundled data sets
# `files` (a list file of one data set), answering its questions with
# `answers` (RETURN for every later question), and returns the table of
# `<stem>_crns_col.txt` as a data frame.
console_chronologies <- function(data_set, answers, files = data_set) {
  program <- console_program()
  folder <- tempfile("sylvanex-console-")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE), add = TRUE)
  file.copy(vapply(files, example_file, ""), folder)
  writeLines(data_set, file.path(folder, "run.lst"))
  writeLines(c("run.lst", answers, rep("", 80)), file.path(folder, "answers.txt"))
  status <- withr_dir(folder, system2("env", c("-u", "DISPLAY", shQuote(program)),
                                      stdin = "answers.txt", stdout = "console.txt",
                                      stderr = "console.txt"))
  table <- file.path(folder, sub("\\.[^.]*$", "_crns_col.txt", data_set))
  if (status != 0L || !file.exists(table)) {
    console <- readLines(file.path(folder, "console.txt"), warn = FALSE)
    stop("the console run failed (status ", status, "); its last lines:\n",
         paste(tail(console, 15), collapse = "\n"))
  }
  read.table(table, header = TRUE)
}

withr_dir <- function(folder, code) {
  old <- setwd(folder)
  on.exit(setwd(old))
  code
}
