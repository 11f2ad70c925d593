# make test: build and run every test.  make demo: build, make a demo registry, run the demo.
BUILD    ?= build
SANITIZE ?= OFF
JOBS     ?= $(shell nproc)
CONFIG   ?= RelWithDebInfo

.PHONY: all deps configure build test demo bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(CONFIG) -DNW_SANITIZE=$(SANITIZE) -DNW_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

demo: build
	@BUILD=$(BUILD) scripts/demo

bench: build
	@for b in $(BUILD)/bin/bench_*; do [ -x "$$b" ] && "$$b"; done; true

clean:
	@rm -rf $(BUILD)
