# Sylvanex: build, run the bundled example, test.
#   make         optimized build; the program is build/sylvanex
#   make run     build the program and the example generator only (not the tests), prepare
#                scratch/ with the bundled example and start the program there
#   make test    build and run every test (unit and end-to-end), then the R package's tests
#   make sanitize  the whole test suite built with address and undefined-behaviour sanitizers
#   make bench   build and run the benchmarks (BEFORE=<git revision or program> measures it beside)
#   make r-package  the R package's source tarball, build/sylvanex_<version>.tar.gz
#   make r-check    R CMD check --as-cran of that tarball (the checks that need a network off)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
BEFORE ?=
ASAN_BUILD ?= build-asan

.PHONY: all bootstrap configure run test sanitize bench clean r-package r-check

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

bootstrap:
	@./scripts/bootstrap.sh

# The build shows the compiler's progress lines ("[ 40%] Building CXX object ...") and
# every warning or error; make's own directory lines are left out.
run: bootstrap configure
	@echo "Building the program and the example generator: the first build takes about"
	@echo "4 minutes on 2 cores; later runs build only what changed."
	@{ cmake --build $(BUILD) -j $(JOBS) --target sylvanex sylvanex-synth 2>&1; \
	   echo $$? > $(BUILD)/.run-build-status; } | grep -v -e '^g\{0,1\}make\[[0-9]*\]: ' ; \
	 status=$$(cat $(BUILD)/.run-build-status); rm -f $(BUILD)/.run-build-status; \
	 if [ "$$status" != 0 ]; then echo "The build failed (see above)."; exit 1; fi
	@./scripts/prepare-example.sh $(BUILD) scratch
	@cd scratch && ../$(BUILD)/sylvanex

test: bootstrap
	@$(MAKE) --no-print-directory all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	./scripts/r-test.sh $(BUILD) $(JOBS)

sanitize: bootstrap
	@test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYLVANEX_SANITIZE=ON -DSYLVANEX_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) --timeout 1200

bench: bootstrap
	@$(MAKE) --no-print-directory all
	./scripts/bench.sh $(BUILD) $(BEFORE)

r-package: bootstrap
	./scripts/r-package.sh $(BUILD)

# Without a network: the checks that need one are switched off; without
# LaTeX (pdflatex) the PDF manual is not made.
r-check: r-package
	cd $(BUILD) && _R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_CRAN_INCOMING_=false \
	  _R_CHECK_SYSTEM_CLOCK_=false _R_CHECK_FORCE_SUGGESTS_=false MAKEFLAGS=-j$(JOBS) \
	  R CMD check --as-cran $$(command -v pdflatex >/dev/null || echo --no-manual) sylvanex_$$(sed -n 's/^Version: *//p' $(CURDIR)/r/DESCRIPTION).tar.gz

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) scratch
