# The two commands of the README, plus benchmarks and fuzzing.
#   make run    install what is missing, build the game optimised, run it on assets/
#   make test   install what is missing, build with sanitizers, run every test
#   make bench  optimised build of everything, run every benchmark
#   make fuzz   clang build of the libFuzzer targets, each run for FUZZ_SECONDS

SHELL := /bin/bash
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
RELEASE_DIR := build/release
TEST_DIR := build/test
FUZZ_DIR := build/fuzz

.PHONY: all deps release test-build run test bench fuzz clean

all: release

deps:
	@scripts/install-deps.sh

# Configurations are (re)made when this file changes, so new options reach old build folders.
# Configuring looks for the packages, so it comes after their install, also under `make -jN`;
# order-only, since the install is phony and would otherwise configure again on every run.
$(RELEASE_DIR)/build.ninja: Makefile | deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DHM_BUILD_TESTS=OFF

$(TEST_DIR)/build.ninja: Makefile | deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
	  -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DHM_SANITIZE=ON -DHM_WERROR=ON -DHM_BUILD_BENCH=OFF

$(FUZZ_DIR)/build.ninja: Makefile | deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DHM_FUZZ=ON -DHM_BUILD_TESTS=OFF -DHM_BUILD_BENCH=OFF

release: deps $(RELEASE_DIR)/build.ninja
	ninja -C $(RELEASE_DIR) -j$(JOBS)

test-build: deps $(TEST_DIR)/build.ninja
	ninja -C $(TEST_DIR) -j$(JOBS)

# Only the game and its data: the benchmarks are built by `make bench`.
run: deps $(RELEASE_DIR)/build.ninja
	ninja -C $(RELEASE_DIR) -j$(JOBS) game_with_data
	@cd $(RELEASE_DIR)/bin && \
	  if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then export SDL_VIDEODRIVER=dummy; \
	    echo "No display: the game runs without a window, so nothing of it can be seen or clicked; Ctrl+C or SIGTERM ends it cleanly through the normal shutdown, its progress saved."; fi && \
	  ./hollowmere

test: test-build
	ctest --test-dir $(TEST_DIR) --output-on-failure --timeout 300 -j$(JOBS)

bench: release
	@set -e; for b in $(RELEASE_DIR)/bin/bench_*; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; (cd $(RELEASE_DIR)/bin && ./$$(basename $$b)); done

fuzz: deps $(FUZZ_DIR)/build.ninja
	ninja -C $(FUZZ_DIR) -j$(JOBS)
	@set -e; for f in $(FUZZ_DIR)/bin/fuzz_*; do \
	  [ -x "$$f" ] || continue; echo "== $$f"; \
	  mkdir -p $(FUZZ_DIR)/corpus/$$(basename $$f); \
	  inputs=; for d in seeds crashes; do \
	    if [ -d tests/fuzz/$$d/$$(basename $$f) ]; then inputs="$$inputs tests/fuzz/$$d/$$(basename $$f)"; fi; done; \
	  $$f -max_total_time=$(FUZZ_SECONDS) $(FUZZ_DIR)/corpus/$$(basename $$f) $$inputs; done

clean:
	rm -rf build
