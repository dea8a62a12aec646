#!/usr/bin/env bash
# Builds ctgroots and opens its window. The window writes its results files
# into the directory this script was started from.
set -euo pipefail
start="$PWD"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
scripts/deps.sh --runtime
build="${CTG_BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCTG_BUILD_TESTS=OFF -DCTG_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
program="$here/$build/app/ctgroots"
case "$build" in /*) program="$build/app/ctgroots" ;; esac

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<MESSAGE
The window is built, but there is no display to open it on: neither DISPLAY
nor WAYLAND_DISPLAY is set. Run this script from a terminal of a desktop
session, or point it at an X server:

    DISPLAY=:0 bash scripts/run.sh

On a machine without a screen the window can run on a virtual one (you see
nothing, but a screenshot works: docs/screenshot.sh):

    xvfb-run -s "-screen 0 1024x768x24" $program

The command-line program needs no display:

    ${program%/app/ctgroots}/cli/ctgroots-cli 1 1 10
MESSAGE
  exit 1
fi
cd "$start"
exec "$program" "$@"
