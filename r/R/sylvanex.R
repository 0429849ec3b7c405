# The R side of the package: arguments checked and converted, the engine
# called (src/sylvanex.cpp), its values turned into the data frames dplR
# users know. Every number comes from the engine.

# --- data frames ---------------------------------------------------------------

# A data frame of series on consecutive years (row names), NA outside each
# series, of class c(cls, "data.frame").
.series_frame <- function(columns, years, cls) {
  frame <- as.data.frame(columns, check.names = FALSE)
  if (ncol(frame) == 0L) frame <- data.frame(row.names = seq_along(years))
  rownames(frame) <- as.character(years)
  class(frame) <- c(cls, "data.frame")
  frame
}

# Series given as first years and value vectors, laid on the common years.
.lay_out <- function(ids, first, values) {
  last <- first + lengths(values) - 1L
  years <- seq.int(min(first), max(last))
  columns <- lapply(seq_along(values), function(i) {
    x <- rep(NA_real_, length(years))
    x[first[i] - years[1] + seq_along(values[[i]])] <- values[[i]]
    x
  })
  names(columns) <- ids
  list(columns = columns, years = years)
}

# A chronology of class crn: its column and the sample depth.
.crn <- function(values, name, depth, years) {
  columns <- list(values, depth)
  names(columns) <- c(name, "samp.depth")
  .series_frame(columns, years, "crn")
}

# Gaps are missing values inside a series: NA between its first and last
# value (as dplR marks them) or negative values (as the files mark them).
# The method cannot fill them: the engine's check before the method finds
# them (`gaps`: the series by number, how many, their years), and the set
# is refused here, naming each series by its R name.
.gaps_error <- function(gaps, ids, what) {
  problems <- sprintf("series %s has %d missing (NA or negative) values in %s",
                      ids[gaps$series], gaps$count, gaps$years)
  stop(what, " has gaps, which cannot be standardized (fill them first):\n",
       paste(problems, collapse = "\n"), call. = FALSE)
}

# --- reading -------------------------------------------------------------------

.formats <- c(tucson = 1L, column80 = 1L, chronology = 2L, single = 3L, multiple = 4L,
              heidelberg = 5L, compact = 6L, tridas = 7L)

# Reads a data file with the program's readers.
sx_read <- function(file, format = "tucson", header_lines = 0, columns = NULL,
                    sentinel = "*", verbose = FALSE) {
  if (!is.character(file) || length(file) != 1L || is.na(file))
    stop("file: give the name of one data file", call. = FALSE)
  if (!file.exists(file) || dir.exists(file))
    stop("file: ", file, " does not exist or is a folder", call. = FALSE)
  code <- if (is.numeric(format) && length(format) == 1L && format %in% 1:7) {
    as.integer(format)
  } else if (is.character(format) && length(format) == 1L && tolower(format) %in% names(.formats)) {
    .formats[[tolower(format)]]
  } else {
    stop("format: one of ", paste(sprintf("\"%s\"", names(.formats)), collapse = ", "),
         ", or the menu's number 1 to 7", call. = FALSE)
  }
  if (!is.numeric(header_lines) || length(header_lines) != 1L || is.na(header_lines) ||
      header_lines < 0 || header_lines != round(header_lines))
    stop("header_lines: a whole number of lines, 0 or more", call. = FALSE)
  ncolumns <- 0L
  if (code == 4L) {
    if (is.null(columns) || !is.numeric(columns) || length(columns) != 1L || is.na(columns) ||
        columns < 2 || columns != round(columns))
      stop("columns: the number of columns of the file, the year column included (2 or more)",
           call. = FALSE)
    if (!is.character(sentinel) || length(sentinel) != 1L || is.na(sentinel) ||
        !nzchar(trimws(sentinel)))
      stop("sentinel: the text of a cell without a value (\"*\" for cells of asterisks)",
           call. = FALSE)
    ncolumns <- as.integer(columns)
  }
  read <- .sx_read_file(path.expand(file), file, code, header_lines, ncolumns,
                        if (code == 4L) trimws(sentinel) else "")
  for (w in read$warnings) warning(sub("^WARNING: *", "", w), call. = FALSE)
  if (isTRUE(verbose) && length(read$messages) > 0L)
    message(paste(read$messages, collapse = "\n"))
  if (!is.null(read$error)) stop(read$error, call. = FALSE)
  ids <- make.unique(read$ids)
  if (!is.null(read$gaps)) .gaps_error(read$gaps, ids, file)
  laid <- .lay_out(ids, read$first, read$values)
  .series_frame(laid$columns, laid$years, "rwl")
}

# --- standardizing -------------------------------------------------------------

# The curve names, code by code, of the engine's table of fit options (the
# series options, or those of the regional curve).
.curve_names <- function(rcs) .sx_curve_names(rcs)
.stabilizations <- c("none" = 0L, "age-dependent-spline" = 1L)

