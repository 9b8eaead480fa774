#!/usr/bin/env bash
# Starts the desktop program from a native build folder (default build/native).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/native}
program=$build/src/korvel

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the desktop window cannot open." >&2
  echo "run: use 'make serve' and open http://127.0.0.1:5173 in a browser instead." >&2
  exit 1
fi
if [[ ! -x $program ]]; then
  echo "run: $program is missing; build it with 'make native'." >&2
  exit 1
fi
exec "$program"
