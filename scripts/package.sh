#!/usr/bin/env bash
# Builds the Debian package: a release build laid out under /usr (preset
# "package"), packed by CPack with the dependencies dpkg-shlibdeps finds.
# Prints the package's path on the last line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh package
source scripts/compiler-cache.sh
cmake --preset package >/dev/null
cmake --build --preset package
rm -f build/package/vexmo_*.deb
(cd build/package && cpack -G DEB >/dev/null)
ls "$PWD"/build/package/vexmo_*.deb
