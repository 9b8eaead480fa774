#!/usr/bin/env bash
# Every benchmark of the project, native and in the page's engine module.
set -uo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/native}
status=0
run() { echo; echo "== $*"; "$@" || status=1; }

[[ -x $native/engine/engine_bench ]] && run "$native/engine/engine_bench" --benchmark_counters_tabular=true
run node --expose-gc scripts/bench-model.mjs
exit $status
