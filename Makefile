# Thin wrapper over CMake. `make run` and `make test` do the whole set-up on a
# fresh Debian 12 machine: missing packages are installed first.

SHELL := /bin/bash

BUILD_DIR  ?= build
BUILD_TYPE ?= Release
CMAKE_ARGS ?=
# Configuring writes a vendors directory holding only our .icd file.
ICD_DIR    := $(abspath $(BUILD_DIR))/icd

.PHONY: all deps configure build run test clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@start=$$(date +%s); \
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) && \
	echo "configure time: $$(( $$(date +%s) - start )) s"

# The build's output is kept in $(BUILD_DIR)/build.log, which `make test`
# checks for compiler warnings; the targets that cost the build most follow
# its time.
build: configure
	@start=$$(date +%s); \
	set -o pipefail; cmake --build $(BUILD_DIR) 2>&1 | tee $(BUILD_DIR)/build.log && \
	echo "build time: $$(( $$(date +%s) - start )) s" && \
	scripts/build-costs.py $(BUILD_DIR) 15

# The ICD loader is pointed at the freshly built library alone: clinfo lists
# the platform, then the vector-add sample runs through the loader and says
# PASSED, or names the call that failed (and make fails).
run: build
	OCL_ICD_VENDORS=$(ICD_DIR) clinfo
	OCL_ICD_VENDORS=$(ICD_DIR) $(BUILD_DIR)/samples/vector_add

# The tests, then the check that the build printed no warning.
test: build
	@start=$$(date +%s); \
	(cd $(BUILD_DIR) && ctest --output-on-failure -j $$(nproc)); rc=$$?; \
	echo "test time: $$(( $$(date +%s) - start )) s"; \
	scripts/check-build-warnings.sh $(BUILD_DIR)/build.log || rc=1; exit $$rc

clean:
	rm -rf $(BUILD_DIR)
