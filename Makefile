# Velto: the everyday commands. Each target installs the Debian packages it needs first, but for
# the default one and install: those build the product alone (package preset) and install
# nothing on the machine, as a packager's build wants.
.PHONY: all install build test demo bench format lint asan fuzz clean deps

JOBS ?= $(shell nproc)

all:
	cmake --preset package >/dev/null
	cmake --build --preset package -j $(JOBS)

# DESTDIR as make or the environment gives it; PREFIX=/usr installs there, not in /usr/local.
install: all
	DESTDIR=$(DESTDIR) cmake --install build/package $(if $(PREFIX),--prefix $(PREFIX))

deps:
	scripts/install-deps

build:
	scripts/install-deps test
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
# velto and the sandbox only: no GoogleTest.
demo:
	scripts/install-deps sandbox
	cmake --preset demo >/dev/null
	cmake --build --preset demo -j $(JOBS) >/dev/null
	scripts/demo build/demo

bench:
	scripts/install-deps bench
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	scripts/bench build/release

format:
	scripts/install-deps lint
	scripts/format fix

lint:
	scripts/install-deps test lint fuzz
	cmake --preset ci >/dev/null
	cmake --preset fuzz >/dev/null
	scripts/format check
	scripts/lint build/ci build/fuzz

# Each fuzz target over its seed corpus: RUNS=n runs each, RUNS=long 5 minutes each.
fuzz:
	scripts/fuzz $(RUNS)

clean:
	rm -rf build
