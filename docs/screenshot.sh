#!/usr/bin/env bash
# Takes docs/window.png: the window after a calculation, on a virtual X display.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CTG_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -DCTG_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target ui_window_screenshot
xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/ui/ui_window_screenshot" "$here/docs/window.png"
echo "written: $here/docs/window.png"
