# The two set-up commands: `make run` and `make test`. Both install what is missing and build:
# `make run` what playing needs and the game only, `make test` everything the tests need.
# No "Entering directory" lines from the builds below.
MAKEFLAGS += --no-print-directory
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SAN ?= 0
ARGS ?=

# The tests that run code on several threads; `make test SAN=thread` runs them under ThreadSanitizer.
TSAN_TESTS := Concurrent|Thread|HttpClient|HttpsClient|RoutineTest|Dispatcher|Singleton|KeyValueStore

ifeq ($(SAN),1)
  BUILD := build-san
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOMELADE_SANITIZE=ON -DPOMELADE_BENCH=OFF
else ifeq ($(SAN),thread)
  BUILD := build-tsan
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOMELADE_SANITIZE_THREAD=ON -DPOMELADE_BENCH=OFF
else
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Release
endif

.PHONY: all deps configure configure-game build run test bench bench-goals bench-rankd soak screenshots install package level-curve web web-deps serve-web bench-web clean

all: build

deps:
	@scripts/install-deps test

# Everything: the game, the service, the tools, the tests and the benchmarks.
configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DPOMELADE_SERVER=ON -DPOMELADE_TOOLS=ON -DPOMELADE_TESTS=ON -DPOMELADE_BENCH=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The game alone. A build folder configured already keeps its settings (only the game is built);
# a new one is configured without the service, the tools, the tests and the benchmarks.
configure-game:
	@scripts/install-deps play
	@if [ -f $(BUILD)/CMakeCache.txt ]; then cmake -S . -B $(BUILD) >/dev/null; \
	 else cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DPOMELADE_SERVER=OFF -DPOMELADE_TOOLS=OFF -DPOMELADE_TESTS=OFF -DPOMELADE_BENCH=OFF >/dev/null; fi

run: configure-game
	@cmake --build $(BUILD) -j $(JOBS) --target pomelade
	$(BUILD)/pomelade $(ARGS)

ifeq ($(SAN),thread)
test: configure
	@cmake --build $(BUILD) -j $(JOBS) --target engine_tests game_tests
	@cd $(BUILD) && TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'
else
test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
endif

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

# The benchmarks that have goals, as one table (figure, goal, measured, status, and the machine's
# load); fails when a goal is missed. Not part of `make test`: a few minutes, and noisy on a busy machine.
bench-goals: build
	@scripts/bench-goals $(BUILD)

# The 1,000-game bot soak (several minutes): must finish, with flat resident memory.
soak: build
	@scripts/soak $(BUILD)

# The leaderboard service under load: SQLite, PostgreSQL with two processes, Redis as reference.
bench-rankd: build
	@scripts/install-deps bench
	@scripts/bench-rankd $(BUILD)

# Pictures of the windows to look at, in $(BUILD)/screenshots: the welcome window, a game with
# a pile, the pause overlay, the offers, the settings window at several screen shapes; the fruit
# contact sheet (normal vision and three colour-vision deficiencies).
screenshots: build
	@mkdir -p $(BUILD)/screenshots
	@./$(BUILD)/pomelade --headless --frames 30 --data-dir $(BUILD)/screenshots/data --size 750x1334 --screenshot $(BUILD)/screenshots/welcome.png
	@cd $(BUILD) && POMELADE_SCREENSHOT_DIR=$(CURDIR)/$(BUILD)/screenshots ./tests/game_tests --gtest_filter='*Screenshot*:*DrawAtThreeShapes*' >/dev/null
	@cd $(BUILD) && ./tests/tools_tests --gtest_filter='FruitVision*' >/dev/null
	@ls $(BUILD)/screenshots/*.png

PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	@cd $(BUILD) && cpack -G DEB

# The measured difficulty of the check points: the bot plays each one under six seeds in three
# styles (a few minutes, half the cores and at most six games at a time) and writes
# data/tables/level_curve.md and level_curve.png.
level-curve: build
	@cmake --build $(BUILD) --target level_curve

# The browser build in $(WEB_BUILD)/web: the libraries from Debian's sources (built once, kept in
# $(WEB_BUILD)/sysroot), the resource root from the desktop build's generators, then the game.
WEB_BUILD ?= build-web
WEB_JOBS ?= 3
WEB_PORT ?= 8080
web-deps:
	@scripts/install-deps web
	@JOBS=$(WEB_JOBS) scripts/build-web-libs $(WEB_BUILD)

web: web-deps configure
	@cmake --build $(BUILD) -j $(WEB_JOBS) --target pomelade gen_icons
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD)/game -DCMAKE_BUILD_TYPE=Release \
	  -DPOMELADE_SYSROOT=$(CURDIR)/$(WEB_BUILD)/sysroot -DPOMELADE_WEB_ASSETS=$(CURDIR)/$(BUILD)/assets \
	  -DPOMELADE_WEB_OUT=$(CURDIR)/$(WEB_BUILD)/web >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD)/game -j $(WEB_JOBS)
	@ls -l $(WEB_BUILD)/web

# Serves the page and its world boards from one process, pomelade-rankd, on the loopback address
# only (http://127.0.0.1:$(WEB_PORT)/; the scores in $(WEB_BUILD)/ranks.sqlite3).
serve-web: configure
	@test -f $(WEB_BUILD)/web/index.html || { echo "no page in $(WEB_BUILD)/web: run make web first"; exit 1; }
	@cmake --build $(BUILD) -j $(JOBS) --target pomelade-rankd
	@./$(BUILD)/server/pomelade-rankd --listen 127.0.0.1:$(WEB_PORT) --web-root $(WEB_BUILD)/web \
	  --db sqlite:$(WEB_BUILD)/ranks.sqlite3

# Frames per second of the page with a 100-fruit pile in headless Chromium, beside the desktop
# build's frame time of the same scene.
bench-web: web
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD)/game -j $(WEB_JOBS) --target pomelade_pile
	@cmake --build $(BUILD) -j $(WEB_JOBS) --target bench_pile_draw
	@node web/test/bench.js $(WEB_BUILD)/web $(BUILD)

clean:
	rm -rf build build-san build-tsan
