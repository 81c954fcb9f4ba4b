# The two set-up commands: `make run` and `make test`. Both install what is missing and build.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SAN ?= 0
ARGS ?=

ifeq ($(SAN),1)
  BUILD := build-san
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOMELADE_SANITIZE=ON -DPOMELADE_BENCH=OFF
else
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Release
endif

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/pomelade $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

clean:
	rm -rf build build-san
