# make test: build and run every test.  make demo: build, make a demo registry, run the demo.
# COMPILER=clang builds with clang instead of GCC.
BUILD    ?= build
SANITIZE ?= OFF
JOBS     ?= $(shell nproc)
CONFIG   ?= RelWithDebInfo
COMPILER ?= gcc
FUZZ     ?= OFF
# DEBUG_INFO=lines: line tables only (backtraces and sanitizer reports keep file:line), as CI builds.
DEBUG_INFO ?= full
# make fuzz: the fuzz targets, each for FUZZ_SECONDS, built in the clang sanitizer build.
FUZZ_BUILD   ?= build-asan
FUZZ_SECONDS ?= 60
ifeq ($(COMPILER),clang)
  TOOLCHAIN := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
endif

# Sub-makes (cmake's) would announce every directory they enter.
MAKEFLAGS += --no-print-directory

.PHONY: all deps configure build test demo bench fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(CONFIG) -DNW_SANITIZE=$(SANITIZE) -DNW_FUZZ=$(FUZZ) -DNW_WERROR=ON -DNW_DEBUG_INFO=$(DEBUG_INFO) $(TOOLCHAIN) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

# The demo builds the library and its two tools only, showing the build's progress and
# keeping its output in a log (shown when the build fails), so the demo is what a newcomer reads.
demo: configure
	@BUILD=$(BUILD) JOBS=$(JOBS) scripts/demo

fuzz:
	@$(MAKE) --no-print-directory build BUILD=$(FUZZ_BUILD) SANITIZE=ON CONFIG=Debug COMPILER=clang FUZZ=ON
	@scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# make bench: every benchmark (built for it only: no test runs them), then one table of
# component / direct ratios.
bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target nw_benchmarks
	@scripts/bench $(BUILD)

clean:
	@rm -rf $(BUILD)
