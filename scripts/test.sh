#!/usr/bin/env bash
# The test command: installs what is missing, builds the given preset (dev by
# default; asan, tsan also work) and runs the whole test suite under CTest.
# Tests that need an X server start their own Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
bash scripts/install-deps.sh test
source scripts/compiler-cache.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)" --label-exclude fuzz --no-tests=error
