#!/usr/bin/env bash
# Builds the libFuzzer targets (clang) and runs each for a bounded time:
#   scripts/fuzz.sh [SECONDS-PER-TARGET]   (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
source scripts/compiler-cache.sh
export VEXMO_FUZZ_SECONDS=${1:-10}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz -L fuzz
