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
run() {
  ulimit -c 0
  env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C QT_QPA_PLATFORM=xcb \
    XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" \
    timeout 20 "$@" </dev/null
}

page=$scratch/page.1
if run "$program" --help >"$scratch/help" 2>/dev/null && [ -s "$scratch/help" ]; then
  run help2man --no-info --section=1 --name="$name" --version-string="$version" \
    --include="$include" --output="$page" "$program"
else
  # The program does not answer --help yet: a page with the name line and the
  # included sections only, until it does.
  base=$(basename "$program")
  {
    echo ".TH ${base^^} 1 \"\" \"$base $version\" \"User Commands\""
    echo ".SH NAME"
    echo "$base \\- $name"
    sed -e 's/^\[\(.*\)\]$/.SH \U\1/' "$include"
  } >"$page"
fi
gzip -9n <"$page" >"$output"
