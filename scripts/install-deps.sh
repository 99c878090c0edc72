#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test, fuzz and run.
# Idempotent: does nothing when everything is present. Uses sudo when not root.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang clang-format clang-tidy
  libclang-rt-14-dev llvm
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-qpa-plugins
  # Qt's own translations (standard buttons of message and file dialogs)
  qt6-translations-l10n
  # HID, USB, hot-plug
  libusb-1.0-0-dev libudev-dev
  # X11 input and injection
  libx11-dev libxi-dev libxtst-dev libxext-dev
  # FUSE (hidraw emulation in tests)
  libfuse3-dev fuse3
  # X server, window manager, tray host and tools for end-to-end tests
  xvfb xauth openbox trayer xdotool x11-utils imagemagick
  # fonts
  fonts-wqy-microhei fonts-dejavu-core
  # misc
  python3 git
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