# A code given by name (in `table`) or number.
.code <- function(value, table, what) {
  if (is.numeric(value) && length(value) == 1L && !is.na(value) && value == round(value))
    return(as.integer(value))
  if (is.character(value) && length(value) == 1L) {
    key <- gsub("[ _]", "-", tolower(value))
    if (key %in% names(table)) return(table[[key]])
  }
  stop(what, ": ", paste(sprintf("\"%s\"", names(table)), collapse = ", "),
       ", or an option number", call. = FALSE)
}

# One of `choices` (the first when the argument is left at its default).
.choice <- function(value, choices, what) {
  if (identical(value, choices)) return(choices[1])
  if (is.character(value) && length(value) == 1L && value %in% choices) return(value)
  stop(what, ": one of ", paste(sprintf("\"%s\"", choices), collapse = ", "), call. = FALSE)
}

.flag <- function(value, what) {
  if (!is.logical(value) || length(value) != 1L || is.na(value))
    stop(what, ": TRUE or FALSE", call. = FALSE)
  value
}

.whole <- function(value, what) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value) || value != round(value) ||
      abs(value) > .Machine$integer.max)
    stop(what, ": a whole number", call. = FALSE)
  as.integer(value)
}

# The engine names its settings by their names in the program; the arguments
# of sx_standardize are named for R.
.argument_names <- c("fitopt" = "curve", "alpha \\(the Friedman alpha\\)" = "alpha",
                     "lowessPercent \\(the lowess window\\)" = "window",
                     "medianWindow \\(the running median window\\)" = "window",
                     "adsstart \\(the spline stiffness\\)" = "stiffness",
                     "rbarwin \\(the running RBAR window\\)" = "rbar_window",
                     "stabopt" = "stabilize", "convtol \\(the convergence criterion\\)" = "tolerance",
                     "pith" = "po", "the final detrending wavelength" = "final_detrending",
                     "the truncation age" = "truncate")

.engine_error <- function(text) {
  for (name in names(.argument_names)) text <- sub(name, .argument_names[[name]], text)
  stop(text, call. = FALSE)
}

# The series of an rwl data frame, cut to their spans (NA inside a series
# stays: the engine refuses it as a gap, as it refuses years no series
# covers).
.rwl_series <- function(rwl, what) {
  if (!is.data.frame(rwl)) stop(what, ": a data frame of series (class rwl)", call. = FALSE)
  if (ncol(rwl) == 0L || nrow(rwl) == 0L)
    stop(what, " is empty: it holds no series", call. = FALSE)
  years <- suppressWarnings(as.numeric(rownames(rwl)))
  if (anyNA(years) || any(years != round(years)) || any(diff(years) != 1))
    stop(what, ": its row names must be consecutive years", call. = FALSE)
  names <- colnames(rwl)
  if (is.null(names) || anyNA(names) || any(!nzchar(names)) || anyDuplicated(names))
    stop(what, ": every series needs a name of its own", call. = FALSE)
  columns <- list()
  for (name in names) {
    x <- rwl[[name]]
    if (!is.numeric(x)) stop(what, ": series ", name, " is not numeric", call. = FALSE)
    if (all(is.na(x))) stop(what, ": series ", name, " has no values", call. = FALSE)
    if (any(is.infinite(x))) stop(what, ": series ", name, " has infinite values", call. = FALSE)
    columns[[name]] <- as.numeric(x)
  }
  first <- vapply(columns, function(x) as.integer(years[min(which(!is.na(x)))]), 0L)
  values <- lapply(columns, function(x) {
    inside <- which(!is.na(x))
    x[seq.int(min(inside), max(inside))]
  })
  list(ids = names, first = unname(first), values = unname(values))
}

# dplR's pith offsets (the age of the first measured ring, 1 at the pith) as
# the program's (the rings missing to the pith), in the order of the series.
.pith_offsets <- function(po, ids) {
  if (!is.data.frame(po) || !all(c("series", "pith.offset") %in% names(po)))
    stop("po: a data frame with the columns series and pith.offset", call. = FALSE)
  series <- as.character(po$series)
  offset <- po$pith.offset
  if (!is.numeric(offset) || anyNA(offset) || any(offset != round(offset)) || any(offset < 1))
    stop("po: pith.offset must hold whole numbers of 1 or more (1: the first ring is the pith)",
         call. = FALSE)
  missing <- setdiff(ids, series)
  if (length(missing) > 0L)
    stop("po: no pith offset for the series ", paste(missing, collapse = ", "), call. = FALSE)
  unknown <- setdiff(series, ids)
  if (length(unknown) > 0L)
    stop("po: the series ", paste(unknown, collapse = ", "), " are not in rwl", call. = FALSE)
  if (anyDuplicated(series)) stop("po: a series is named twice", call. = FALSE)
  as.integer(offset[match(ids, series)] - 1)
}

