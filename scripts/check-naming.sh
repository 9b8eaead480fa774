#!/usr/bin/env bash
# The naming style of the C++ sources (engine, host, GPU solver), as .clang-tidy
# states it. clang-tidy reads the compile commands of a configure-only build
# folder (build/lint), so the check needs no build; generated sources and the
# WebAssembly bindings (compiled by Emscripten alone) are left out.
# With --fix the names are changed in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
LINT=build/lint
JOBS=${JOBS:-$(nproc)}
fix=()
[[ ${1:-} == --fix ]] && fix=(-fix)

if [[ ! -f $LINT/compile_commands.json ]]; then
  cmake -S . -B "$LINT" -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi
# The GPU kernels' headers are generated at build time and included by two
# sources; the lint folder makes them once.
cmake --build "$LINT" --target gpu_solver_spirv >/dev/null

mapfile -t files < <(git ls-files -co --exclude-standard -- 'engine/*.cpp' 'src/*.cpp' |
  grep -v -e '^engine/wasm/' -e '^engine/fuzz/' | sort -u)
pattern=$(printf '^%s$|' "${files[@]/#/$PWD/}")
run-clang-tidy -p "$LINT" -j "$JOBS" -quiet "${fix[@]}" "${pattern%|}" 2>&1 |
  sed 's/\x1b\[[0-9;]*m//g' | grep -F '[readability-identifier-naming]' | sort -u | tee /tmp/korvel-naming.$$ || true
if [[ -s /tmp/korvel-naming.$$ && ${#fix[@]} -eq 0 ]]; then
  rm -f /tmp/korvel-naming.$$
  echo "naming: the names above break the style of .clang-tidy (scripts/check-naming.sh --fix renames them)" >&2
  exit 1
fi
rm -f /tmp/korvel-naming.$$
