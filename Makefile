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

.PHONY: all setup wasm web native asan run serve test test-native test-asan test-web test-e2e lint bench clean

all: native

setup:
	@bash scripts/setup.sh

# The engine as the page's one WebAssembly module: the ES-module glue is
# bundled with the page's scripts, the .wasm file is served from /assets/.
wasm: setup
	@emcmake cmake -S . -B $(WASM) -DKORVEL_HOST=OFF -DKORVEL_BENCH=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WASM) -j $(JOBS) --target korvel_engine
	@mkdir -p web/public/assets web/engine/wasm
	@cp $(WASM)/engine/korvel_engine.mjs web/engine/wasm/korvel_engine.mjs
	@cp $(WASM)/engine/korvel_engine.wasm web/public/assets/korvel_engine.wasm

web: wasm
	@npx vite build --logLevel warn

# The native build embeds the page (dist/), so it comes after the page build.
native: web
	@cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(NATIVE) -j $(JOBS)

asan: web
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=ON -DKORVEL_BENCH=OFF >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

run: native
	@bash scripts/run.sh $(NATIVE)

serve: web
	@echo "Serving Korvel on http://127.0.0.1:5173"
	@npx vite preview

lint: setup
	@npx tsc --noEmit -p tsconfig.json
	@npx eslint web tests
	@npx prettier --check --log-level warn "web/**/*.{ts,css,html}" "tests/**/*.{ts,mjs}"
	@bash scripts/check-format.sh

test-native: native
	@mkdir -p $(XDG_RUNTIME_DIR) && chmod 700 $(XDG_RUNTIME_DIR)
	@cd $(NATIVE) && xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j $(JOBS)

test-asan: asan
	@mkdir -p $(XDG_RUNTIME_DIR) && chmod 700 $(XDG_RUNTIME_DIR)
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j $(JOBS) -LE no-sanitize

test-web: web
	@npx vitest run

test-e2e: web
	@node tests/e2e/run.mjs

test: lint test-native test-asan test-web test-e2e
	@echo "make test: all suites passed"

bench: native
	@bash scripts/bench.sh $(NATIVE)

clean:
	rm -rf build dist web/public/assets web/engine/wasm/korvel_engine.mjs
