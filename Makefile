# Two commands a fresh machine needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
# CI sets WERROR=ON: a warning in the project's code fails the build there.
WERROR ?= OFF
# A compiler cache makes a developer's second build fast; it lives outside the tree.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: all bootstrap configure build test run bench test-sanitize fuzz-smoke clean

all: build

bootstrap:
	bash scripts/bootstrap

configure: bootstrap
	cmake -S . -B $(BUILD) -G Ninja $(LAUNCHER) -DKM_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Starts the program; without a display it says so and names the command-line program.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target kelvamiron kelvamiron-cli km_resources
	@bash scripts/run-ui $(BUILD)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	bash bench/convert/run.sh --build $(BUILD)
	bash bench/preview/run.sh --build $(BUILD)

# Every test built with AddressSanitizer and UndefinedBehaviorSanitizer in its own folder.
test-sanitize: bootstrap
	cmake -S . -B build-sanitize -G Ninja $(LAUNCHER) -DKM_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# Each fuzz target a few seconds on its committed corpus (clang's libFuzzer, own folder).
FUZZ_SECONDS ?= 10
fuzz-smoke:
	bash scripts/bootstrap --with-fuzz-tools
	bash fuzz/smoke.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
