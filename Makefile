# Two commands a fresh machine needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all bootstrap configure build test run bench clean

all: build

bootstrap:
	bash scripts/bootstrap

configure: bootstrap
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Starts the program; without a display it says so and names the command-line program.
run: build
	@bash scripts/run-ui $(BUILD)

bench: build
	bash bench/convert/run.sh --build $(BUILD)
	bash bench/preview/run.sh --build $(BUILD)

clean:
	rm -rf $(BUILD)
