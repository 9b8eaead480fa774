# Korvel: `make run` starts the program, `make test` builds everything and runs
# every test. Each target first installs whatever is missing (scripts/setup.sh).
SHELL := /bin/bash
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)
export NODE_PATH := /usr/share/nodejs
export XDG_RUNTIME_DIR ?= /tmp/korvel-runtime-$(shell id -u)

NATIVE := build/native
ASAN := build/asan
WASM := build/wasm
FUZZ := build/fuzz

.PHONY: all setup wasm web program native asan run serve test test-native test-fuzz test-asan test-web test-e2e lint lint-quick lint-naming lint-naming-changed bench clean

all: native

setup:
	@bash scripts/setup.sh

# Each build step runs only when its inputs changed, so a second `make run` or
# `make serve` reaches the program in seconds: the configure steps run once per
# build folder, the page is rebuilt (and so re-embedded) only when a page or
# engine file is newer than its last build.
ENGINE_INPUTS := $(shell find engine -type f 2>/dev/null) CMakeLists.txt
WEB_INPUTS := $(shell find web examples -type f -not -path 'web/public/assets/*' -not -path 'web/engine/wasm/korvel_engine.mjs' 2>/dev/null) \
  package.json package-lock.json vite.config.ts tsconfig.json
WASM_STAMP := $(WASM)/.korvel-copied
WEB_STAMP := build/.korvel-web-built
E2E_PAGE_STAMP := build/.korvel-e2e-page-built

$(WASM)/CMakeCache.txt:
	@emcmake cmake -S . -B $(WASM) -DKORVEL_HOST=OFF -DKORVEL_BENCH=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null

# The engine as the page's one WebAssembly module: the ES-module glue is
# bundled with the page's scripts, the .wasm file is served from /assets/.
$(WASM_STAMP): $(WASM)/CMakeCache.txt $(ENGINE_INPUTS)
	@cmake --build $(WASM) -j $(JOBS) --target korvel_engine
	@mkdir -p web/public/assets web/engine/wasm
	@# The glue's own default address of the .wasm file is never used (the
	@# loader instantiates the module itself); marking it keeps Vite from warning
	@# that the file does not exist at build time.
	@sed 's#new URL("korvel_engine.wasm",import.meta.url)#new URL(/* @vite-ignore */ "korvel_engine.wasm",import.meta.url)#' \
	  $(WASM)/engine/korvel_engine.mjs > web/engine/wasm/korvel_engine.mjs
	@cp $(WASM)/engine/korvel_engine.wasm web/public/assets/korvel_engine.wasm
	@touch $@

wasm: setup
	@$(MAKE) $(WASM_STAMP)

$(WEB_STAMP): $(WASM_STAMP) $(WEB_INPUTS)
	@node scripts/generate-condition-types.mjs
	@npx vite build --logLevel warn
	@mkdir -p build && touch $@

web: wasm
	@$(MAKE) $(WEB_STAMP)

$(NATIVE)/CMakeCache.txt:
	@cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Release >/dev/null

$(ASAN)/CMakeCache.txt:
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=ON -DKORVEL_BENCH=OFF >/dev/null

# The engine's libFuzzer target needs clang, so it has a build folder of its own.
$(FUZZ)/CMakeCache.txt:
	@cmake -S . -B $(FUZZ) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKORVEL_HOST=OFF -DKORVEL_BENCH=OFF \
	  -DCMAKE_BUILD_TYPE=Release >/dev/null

# The native build embeds the page (dist/), so it comes after the page build.
# `program` builds the desktop program alone; `native` also its tests and benchmarks.
program: web $(NATIVE)/CMakeCache.txt
	@cmake --build $(NATIVE) -j $(JOBS) --target korvel

native: web $(NATIVE)/CMakeCache.txt
	@cmake --build $(NATIVE) -j $(JOBS)

asan: web $(ASAN)/CMakeCache.txt
	@cmake --build $(ASAN) -j $(JOBS)

run: program
	@bash scripts/run.sh $(NATIVE)

serve: web
	@echo "Serving Korvel on http://127.0.0.1:5173"
	@npx vite preview

lint: lint-quick lint-naming

# The checks that take seconds; the naming check parses every C++ source.
lint-quick: setup
	@npx tsc --noEmit -p tsconfig.json
	@npx eslint web tests playwright.config.mjs
	@npx prettier --check --log-level warn "web/**/*.{ts,css,html}" "tests/**/*.{ts,mjs}" playwright.config.mjs
	@bash scripts/check-format.sh

lint-naming: setup
	@JOBS=$(JOBS) bash scripts/check-naming.sh

# The naming check over the sources changed since the whole tree last passed.
lint-naming-changed: setup
	@JOBS=$(JOBS) bash scripts/check-naming.sh --changed

# Each desktop test starts an X display and a profile of its own, so the
# suites need no display around them and run side by side.
test-native: native
	@cd $(NATIVE) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) test-fuzz

# The fuzz target built and run over a fixed number of inputs from a fixed
# seed (under a minute), so that it keeps compiling and its checks keep
# holding; an input that fails is kept in build/fuzz beside the log.
test-fuzz: setup $(FUZZ)/CMakeCache.txt
	@cmake --build $(FUZZ) -j $(JOBS) --target triangulate_fuzzer
	@cd $(FUZZ) && engine/fuzz/triangulate_fuzzer -runs=6000 -seed=1 -timeout=30 -artifact_prefix=./ >triangulate_fuzzer.log 2>&1 \
	  || { tail -n 40 triangulate_fuzzer.log; echo "test-fuzz: the fuzzer failed (build/fuzz/triangulate_fuzzer.log)"; exit 1; }

# The two GPU agreement runs on 70,000 unknowns are left to the native run: here
# the smaller systems take the same code in a fraction of the time.
test-asan: asan
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -LE no-sanitize -E 'SpdSolutions.*SeventyThousand'

test-web: web
	@npx vitest run

# The test-only page, built apart from dist/ so the desktop program never
# embeds it; the end-to-end tests serve it beside the built page.
$(E2E_PAGE_STAMP): $(WASM_STAMP) $(WEB_INPUTS) tests/e2e/test-page.vite.config.mjs
	@npx vite build --config tests/e2e/test-page.vite.config.mjs --logLevel warn
	@mkdir -p build && touch $@

# Against the built page, as users get it. E2E=file-or-pattern runs a part;
# E2E_WORKERS sets the number of parallel browsers.
test-e2e: web
	@$(MAKE) $(E2E_PAGE_STAMP)
	@KORVEL_E2E_WORKERS=$(E2E_WORKERS) npx playwright test $(E2E)

# The quick checks first, so a fault shows in minutes; each stage timed.
test:
	@bash scripts/test-stages.sh lint-quick test-web lint-naming-changed test-native test-asan test-e2e
	@echo "make test: all suites passed"

bench: native
	@$(MAKE) $(E2E_PAGE_STAMP)
	@bash scripts/bench.sh $(NATIVE)

clean:
	rm -rf build dist web/public/assets web/engine/wasm/korvel_engine.mjs
