#!/usr/bin/env bash
# Writes the gzipped manual page of one program from the help text the program
# itself prints (help2man), so the page cannot drift from the program.
#   make-man-page.sh PROGRAM OUTPUT.1.gz NAME-LINE VERSION INCLUDE-FILE
# The program runs with no display and scratch runtime and config folders, so
# it neither reaches a running instance nor touches the user's files.
set -euo pipefail
program=$1 output=$2 name=$3 version=$4 include=$5

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run" "$scratch/config"
env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C \
  XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" \
  help2man --no-info --section=1 --name="$name" --version-string="$version" \
  --include="$include" --output="$scratch/page.1" "$program"
gzip -9n <"$scratch/page.1" >"$output"
