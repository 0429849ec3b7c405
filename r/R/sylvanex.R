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

# A chronology of class crn: its column and the sample depth. dplR names the
# standard chronology "std", the signal-free one "sfc" and a variance
# stabilized one "vsc"; its plot() knows these names only.
.crn <- function(values, name, depth, years) {
  columns <- list(values, depth)
  names(columns) <- c(name, "samp.depth")
  .series_frame(columns, years, "crn")
}

# Gaps are missing values inside a series: NA between its first and last
# value (as dplR marks them) or negative values (as the files mark them).
# `gaps` (the series by number, how many, their years) as the engine's check
# before the method finds them.
.gap_lines <- function(gaps, ids) {
  sprintf("series %s has %d missing (NA or negative) values in %s", ids[gaps$series],
          gaps$count, gaps$years)
}

.gaps_error <- function(gaps, ids, what) {
  stop(what, " has gaps, which cannot be standardized (fill them first):\n",
       paste(.gap_lines(gaps, ids), collapse = "\n"), call. = FALSE)
}

# --- checks of arguments ---------------------------------------------------------

# A whole number in [lower, upper], as an integer: nothing that is not one
# crosses into C++ (no NA, no Inf, nothing beyond the integer range).
.whole <- function(value, what, lower = -.Machine$integer.max, upper = .Machine$integer.max) {
  ok <- is.numeric(value) && length(value) == 1L && is.finite(value) && value == round(value)
  if (!ok || value < lower || value > upper) {
    range <- if (lower == -.Machine$integer.max && upper == .Machine$integer.max) {
      ""
    } else if (upper == .Machine$integer.max) {
      sprintf(" of %d or more", as.integer(lower))
    } else {
      sprintf(" from %d to %d", as.integer(lower), as.integer(upper))
    }
    stop(what, ": a whole number", range, call. = FALSE)
  }
  as.integer(value)
}

.flag <- function(value, what) {
  if (!is.logical(value) || length(value) != 1L || is.na(value))
    stop(what, ": TRUE or FALSE", call. = FALSE)
  value
}

# One of `choices` (the first when the argument is left at its default).
.choice <- function(value, choices, what) {
  if (identical(value, choices)) return(choices[1])
  if (is.character(value) && length(value) == 1L && value %in% choices) return(value)
  stop(what, ": one of ", paste(sprintf("\"%s\"", choices), collapse = ", "), call. = FALSE)
}

# An argument left at 0, whatever its type.
.is_zero <- function(value) is.numeric(value) && length(value) == 1L && isTRUE(value == 0)

# An argument that does nothing under the other settings is refused, naming
# both.
.unused <- function(given, what, because) {
  if (given) stop(what, ": ", because, call. = FALSE)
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
  code <- if (is.numeric(format) && length(format) == 1L && is.finite(format) &&
              format %in% 1:7) {
    as.integer(format)
  } else if (is.character(format) && length(format) == 1L && !is.na(format) &&
             tolower(format) %in% names(.formats)) {
    .formats[[tolower(format)]]
  } else {
    stop("format: one of ", paste(sprintf("\"%s\"", names(.formats)), collapse = ", "),
         ", or the menu's number 1 to 7", call. = FALSE)
  }
  header_lines <- .whole(header_lines, "header_lines", 0)
  .unused(!(code %in% 3:4) && header_lines != 0, "header_lines",
          "header lines are skipped for the formats \"single\" and \"multiple\" only")
  verbose <- .flag(verbose, "verbose")
  ncolumns <- 0L
  if (code == 4L) {
    if (is.null(columns)) stop("columns: the number of columns of the file, the year column ",
                               "included (2 or more)", call. = FALSE)
    ncolumns <- .whole(columns, "columns", 2, 3002)
    if (!is.character(sentinel) || length(sentinel) != 1L || is.na(sentinel) ||
        !nzchar(trimws(sentinel)))
      stop("sentinel: the text of a cell without a value (\"*\" for cells of asterisks)",
           call. = FALSE)
  } else {
    .unused(!is.null(columns), "columns", "used with format = \"multiple\" only")
  }
  read <- .sx_read_file(path.expand(file), file, code, header_lines, ncolumns,
                        if (code == 4L) trimws(sentinel) else "")
  for (w in read$warnings) warning(sub("^WARNING: *", "", w), call. = FALSE)
  if (verbose && length(read$messages) > 0L) message(paste(read$messages, collapse = "\n"))
  if (!is.null(read$error)) stop(read$error, call. = FALSE)
  ids <- make.unique(read$ids)
  values <- read$values
  if (!is.null(read$gaps)) {
    # Missing rings are NA, as dplR's readers give them; sx_standardize
    # refuses them until they are filled.
    warning(file, " has missing rings, read as NA:\n",
            paste(.gap_lines(read$gaps, ids), collapse = "\n"), call. = FALSE)
    values <- lapply(values, function(x) replace(x, is.na(x) | x < 0, NA_real_))
  }
  laid <- .lay_out(ids, read$first, values)
  frame <- .series_frame(laid$columns, laid$years, if (code == 2L) "crn" else "rwl")
  # What the data set's files and log carry of the read: the file's name,
  # its title lines and the reader's warnings.
  attr(frame, "sylvanex") <- list(file = basename(file),
                                  title = if (isTRUE(read$has_title)) read$title else NULL,
                                  log = read$log, ids = ids)
  frame
}

