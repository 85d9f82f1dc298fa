# The two commands of the README:
#   make run    installs what is missing, builds, and starts the program on its demo folder
#   make test   installs what is missing, builds, and runs every test (plain,
#               sanitizers, and each fuzz target for a bounded time)
#   make install [PREFIX=/usr/local] [DESTDIR=...]   builds and installs the programs
BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20
BENCH_RUNS ?= 7
BENCH_NOTE ?=
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all setup build install run test test-plain test-sanitize test-fuzz fuzz-long bench clean

all: build

setup:
	@sh scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)/release -j$(JOBS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)/release --prefix "$(PREFIX)"

run: build
	@sh scripts/run_demo.sh $(BUILD)/release

test: setup test-plain test-sanitize test-fuzz

test-plain:
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)/release -j$(JOBS)
	ctest --test-dir $(BUILD)/release -j$(JOBS) --output-on-failure

test-sanitize:
	cmake -S . -B $(BUILD)/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPIXMATE_SANITIZE=ON
	cmake --build $(BUILD)/sanitize -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD)/sanitize -j$(JOBS) --output-on-failure

bench: build
	python3 bench/run_benchmarks.py $(BUILD)/release --runs $(BENCH_RUNS) $(if $(BENCH_NOTE),--note "$(BENCH_NOTE)")

# Two targets at a time on two cores: each still has a core for its seconds.
test-fuzz:
	@sh scripts/run_fuzzers.sh $(BUILD)/fuzz $(FUZZ_SECONDS) $(JOBS)

# Outside CI: ten minutes a target, then what they found joins the seeds.
# What the clean targets found is kept even when another target failed.
fuzz-long:
	@sh scripts/run_fuzzers.sh $(BUILD)/fuzz 600 $(JOBS); status=$$?; \
	sh scripts/merge_fuzz_corpus.sh $(BUILD)/fuzz; exit $$status

clean:
	rm -rf $(BUILD)
