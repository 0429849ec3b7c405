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

# The console program's reads of standard input: every question ends in
# "==>", the plot options menu in "enter option number >", and a pause
# says "Hit <RET> to", "Hit RETURN to" or "Hit return to".
.prompt <- "==>|enter option number >|Hit <RET> to|Hit RETURN to|Hit return to"

# Runs the console program in `folder` on the list file run.lst with the
# answer file `script` (then RETURN at every question), returning its
# console text and exit status.
run_console <- function(folder, script) {
  program <- console_program()
  writeLines(c(script, rep("", 400)), file.path(folder, "answers.txt"))
  status <- withr_dir(folder, system2("env", c("-u", "DISPLAY", shQuote(program)),
                                      stdin = "answers.txt", stdout = "console.txt",
                                      stderr = "console.txt"))
  list(status = status,
       text = paste(readLines(file.path(folder, "console.txt"), warn = FALSE), collapse = "\n"))
}

# The answer file of a conversation: `answers` pairs a text of a question
# (a regular expression) with the answer to give it, in the order they are
# asked; every other question gets RETURN. Each answer is placed by running
# the program with the answers so far and counting the reads before its
# question, so the graphs' menus in between need no counting by hand.
console_script <- function(folder, answers) {
  script <- "run.lst"
  from <- 1L
  for (qa in answers) {
    text <- run_console(folder, script)$text
    rest <- substring(text, from)
    hit <- regexpr(qa[[1]], rest)
    if (hit < 0) stop("the console did not ask \"", qa[[1]], "\"")
    reads <- gregexpr(.prompt, substr(text, 1L, from + hit - 2L))[[1]]
    before <- sum(reads > 0)
    script <- c(script, rep("", max(0L, before - length(script))), qa[[2]])
    # The next question is looked for after this one's prompt.
    after <- gregexpr(.prompt, rest)[[1]]
    from <- from + min(after[after > hit]) + 2L
  }
  script
}

# Runs the console program in a fresh folder on the bundled data set
# `data_set` (a list file of one data set, the bundled `files` or the files
# `paths` copied beside it) with
# the answers of a conversation (see console_script), and returns the folder
# (removed at the end of the calling test) and the table of
# `<stem>_crns_col.txt` as a data frame.
console_run <- function(data_set, answers = list(), files = data_set, paths = NULL,
                        env = parent.frame()) {
  console_program()
  folder <- tempfile("sylvanex-console-")
  dir.create(folder)
  withr::defer(unlink(folder, recursive = TRUE), envir = env)
  file.copy(if (is.null(paths)) vapply(files, example_file, "") else paths, folder)
  writeLines(data_set, file.path(folder, "run.lst"))
  script <- console_script(folder, answers)
  # The runs that placed the answers leave their files: the run is made
  # afresh beside the inputs alone.
  inputs <- c(basename(if (is.null(paths)) files else paths), "run.lst")
  unlink(file.path(folder, setdiff(list.files(folder), inputs)))
  run <- run_console(folder, script)
  table <- file.path(folder, sub("\\.[^.]*$", "_crns_col.txt", data_set))
  if (run$status != 0L || !file.exists(table)) {
    stop("the console run failed (status ", run$status, "); its last lines:\n",
         paste(tail(strsplit(run$text, "\n")[[1]], 15), collapse = "\n"))
  }
  list(folder = folder, table = read.table(table, header = TRUE))
}

withr_dir <- function(folder, code) {
  old <- setwd(folder)
  on.exit(setwd(old))
  code
}


# The curve fit question, and the answers that read larch.pth as pith offsets.
curve_q <- "Opt <8> is default"
pith_answers <- list(c("Use a pith offset file", "T"), c("enter pith offset file name", "larch.pth"),
                     c("Enter option number", "1"), c("header lines to skip", "0"))
