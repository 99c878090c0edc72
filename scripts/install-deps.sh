#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs.
#   scripts/install-deps.sh run    building and running the program (the default)
#   scripts/install-deps.sh test   the same, and the test, benchmark and fuzzing tools
#                                  and the package tools
#   scripts/install-deps.sh package  building and running, and packing the Debian package
# Does nothing when everything is present. As root it runs apt-get; as a user
# with sudo it runs apt-get through sudo; without sudo it names the packages to
# install as root and stops.
set -euo pipefail

what=${1:-run}

run_packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # command-line parsing and JSON output of vexmoctl
  libcli11-dev nlohmann-json3-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-qpa-plugins
  # Qt's own translations (standard buttons of message and file dialogs)
  qt6-translations-l10n
  # HID, USB, hot-plug
  libusb-1.0-0-dev libudev-dev
  # X11 input and injection
  libx11-dev libxi-dev libxtst-dev libxext-dev
  # X11 probe and XTest of the tilt scrolling
  libxcb1-dev libxcb-xtest0-dev
  # fonts
  fonts-wqy-microhei fonts-dejavu-core
  # manual pages, written at build time from the programs' --help
  help2man
)

package_packages=(
  # packing (dpkg-shlibdeps needs file), the package's checks, and the bash
  # completion the package check loads
  dpkg-dev file lintian desktop-file-utils bash-completion
)

test_packages=(
  # compilers and tools for sanitizers, fuzzing and formatting, and the
  # compiler cache the build scripts use
  clang clang-format clang-tidy libclang-rt-14-dev llvm ccache
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # FUSE (hidraw emulation in tests)
  libfuse3-dev fuse3
  # X server, window manager, tray host and tools for end-to-end tests
  xvfb xauth openbox trayer xdotool x11-utils imagemagick
  python3
)

case "$what" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}" "${package_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  *)
    echo "usage: scripts/install-deps.sh [run|test|package]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# sudo with no password, or one asked on the terminal, both count.
can_sudo() {
  command -v sudo >/dev/null 2>&1 || return 1
  sudo -n true 2>/dev/null && return 0
  [ -t 0 ] && sudo -v 2>/dev/null
}

if [ "$(id -u)" -eq 0 ]; then
  apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
elif can_sudo; then
  # sudo drops most of the environment: the frontend goes on its command line.
  apt=(sudo env DEBIAN_FRONTEND=noninteractive apt-get)
else
  echo "install-deps: missing packages; as root run: apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}" >&2
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
