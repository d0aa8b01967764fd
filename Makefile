# Velto: the everyday commands. Each target installs what it needs first.
.PHONY: all build test demo bench format lint asan fuzz clean deps

JOBS ?= $(shell nproc)

all: build

deps:
	scripts/install-deps

build: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

# Builds with warnings as errors and runs every test.
test:
	scripts/install-deps test
	cmake --preset ci >/dev/null
	cmake --build --preset ci -j $(JOBS)
	ctest --preset ci -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	scripts/install-deps test
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j $(JOBS)

# Signs in against the bundled local service, then reuses the session.
demo: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS) --target velto velto-sandbox >/dev/null
	scripts/demo build/dev

bench:
	scripts/install-deps bench
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	scripts/bench build/release

format:
	scripts/install-deps test
	scripts/format fix

lint:
	scripts/install-deps test
	cmake --preset ci >/dev/null
	cmake --preset fuzz >/dev/null
	scripts/format check
	scripts/lint build/ci build/fuzz

# Each fuzz target over its seed corpus: RUNS=n runs each, RUNS=long 5 minutes each.
fuzz:
	scripts/fuzz $(RUNS)

clean:
	rm -rf build