# --- standardizing -------------------------------------------------------------

# The curve names, code by code, of the engine's table of fit options (the
# series options, or those of the regional curve).
.curve_names <- function(rcs) .sx_curve_names(rcs)

# dplR's names of the same models: detrend(method = ...) and, for the
# regional curve, rcs(method = "ads").
.dplr_curves <- list(
  series = c(modnegexp = 2L, spline = -67L, agedepspline = 8L, mean = 6L, friedman = -5L),
  regional = c(modnegexp = 2L, spline = -67L, agedepspline = -2L, ads = -2L, mean = 6L,
               friedman = -5L, modhugershoff = 7L))

.curve_code <- function(curve, rcs) {
  table <- .curve_names(rcs)
  if (is.numeric(curve)) return(.whole(curve, "curve"))
  if (is.character(curve) && length(curve) == 1L && !is.na(curve)) {
    key <- gsub("[ _]", "-", tolower(curve))
    if (key %in% names(table)) return(table[[key]])
    dplr <- .dplr_curves[[if (rcs) "regional" else "series"]]
    key <- gsub("[^a-z]", "", tolower(curve))
    if (key %in% names(dplr)) return(dplr[[key]])
  }
  stop("curve: ", paste(sprintf("\"%s\"", names(table)), collapse = ", "),
       " (or dplR's \"ModNegExp\", \"Spline\", \"AgeDepSpline\", \"Mean\", \"Friedman\"",
       if (rcs) ", \"ModHugershoff\"", "), or an option number", call. = FALSE)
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

.engine_error <- function(text, what) {
  for (name in names(.argument_names)) text <- sub(name, .argument_names[[name]], text)
  stop(what, ": ", text, call. = FALSE)
}

# The series of an rwl data frame, cut to their spans (NA inside a series
# stays: the engine refuses it as a gap, naming it). Years at either end that
# no series covers are left out.
.rwl_series <- function(rwl, what) {
  if (!is.data.frame(rwl)) stop(what, ": a data frame of series (class rwl)", call. = FALSE)
  if (ncol(rwl) == 0L || nrow(rwl) == 0L)
    stop("the data frame ", what, " is empty: it holds no series", call. = FALSE)
  years <- suppressWarnings(as.numeric(rownames(rwl)))
  if (anyNA(years) || any(!is.finite(years)) || any(years != round(years)) ||
      any(diff(years) != 1) || any(abs(years) > 1e6))
    stop("the data frame ", what, ": its row names must be consecutive years", call. = FALSE)
  names <- colnames(rwl)
  if (is.null(names) || anyNA(names) || any(!nzchar(names)) || anyDuplicated(names))
    stop("the data frame ", what, ": every series (column) needs a name of its own",
         call. = FALSE)
  columns <- list()
  for (name in names) {
    x <- rwl[[name]]
    if (!is.numeric(x))
      stop("the data frame ", what, ": series ", name, " is not numeric", call. = FALSE)
    if (all(is.na(x)))
      stop("the data frame ", what, ": series ", name, " has no values", call. = FALSE)
    if (any(is.infinite(x)))
      stop("the data frame ", what, ": series ", name, " has infinite values", call. = FALSE)
    columns[[name]] <- as.numeric(x)
  }
  first <- vapply(columns, function(x) as.integer(years[min(which(!is.na(x)))]), 0L)
  values <- lapply(columns, function(x) {
    inside <- which(!is.na(x))
    x[seq.int(min(inside), max(inside))]
  })
  list(ids = names, first = unname(first), values = unname(values))
}

# The pith offsets: dplR's data frame (the age of the first measured ring, 1
# at the pith) as the program's (the rings missing to the pith), in the
# order of the series; or a pith offset file read as the program reads it,
# with the lines the log keeps of the read.
.pith_offsets <- function(po, ids, format, header_lines) {
  if (is.character(po) && length(po) == 1L && !is.na(po)) {
    if (!file.exists(po) || dir.exists(po))
      stop("po: the pith offset file ", po, " does not exist or is a folder", call. = FALSE)
    if (!is.character(format) || length(format) != 1L || is.na(format))
      stop("po_format: the format of the file's lines, such as \"(i4)\" or \"(8x,i4)\"",
           call. = FALSE)
    read <- .sx_read_pith(po, format, .whole(header_lines, "po_header_lines", 0, 1e6),
                          length(ids))
    if (!is.null(read$error)) stop("po: ", read$error, call. = FALSE)
    for (w in read$warnings) warning("po: ", sub("^WARNING: *", "", w), call. = FALSE)
    return(list(offsets = read$offsets, report = read$report))
  }
  .unused(!identical(format, "(i4)"), "po_format", "used with a pith offset file as po only")
  .unused(!.is_zero(header_lines), "po_header_lines",
          "used with a pith offset file as po only")
  if (!is.data.frame(po) || !all(c("series", "pith.offset") %in% names(po)))
    stop("po: a data frame with the columns series and pith.offset, or a pith offset file",
         call. = FALSE)
  series <- as.character(po$series)
  offset <- po$pith.offset
  if (!is.numeric(offset) || any(!is.finite(offset)) || any(offset != round(offset)) ||
      any(offset < 1) || any(offset > 1e6))
    stop("po: pith.offset must hold whole numbers of 1 or more (1: the first ring is the pith)",
         call. = FALSE)
  missing <- setdiff(ids, series)
  if (length(missing) > 0L)
    stop("po: no pith offset for the series ", paste(missing, collapse = ", "), call. = FALSE)
  unknown <- setdiff(series, ids)
  if (length(unknown) > 0L)
    stop("po: the series ", paste(unknown, collapse = ", "), " are not in the data frame",
         call. = FALSE)
  if (anyDuplicated(series)) stop("po: a series is named twice", call. = FALSE)
  list(offsets = as.integer(offset[match(ids, series)] - 1), report = NULL)
}

# Standardizes ring-width series with the program's engine.
sx_standardize <- function(rwl, method = c("signal-free", "standard"), curve = NULL,
                           rcs = FALSE, po = NULL, ratios = FALSE, power_transform = NULL,
                           radial = FALSE, stiffness = NULL, no_increase = NULL, alpha = NULL,
                           window = NULL, mean = c("biweight", "arithmetic"), rbar_window = 51,
                           stabilize = NULL, tolerance = 1e-4, truncate = NULL,
                           final_detrending = NULL, threads = NULL, name = NULL,
                           out_dir = NULL, po_format = "(i4)", po_header_lines = 0,
                           verbose = FALSE) {
  what <- paste(deparse(substitute(rwl), width.cutoff = 60L)[1], collapse = "")
  method <- .choice(method, c("signal-free", "standard"), "method")
  mean <- .choice(mean, c("biweight", "arithmetic"), "mean")
  rcs <- .flag(rcs, "rcs")
  ratios <- .flag(ratios, "ratios")
  radial <- .flag(radial, "radial")
  verbose <- .flag(verbose, "verbose")

  # The curve and the parameters of its model; a parameter of another model
  # is refused.
  fitopt <- if (is.null(curve)) (if (rcs) -2L else 8L) else .curve_code(curve, rcs)
  if (!rcs && fitopt == -2L)
    stop("curve: -2 is regional curve standardization: give rcs = TRUE", call. = FALSE)
  model <- sprintf("curve %s%s", fitopt, if (rcs) " of the regional curve" else "")
  spline <- fitopt == (if (rcs) -2L else 8L)
  # dplR's detrend(method = "Spline", nyrs = ...) is a spline of that many
  # years: here curve = nyrs, which the message says.
  other_spline <- fitopt >= 10L || fitopt <= -10L
  .unused(!is.null(stiffness) && !spline, "stiffness",
          paste0("the age-dependent spline's stiffness, not used by ", model,
                 if (other_spline && is.numeric(stiffness) && length(stiffness) == 1L &&
                     !is.na(stiffness))
                   sprintf("; for a spline of %s years give curve = %s", format(stiffness),
                           format(stiffness))))
  stiffness <- if (is.null(stiffness)) (if (rcs) 10L else 50L) else
    .whole(stiffness, "stiffness", 1, 9001)
  .unused(!is.null(no_increase) && (rcs || fitopt != 8L), "no_increase",
          paste("used by the age-dependent spline of each series (curve 8) only, not by", model))
  no_increase <- if (is.null(no_increase)) FALSE else .flag(no_increase, "no_increase")
  .unused(!is.null(alpha) && fitopt != -5L, "alpha",
          paste("the Friedman super smoother's alpha (curve \"friedman\"), not used by", model))
  alpha <- if (is.null(alpha)) 7L else .whole(alpha, "alpha", 0, 9)
  windowed <- rcs && fitopt %in% c(-4L, -3L)
  .unused(!is.null(window) && !windowed, "window",
          paste("used by the regional \"lowess\" and \"median\" curves only, not by", model))
  window_value <- 0L
  if (windowed) {
    if (is.null(window))
      stop("window: curve ", fitopt, " needs its window (lowess: percent of the curve length, ",
           "1 to 100; running medians: an odd number of years, 3 or more)", call. = FALSE)
    window_value <- .whole(window, "window", 1, 9001)
  }
  .unused(!is.null(power_transform) && ratios, "power_transform",
          "the power transformation is made for residuals only, not with ratios = TRUE")
  power_transform <- if (is.null(power_transform)) !ratios else
    .flag(power_transform, "power_transform")
  .unused(!is.null(po) && !rcs, "po",
          "pith offsets are used by regional curve standardization only (rcs = TRUE)")
  .unused(!is.null(truncate) && !rcs, "truncate",
          "the truncation of the regional curve needs rcs = TRUE")
  .unused(!is.null(final_detrending) && !(rcs && fitopt %in% c(-2L, 6L)), "final_detrending",
          paste("the final detrending is made for the regional curves -2 and 6 only, not",
                if (rcs) paste("for", model) else "without rcs = TRUE"))
  rbar_window <- .whole(rbar_window, "rbar_window", 0, 9001)
  .unused(!is.null(stabilize) && rbar_window == 0L, "stabilize",
          "the stabilization is made in the running RBAR stage, which rbar_window = 0 leaves out")
  stabilize <- if (is.null(stabilize)) 1L else if (identical(stabilize, "none")) 0L else
    if (identical(stabilize, "age-dependent-spline")) 1L else .whole(stabilize, "stabilize")
  if (!is.numeric(tolerance) || length(tolerance) != 1L || !is.finite(tolerance) ||
      tolerance <= 0 || tolerance >= 1)
    stop("tolerance: a number above 0 and below 1", call. = FALSE)
  threads <- if (is.null(threads)) 0L else .whole(threads, "threads", 1, 1e6)

  series <- .rwl_series(rwl, what)
  read <- attr(rwl, "sylvanex")
  # The data set's name is its file's: the files and the log are named after it.
  if (is.null(name)) name <- if (!is.null(read$file)) read$file else NULL
  if (!is.null(name) && (!is.character(name) || length(name) != 1L || is.na(name) ||
                         !nzchar(trimws(name)) || grepl("[/\\\\]", name)))
    stop("name: the data set's file name, without a folder (\"site.rwl\")", call. = FALSE)
  if (!is.null(out_dir)) {
    if (!is.character(out_dir) || length(out_dir) != 1L || is.na(out_dir) || !dir.exists(out_dir))
      stop("out_dir: an existing folder", call. = FALSE)
    if (is.null(name))
      stop("name: the data frame ", what, " was not read by sx_read: give it the file name ",
           "its files are named after (name = \"site.rwl\")", call. = FALSE)
    out_dir <- normalizePath(out_dir)
  }
  # The title and the reader's warnings belong to the file as read, not to a
  # subset of its series.
  same_read <- !is.null(read) && identical(colnames(rwl), read$ids)
  title <- if (same_read && !is.null(read$title)) read$title else character()
  log <- if (same_read && !is.null(read$log)) read$log else character()
  if (is.null(name)) name <- gsub("[^A-Za-z0-9_.-]", "", what)
  if (!nzchar(name)) name <- "data"

  pith <- NULL
  if (!is.null(po)) pith <- .pith_offsets(po, series$ids, po_format, po_header_lines)
  else {
    .unused(!identical(po_format, "(i4)"), "po_format", "used with a pith offset file as po only")
    .unused(!.is_zero(po_header_lines), "po_header_lines",
            "used with a pith offset file as po only")
  }

  settings <- list(
    residuals = !ratios, power_transform = !ratios && power_transform, radial = radial,
    fitopt = fitopt, rcs = rcs, alpha = alpha, window = window_value, stiffness = stiffness,
    no_increase = no_increase, pith = pith$offsets, pith_report = pith$report,
    mean = if (mean == "arithmetic") 1L else 2L, rbar_window = rbar_window,
    stabilize = stabilize, tolerance = tolerance,
    truncate = if (is.null(truncate)) 0L else .whole(truncate, "truncate", 1, 9001),
    final_detrending = if (is.null(final_detrending)) 0L else
      .whole(final_detrending, "final_detrending"))

  # The engine identifies series by eight characters (as the files do); the
  # results come back in the order of the series and take their R names.
  run <- .sx_standardize(substr(series$ids, 1L, 8L), series$first, series$values, name, title,
                         log, settings, threads, if (is.null(out_dir)) "" else out_dir)
  if (verbose && length(run$messages) > 0L) message(paste(run$messages, collapse = "\n"))
  if (!is.null(run$gaps)) .gaps_error(run$gaps, series$ids, paste("the data frame", what))
  if (!is.null(run$error)) .engine_error(run$error, paste("the data frame", what))
  if (!is.null(run$unusable)) stop("the data frame ", what, ": ", run$unusable, call. = FALSE)
  # The widths' unit: the method's floors (the smallest curve, the constant
  # of a retry, the power transformation's) are in millimetres.
  middle <- run$median_width
  if (is.finite(middle) && (middle < 0.05 || middle > 20))
    warning(sprintf(paste0("the data frame %s: the median ring width is %g; the method's floors ",
                           "assume millimetres (dplR's readers give millimetres): convert the ",
                           "widths to millimetres"), what, signif(middle, 6)), call. = FALSE)
  .run_result(run, series$ids, name, method, settings, what)
}

# The values of a run as the data frames and lists of the result.
.run_result <- function(run, ids, name, method, settings, what) {
  years <- run$ify + seq_along(run$depth) - 1L
  rows <- as.character(years)
  depth <- run$depth
  std <- .crn(run$stdcrn[, 1], "std", depth, years)
  sfc <- .crn(run$ssfcrn[, 1], "sfc", depth, years)
  series_frame <- function(m) {
    columns <- lapply(seq_len(ncol(m)), function(i) m[, i])
    names(columns) <- ids
    .series_frame(columns, years, "rwi")
  }
  rbar_frame <- function(m) {
    if (is.null(m)) return(NULL)
    frame <- as.data.frame(m)
    frame$year <- as.integer(frame$year)
    frame$NC <- as.integer(frame$NC)
    rownames(frame) <- rows
    frame
  }
  standard <- method == "standard"
  history <- as.data.frame(run$history)
  names(history) <- c("uwmn", "uwmd", "wtmn", "wtmd", "statistic")
  history <- cbind(iteration = seq_len(nrow(history)), history)
  regional <- NULL
  if (!is.null(run$regional)) {
    m <- run$regional
    last <- ncol(m) - 1L
    regional <- data.frame(age = seq_len(nrow(m)), mean = m[, last], fit = m[, last + 1L],
                           initial_mean = m[, 1], initial_fit = m[, 2])
  }
  models <- data.frame(series = ids, model = run$series_words, option = run$series_models,
                       fallback = run$series_models != run$fitopt, stringsAsFactors = FALSE)
  info <- list(
    model = run$model_words, option = run$model, chosen = run$chosen_words,
    series = models, regional = regional, iterations = history,
    converged = run$converged, tolerance = settings$tolerance, constant = run$constant,
    retries = run$retries, stabilization = run$stabilization, threads = run$threads,
    notes = run$messages)
  result <- list(
    crn = if (standard) std else sfc,
    std = std, sfc = sfc,
    std_stb = .crn(run$stbcrn[, 1], "vsc", depth, years),
    sfc_stb = .crn(run$stbcrn[, 2], "vsc", depth, years),
    sig = data.frame(std = run$stdcrn[, 2], sfc = run$ssfcrn[, 2], row.names = rows),
    rwi = series_frame(if (standard) run$std_indices else run$ssf_indices),
    curves = series_frame(if (standard) run$std_curves else run$ssf_curves),
    rbar = list(std = rbar_frame(run$rbar_std), sfc = rbar_frame(run$rbar_ssf)),
    info = info,
    name = name, method = method, settings = settings,
    smooth = if (is.null(run$smooth)) NULL else stats::setNames(run$smooth, rows))
  class(result) <- "sylvanex_run"

  # What a run should say: an iteration that did not converge, a constant added.
  if (!run$converged && method == "signal-free") {
    warning(sprintf(paste0("the data frame %s: the signal-free iterations did not converge: ",
                           "%d iterations, the last convergence statistic %.6g is above the ",
                           "tolerance %g (see $info$iterations)"),
                    what, run$iterations, history$statistic[nrow(history)], settings$tolerance),
            call. = FALSE)
  }
  if (run$constant != 0)
    message(sprintf(paste0("the data frame %s: a constant of %g was added to the measurements ",
                           "(%d retries: the convergence statistic rose without it)"),
                    what, run$constant, run$retries))
  result
}

# --- what a run shows ----------------------------------------------------------

.years_of <- function(x) as.integer(rownames(x$crn))

print.sylvanex_run <- function(x, ...) {
  info <- x$info
  years <- .years_of(x)
  cat("Sylvanex run of ", x$name, ": ", ncol(x$rwi), " series, ", min(years), "-", max(years),
      "\n", sep = "")
  cat("  chronology (crn): ", if (x$method == "standard") "standard (std)" else
      "signal-free (sfc)", "\n", sep = "")
  cat("  curve: ", if (x$settings$rcs) "regional, " else "each series, ", info$model,
      if (!identical(info$model, info$chosen)) paste0(" (chosen: ", info$chosen, ")"), "\n",
      sep = "")
  fallback <- sum(info$series$fallback)
  if (!x$settings$rcs && fallback > 0L)
    cat("  ", fallback, " series got another model (see $info$series)\n", sep = "")
  cat("  signal-free iterations: ", nrow(info$iterations), ", ",
      if (info$converged) "converged" else "not converged", "\n", sep = "")
  if (info$constant != 0)
    cat("  constant added: ", format(info$constant), " (", info$retries, " retries)\n", sep = "")
  invisible(x)
}

summary.sylvanex_run <- function(object, ...) {
  rbar <- object$rbar$sfc
  eps_from <- NA_integer_
  if (!is.null(rbar)) eps_from <- .eps_from(rbar$EPS1, rbar$year)
  chronologies <- data.frame(
    mean = vapply(list(object$std$std, object$sfc$sfc, object$std_stb$vsc, object$sfc_stb$vsc),
                  base::mean, 0, na.rm = TRUE),
    sd = vapply(list(object$std$std, object$sfc$sfc, object$std_stb$vsc, object$sfc_stb$vsc),
                stats::sd, 0, na.rm = TRUE),
    row.names = c("std", "sfc", "std_stb", "sfc_stb"))
  out <- list(name = object$name, series = ncol(object$rwi), years = range(.years_of(object)),
              method = object$method, model = object$info$model,
              models = table(object$info$series$model), iterations = nrow(object$info$iterations),
              converged = object$info$converged, constant = object$info$constant,
              chronologies = chronologies,
              rbar = if (is.null(rbar)) NA_real_ else base::mean(rbar$RBAR1, na.rm = TRUE),
              eps_from = eps_from)
  class(out) <- "summary.sylvanex_run"
  out
}

print.summary.sylvanex_run <- function(x, ...) {
  cat("Sylvanex run of ", x$name, ": ", x$series, " series, ", x$years[1], "-", x$years[2],
      ", method ", x$method, "\n", sep = "")
  cat("Model in use: ", x$model, "\nModels of the series' curves:\n", sep = "")
  print(x$models)
  cat("Signal-free iterations: ", x$iterations, if (x$converged) " (converged)" else
      " (not converged)", "; constant added: ", format(x$constant), "\n", sep = "")
  cat("Chronologies:\n")
  print(round(x$chronologies, 4))
  cat("Mean running RBAR (signal-free): ", format(round(x$rbar, 3)), "\n", sep = "")
  cat("EPS at or above 0.85 from: ", if (is.na(x$eps_from)) "never" else x$eps_from, "\n",
      sep = "")
  invisible(x)
}

# The first year from which the EPS stays at or above 0.85 to the end.
.eps_from <- function(eps, years) {
  ok <- !is.na(eps) & eps >= 0.85
  if (length(ok) == 0L || !ok[length(ok)]) return(NA_integer_)
  below <- which(!ok)
  as.integer(years[if (length(below) == 0L) 1L else max(below) + 1L])
}

.stabilization_words <- function(code) {
  if (code == 0L) return("no spline stabilization")
  if (code == 1L) return("age-dependent spline stabilization")
  if (code <= -10L) return(sprintf("spline stabilization of %d%%", -code))
  sprintf("%d yrs spline stabilization", code)
}

# The summary figure of a run with R's graphics: the signal-free chronology
# with its 30-year smoothing spline, its sample depth and the running EPS
# with the 0.85 line, on one year axis, titled with the data set and the
# options of the run.
plot.sylvanex_run <- function(x, ...) {
  s <- x$settings
  years <- .years_of(x)
  info <- x$info
  indices <- if (!s$residuals) "Ratios" else if (s$power_transform)
    "Power-transformed residuals" else "Residuals"
  fit <- paste0(if (s$rcs) "regional curve: " else "curve of each series: ", info$chosen)
  rest <- paste0(if (s$mean == 1L) "Arithmetic mean" else "Tukey biweight mean",
                 if (s$rbar_window != 0L)
                   sprintf(", running RBAR over %d yrs, %s", s$rbar_window,
                           .stabilization_words(info$stabilization)) else ", no running RBAR")
  old <- graphics::par(mfrow = c(3, 1), mar = c(2, 4.5, 1, 1), oma = c(2.5, 0, 5, 0))
  on.exit(graphics::par(old))
  chronology <- x$sfc$sfc
  graphics::plot(years, chronology, type = "l", col = "blue", xlab = "", ylab = "Index", ...)
  graphics::abline(h = 1, col = "grey60", lty = 3)
  if (!is.null(x$smooth)) graphics::lines(years, x$smooth, col = "red", lwd = 2)
  graphics::legend("topleft", bty = "n", col = c("blue", "red"), lty = 1, lwd = c(1, 2),
                   legend = c(if (identical(s$fitopt, 0L))
                     "Mean-adjusted raw data chronology (AdjCrn)" else
                       "Signal-free chronology (SsfCrn)", "30-year smoothing spline"))
  graphics::plot(years, x$sfc$samp.depth, type = "s", col = "blue", xlab = "",
                 ylab = "Sample depth")
  rbar <- x$rbar$sfc
  if (is.null(rbar)) {
    graphics::plot.new()
    graphics::text(0.5, 0.5, "No running EPS: the running RBAR window is 0")
  } else {
    graphics::plot(years, rbar$EPS1, type = "l", col = "blue", ylim = c(0, 1), xlab = "",
                   ylab = "Running EPS")
    graphics::abline(h = 0.85, col = "red", lty = 2)
    from <- .eps_from(rbar$EPS1, years)
    graphics::legend("bottomright", bty = "n", legend = if (is.na(from))
      "EPS below 0.85 at the end" else sprintf("EPS >= 0.85 from %d", from))
  }
  graphics::mtext("Year", side = 1, outer = TRUE, line = 1)
  graphics::mtext(sprintf("%s: %d series, %d-%d", x$name, ncol(x$rwi), min(years), max(years)),
                  side = 3, outer = TRUE, line = 3, font = 2)
  graphics::mtext(paste0(indices, "; ", fit), side = 3, outer = TRUE, line = 1.8, cex = 0.8)
  graphics::mtext(rest, side = 3, outer = TRUE, line = 0.8, cex = 0.8)
  invisible(x)
}
