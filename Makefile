# Tide Assistant: `make run` builds the program, its plugins and the simulated
# portal optimized and starts them; `make test` builds everything in a Debug
# tree and runs every test. Both install what is missing first.
#
# Two trees: build/ (Debug, with the tests) and build-release/ (Release, with
# the benchmarks), which `make run` and `make bench` share, so that what the
# benchmarks measure is the program `make run` starts. The tests stay in a
# Debug tree of their own: it compiles in about half the time of an optimized
# one, which a fresh clone on a small machine (`make test` on CI) pays in
# full, and it keeps Qt's and our assertions on.

BUILD_DIR   ?= build
RELEASE_DIR ?= build-release
FUZZ_DIR    ?= build-fuzz
TSAN_DIR    ?= build-tsan
BUILD_TYPE  ?= Debug
JOBS        ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench fuzz tsan clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The optimized tree: Release, no tests, the benchmarks' targets known (built
# by `make bench` only).
RELEASE_CONFIGURE = cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIDE_BUILD_TESTS=OFF \
	-DTIDE_BUILD_BENCH=ON $(CMAKE_FLAGS)

# Only what scripts/run.sh starts: the program (its plugins and resources come
# with it) and the simulated portal, optimized, not the tests.
run: deps
	$(RELEASE_CONFIGURE)
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target tide portal-sim
	@scripts/run.sh $(RELEASE_DIR) $(ARGS)

# Every header of the program compiled on its own first (tide_header_check).
# A test gets 300 s, times TIDE_TEST_TIME_SCALE, which raises every bound the
# tests wait for (tests/support/TestSupport.h): a slow machine runs
# `TIDE_TEST_TIME_SCALE=3 make test`.
TEST_TIMEOUT = $(shell awk -v scale="$(or $(TIDE_TEST_TIME_SCALE),1)" 'BEGIN { t = 300 * scale; print (t >= 300 ? int(t) : 300) }')
export TIDE_TEST_TIME_SCALE
test: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tide_header_check
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout $(TEST_TIMEOUT)

bench: deps
	$(RELEASE_CONFIGURE)
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@scripts/run-bench.sh $(RELEASE_DIR)

fuzz:
	@scripts/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIDE_BUILD_TESTS=OFF -DTIDE_BUILD_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	@JOBS=$(JOBS) scripts/run-fuzz.sh $(FUZZ_DIR)

# The tests under ThreadSanitizer. The image generator runs under it while
# the tree builds, so a report there must not stop the build; the tests start
# programs (fork), which TSan would otherwise end. Reports raised inside the
# system libraries listed in tools/tsan.supp are left out, in both.
TSAN_FLAGS = -fsanitize=thread -O1 -g1
TSAN_SUPP  = suppressions=$(CURDIR)/tools/tsan.supp
tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$(TSAN_FLAGS)" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(TSAN_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
	  -DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=thread
	TSAN_OPTIONS="exitcode=0 $(TSAN_SUPP)" cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && TSAN_OPTIONS="die_after_fork=0 $(TSAN_SUPP)" \
	  ctest --output-on-failure -j $(JOBS) --timeout 900

clean:
	rm -rf $(BUILD_DIR) $(RELEASE_DIR) $(FUZZ_DIR) $(TSAN_DIR)
