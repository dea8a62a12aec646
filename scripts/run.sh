#!/usr/bin/env bash
# Builds ctgroots and runs its main job.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
scripts/deps.sh --runtime
build="${CTG_BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCTG_BUILD_TESTS=OFF -DCTG_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
if [ -x "$build/app/ctgroots" ]; then
  exec "$build/app/ctgroots" "$@"
elif [ -x "$build/cli/ctgroots-cli" ]; then
  exec "$build/cli/ctgroots-cli" 1 1 10
else
  exec "$build/app/ctgroots-demo"
fi
