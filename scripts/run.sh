#!/usr/bin/env bash
# Builds the program (release) and runs it. Arguments go to the program:
#   scripts/run.sh                     the mice on this machine (hidraw)
#   scripts/run.sh --hid emulator      the built-in emulated mouse
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
source scripts/compiler-cache.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/bin/vexmo "$@"
