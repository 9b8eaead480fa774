#!/usr/bin/env bash
# clang-format check of the C++ sources (engine, host, GPU solver).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard -- 'engine/*.cpp' 'engine/*.hpp' 'src/*.cpp' 'src/*.hpp' 'src/*.h' | sort -u)
((${#files[@]})) || exit 0
existing=()
for f in "${files[@]}"; do [[ -f $f ]] && existing+=("$f"); done
clang-format --dry-run --Werror "${existing[@]}"
