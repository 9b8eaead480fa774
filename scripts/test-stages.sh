#!/usr/bin/env bash
# `make test`: every stage in turn, the quick checks first so that a fault
# shows in minutes, each stage timed; a summary of the times at the end, also
# when a stage fails (the run stops there).
set -uo pipefail
cd "$(dirname "$0")/.."
summary=()
report() {
  echo
  echo "make test: time per stage"
  printf '  %s\n' "${summary[@]}"
}
for stage in "$@"; do
  echo "== make $stage"
  start=$(date +%s)
  make "$stage"
  status=$?
  summary+=("$(printf '%-12s %5d s%s' "$stage" $(($(date +%s) - start)) "$( ((status)) && echo '  FAILED')")")
  if ((status)); then
    report
    exit "$status"
  fi
done
report
