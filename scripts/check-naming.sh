#!/usr/bin/env bash
# The naming style of the C++ sources (engine, host, GPU solver), as .clang-tidy
# states it. clang-tidy reads the compile commands of a configure-only build
# folder (build/lint), so the check needs no build; generated sources and the
# WebAssembly bindings (compiled by Emscripten alone) are left out.
# With --fix the names are changed in place instead. With --changed only the
# sources that differ from the last whole-tree pass (scripts/naming-checked.txt,
# written by every whole-tree pass) are parsed; `make test` runs that form and
# `make lint` the whole tree.
set -euo pipefail
cd "$(dirname "$0")/.."
LINT=build/lint
JOBS=${JOBS:-$(nproc)}
RECORD=scripts/naming-checked.txt
fix=()
changed=false
for arg in "$@"; do
  case $arg in
    --fix) fix=(-fix) ;;
    --changed) changed=true ;;
    *) echo "check-naming.sh: unknown argument $arg" >&2 && exit 2 ;;
  esac
done

mapfile -t files < <(git ls-files -co --exclude-standard -- 'engine/*.cpp' 'src/*.cpp' |
  grep -v -e '^engine/wasm/' -e '^engine/fuzz/' | sort -u)
whole=true
if $changed; then
  mapfile -t files < <(python3 scripts/naming_record.py sources "$RECORD" "${files[@]}" | grep .)
  whole=false
  if ((${#files[@]} == 0)); then
    echo "naming: every C++ source is as it was at the last whole-tree pass ($RECORD)"
    exit 0
  fi
  echo "naming: ${#files[@]} sources changed since the last whole-tree pass"
fi
# Precompiled headers are the compiler's own format, which clang-tidy cannot read.
if ! grep -qs '^CMAKE_DISABLE_PRECOMPILE_HEADERS:BOOL=ON' "$LINT/CMakeCache.txt"; then
  cmake -S . -B "$LINT" -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
fi
# The GPU kernels' headers are generated at build time and included by two
# sources; the lint folder makes them once.
cmake --build "$LINT" --target gpu_solver_spirv >/dev/null

pattern=$(printf '^%s$|' "${files[@]/#/$PWD/}")
run-clang-tidy -p "$LINT" -j "$JOBS" -quiet "${fix[@]}" "${pattern%|}" 2>&1 |
  sed 's/\x1b\[[0-9;]*m//g' | grep -F '[readability-identifier-naming]' | sort -u | tee /tmp/korvel-naming.$$ || true
if [[ -s /tmp/korvel-naming.$$ && ${#fix[@]} -eq 0 ]]; then
  rm -f /tmp/korvel-naming.$$
  echo "naming: the names above break the style of .clang-tidy (scripts/check-naming.sh --fix renames them)" >&2
  exit 1
fi
rm -f /tmp/korvel-naming.$$
if $whole && ((${#fix[@]} == 0)); then
  python3 scripts/naming_record.py write "$RECORD"
fi
