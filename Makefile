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

.PHONY: all deps configure build run test bench bench-rankd screenshots clean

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

# The leaderboard service under load: SQLite, PostgreSQL with two processes, Redis as reference.
bench-rankd: build
	@scripts/install-deps bench
	@scripts/bench-rankd $(BUILD)

# Pictures of the windows to look at, in $(BUILD)/screenshots: the welcome window, a game with
# a pile, the pause overlay, the offers, the settings window at several screen shapes.
screenshots: build
	@mkdir -p $(BUILD)/screenshots
	@./$(BUILD)/pomelade --headless --frames 30 --data-dir $(BUILD)/screenshots/data --size 750x1334 --screenshot $(BUILD)/screenshots/welcome.png
	@cd $(BUILD) && POMELADE_SCREENSHOT_DIR=$(CURDIR)/$(BUILD)/screenshots ./tests/game_tests --gtest_filter='*Screenshot*:*DrawAtThreeShapes*' >/dev/null
	@ls $(BUILD)/screenshots/*.png

clean:
	rm -rf build build-san
