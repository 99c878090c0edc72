#!/usr/bin/env bash
# run-fuzzer.sh FUZZER CORPUS_DIR [SECONDS]
# Replays every regression input kept in CORPUS_DIR, then fuzzes for SECONDS
# (default 10) with a scratch copy of the corpus so the tree stays clean.
set -euo pipefail
fuzzer=$1 corpus=$2 seconds=${3:-10}
[ -n "$seconds" ] || seconds=10
mkdir -p "$corpus"
if compgen -G "$corpus/*" >/dev/null; then
  "$fuzzer" -runs=0 "$corpus"/* >/dev/null 2>&1 || "$fuzzer" -runs=0 "$corpus"/*
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$corpus"/. "$scratch"/ 2>/dev/null || true
"$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$scratch/" "$scratch"
