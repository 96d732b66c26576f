# Convenience wrapper around CMake. `make run` starts a local session in data/,
# `make test` builds everything and runs every test (the native ones once
# more at a few fixed dates, scripts/run-dated-tests.sh).
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Cross builds: each has a toolchain file cmake/toolchains/TARGET.cmake and
# its build directory build-TARGET; ctest runs its programs in the
# toolchain's emulator (wine for Windows, qemu-user for Linux on ARM).
CROSS_TARGETS ?= windows-x64 windows-x86 linux-arm64 linux-armhf

# Release archives (make dist): one per target, each from its build directory
# (the native build for linux-x86_64, build-TARGET for a cross target).
DIST_TARGETS ?= linux-x86_64 linux-arm64 linux-armhf windows-x64 windows-x86

.PHONY: all deps build cross run test bench fuzz dist clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

cross: deps
	@set -e; for t in $(CROSS_TARGETS); do \
	  cmake -S . -B build-$$t -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$$t.cmake $(CMAKE_FLAGS) >/dev/null; \
	  cmake --build build-$$t -j $(JOBS); \
	done

run: build
	cd data && ../$(BUILD)/src/app/galeview LOCAL

test: build cross
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" scripts/run-dated-tests.sh
	@set -e; for t in $(CROSS_TARGETS); do \
	  echo "== $$t"; ctest --test-dir build-$$t --output-on-failure -j $(JOBS); \
	done
	@scripts/run-fuzz.sh

# The benchmark table (a few minutes; BENCH_ARGS=--quick for a short run).
bench: build
	$(BUILD)/bench/galeview_bench $(BENCH_ARGS)

dist: build cross
	@GALEVIEW_E2E=$(abspath $(BUILD))/tests/test_e2e scripts/make-dist.sh $(foreach t,$(DIST_TARGETS),$(t)=$(if $(filter linux-x86_64,$(t)),$(BUILD),build-$(t)))

fuzz: deps
	@FUZZ_SECONDS=$${FUZZ_SECONDS:-60} FUZZ_SEED=$${FUZZ_SEED:-0} scripts/run-fuzz.sh

clean:
	rm -rf $(BUILD) build-dynamic $(addprefix build-,$(CROSS_TARGETS)) dist
