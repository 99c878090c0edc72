#!/usr/bin/env bash
# Builds the optimised preset and runs every benchmark, printing its figures:
#   scripts/bench.sh [NAME-FILTER]
# The timing figures mean most on an idle machine; the transport and ISP
# benchmarks compare wall time with the pauses the protocol prescribes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
cmake --preset bench >/dev/null
cmake --build --preset bench
for b in build/bench/bin/bench_*; do
  case "$b" in *"${1:-}"*) ;; *) continue ;; esac
  echo "== $(basename "$b")"
  "$b"
done