# Standardizes ring-width series with the program's engine.
sx_standardize <- function(rwl, method = c("signal-free", "standard"), curve = NULL,
                           rcs = FALSE, po = NULL, ratios = FALSE, power_transform = TRUE,
                           radial = FALSE, stiffness = NULL, no_increase = FALSE, alpha = 7,
                           window = NULL, mean = c("biweight", "arithmetic"), rbar_window = 51,
                           stabilize = 1, tolerance = 1e-4, truncate = 0, final_detrending = 0,
                           threads = NULL, verbose = FALSE) {
  what <- deparse(substitute(rwl), nlines = 1L)
  method <- .choice(method, c("signal-free", "standard"), "method")
  mean <- .choice(mean, c("biweight", "arithmetic"), "mean")
  rcs <- .flag(rcs, "rcs")
  ratios <- .flag(ratios, "ratios")
  series <- .rwl_series(rwl, what)

  table <- .curve_names(rcs)
  fitopt <- if (is.null(curve)) (if (rcs) -2L else 8L) else .code(curve, table, "curve")
  if (is.null(stiffness)) stiffness <- if (rcs) 10L else 50L
  alpha <- .whole(alpha, "alpha")
  window_value <- 0L
  if (rcs && fitopt %in% c(-4L, -3L)) {
    if (is.null(window))
      stop("window: curve ", fitopt, " needs its window (lowess: percent of the curve length, ",
           "1 to 100; running medians: an odd number of years, 3 or more)", call. = FALSE)
    window_value <- .whole(window, "window")
  }
  pith <- NULL
  if (!is.null(po)) {
    if (!rcs)
      stop("po: pith offsets are used by regional curve standardization only (rcs = TRUE)",
           call. = FALSE)
    pith <- .pith_offsets(po, series$ids)
  }
  if (!is.numeric(tolerance) || length(tolerance) != 1L || is.na(tolerance))
    stop("tolerance: a positive number", call. = FALSE)
  settings <- list(
    residuals = !ratios,
    power_transform = !ratios && .flag(power_transform, "power_transform"),
    radial = .flag(radial, "radial"),
    fitopt = fitopt, rcs = rcs, alpha = alpha, window = window_value,
    stiffness = .whole(stiffness, "stiffness"), no_increase = .flag(no_increase, "no_increase"),
    pith = pith,
    mean = if (mean == "arithmetic") 1L else 2L,
    rbar_window = .whole(rbar_window, "rbar_window"),
    stabilize = .code(stabilize, .stabilizations, "stabilize"),
    tolerance = tolerance,
    truncate = .whole(truncate, "truncate"),
    final_detrending = .whole(final_detrending, "final_detrending"))
  threads <- if (is.null(threads)) 0L else .whole(threads, "threads")
  verbose <- .flag(verbose, "verbose")

  # The engine identifies series by eight characters (as the files do); the
  # results come back in the order of the series and take their R names.
  run <- .sx_standardize(substr(series$ids, 1L, 8L), series$first, series$values, what,
                         settings, threads)
  if (verbose && length(run$messages) > 0L) message(paste(run$messages, collapse = "\n"))
  if (!is.null(run$gaps)) .gaps_error(run$gaps, series$ids, what)
  if (!is.null(run$error)) .engine_error(run$error)
  if (!is.null(run$unusable)) stop(what, ": no chronology can be formed: ", run$unusable,
                                   call. = FALSE)

  years <- run$ify + seq_along(run$depth) - 1L
  depth <- run$depth
  std <- .crn(run$stdcrn[, 1], "std", depth, years)
  ssf <- .crn(run$ssfcrn[, 1], "ssf", depth, years)
  series_frame <- function(m) {
    columns <- lapply(seq_len(ncol(m)), function(i) m[, i])
    names(columns) <- series$ids
    .series_frame(columns, years, "rwi")
  }
  rbar_frame <- function(m) {
    if (is.null(m)) return(NULL)
    frame <- as.data.frame(m)
    frame$year <- as.integer(frame$year)
    frame$NC <- as.integer(frame$NC)
    frame
  }
  list(
    crn = if (method == "signal-free") ssf else std,
    std = std,
    ssf = ssf,
    std_stb = .crn(run$stbcrn[, 1], "stdstb", depth, years),
    ssf_stb = .crn(run$stbcrn[, 2], "ssfstb", depth, years),
    sig = data.frame(std = run$stdcrn[, 2], ssf = run$ssfcrn[, 2],
                     row.names = as.character(years)),
    rwi = series_frame(run$indices),
    curves = series_frame(run$curves),
    iterations = run$iterations,
    constant = run$constant,
    converged = run$converged,
    curve = run$fitopt,
    rbar = list(std = rbar_frame(run$rbar_std), ssf = rbar_frame(run$rbar_ssf)),
    messages = run$messages)
}
