# Convenience wrapper around CMake. `make run` starts a local session in data/,
# `make test` builds everything and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build run test bench fuzz clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	cd data && ../$(BUILD)/src/app/galeview LOCAL

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@scripts/run-fuzz.sh

# The benchmark table (a few minutes; BENCH_ARGS=--quick for a short run).
bench: build
	$(BUILD)/bench/galeview_bench $(BENCH_ARGS)

fuzz: deps
	@FUZZ_SECONDS=$${FUZZ_SECONDS:-60} scripts/run-fuzz.sh

clean:
	rm -rf $(BUILD)
