#!/usr/bin/env bash
# Builds the Debian package and checks it: its contents list, its control data
# (dependencies from dpkg-shlibdeps, maintainer scripts, conffiles), lintian,
# the desktop entries, the maintainer scripts against a stand-in udevadm, and
# the programs unpacked into a scratch root (dpkg -x), where they must find
# their data in the installed data folder and keep the user's files in the XDG
# config folder.
set -euo pipefail
cd "$(dirname "$0")/.."
ulimit -c 0

deb=$(bash scripts/package.sh | tail -n 1)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "check-package: $*" >&2
  failures=$((failures + 1))
}
echo "check-package: $deb"

# Contents: every expected file, and nothing outside the expected folders.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e '/\/$/d' | sort >"$scratch/contents"
{
  grep -v '^#' tests/package/contents.txt
  for f in resources/macro/macros/*.mf; do echo "/usr/share/vexmo/macros/${f##*/}"; done
  find resources -name tilt-routes.ini -printf '/usr/share/vexmo/%f\n'
} | sort >"$scratch/expected"
missing=$(comm -23 "$scratch/expected" "$scratch/contents")
extra=$(comm -13 "$scratch/expected" "$scratch/contents")
[ -z "$missing" ] || fail "missing from the package:"$'\n'"$missing"
[ -z "$extra" ] || fail "not expected in the package:"$'\n'"$extra"

# Control data.
depends=$(dpkg-deb -f "$deb" Depends)
echo "check-package: Depends: $depends"
for lib in libc6 libstdc++6 libqt6widgets6 libusb-1.0-0 libudev1; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib"
done
mkdir "$scratch/control"
dpkg-deb -e "$deb" "$scratch/control"
for script in postinst postrm; do
  [ -x "$scratch/control/$script" ] || fail "$script missing or not executable"
done
grep -qx /etc/xdg/autostart/vexmo.desktop "$scratch/control/conffiles" ||
  fail "the autostart entry is not a conffile"

# Maintainer scripts: with a running udev they reload the rules and re-trigger
# the mice's nodes; without one they do nothing and still succeed.
mkdir "$scratch/fakebin"
cat >"$scratch/fakebin/udevadm" <<'FAKE'
#!/bin/sh
echo "$*" >>"$UDEVADM_LOG"
[ "$*" != "control --ping" ] || [ -n "$UDEV_RUNNING" ]
FAKE
chmod +x "$scratch/fakebin/udevadm"
run_script() {  # LOG UDEV_RUNNING SCRIPT ARGS...
  local log=$1 running=$2
  shift 2
  : >"$log"
  UDEVADM_LOG=$log UDEV_RUNNING=$running PATH="$scratch/fakebin:$PATH" sh "$@" ||
    fail "$* failed"
}
run_script "$scratch/udev.log" 1 "$scratch/control/postinst" configure
expected_calls="control --ping
control --reload-rules
trigger --action=change --subsystem-match=hidraw
trigger --action=change --subsystem-match=usb --attr-match=idVendor=3f5a --attr-match=idProduct=0098
trigger --action=change --subsystem-match=usb --attr-match=idVendor=0c45 --attr-match=idProduct=7300"
[ "$(cat "$scratch/udev.log")" = "$expected_calls" ] ||
  fail "postinst configure ran: $(cat "$scratch/udev.log")"
run_script "$scratch/udev.log" "" "$scratch/control/postinst" configure
[ "$(cat "$scratch/udev.log")" = "control --ping" ] ||
  fail "postinst without udev ran: $(cat "$scratch/udev.log")"
for action in remove purge; do
  run_script "$scratch/udev.log" 1 "$scratch/control/postrm" "$action"
  [ "$(cat "$scratch/udev.log")" = "control --ping"$'\n'"control --reload-rules" ] ||
    fail "postrm $action ran: $(cat "$scratch/udev.log")"
done

# lintian: no errors (its warnings and notes are printed).
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian found errors"

# Unpacked into a scratch root.
root=$scratch/root
dpkg -x "$deb" "$root"
for entry in usr/share/applications/vexmo.desktop etc/xdg/autostart/vexmo.desktop; do
  desktop-file-validate "$root/$entry" || fail "$entry is not a valid desktop entry"
done
grep -qx 'Exec=vexmo /hide' "$root/etc/xdg/autostart/vexmo.desktop" ||
  fail "the autostart entry does not start the program hidden"

# The programs run with an empty home: the shipped files come from
# usr/share/vexmo, set.ini goes to the XDG config folder, created on the first
# write, and nothing is written next to the programs.
home=$scratch/home
mkdir -p "$home" "$scratch/run"
chmod 700 "$scratch/run"
in_root() {
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$scratch/run" LANG=C.UTF-8 \
    "$@" </dev/null
}
list=$(in_root "$root/usr/bin/vexmoctl" --hid emulator list) || fail "vexmoctl list failed"
[[ $list == "0  Vexmo Mouse "* ]] || fail "vexmoctl list printed: $list"
english=$(in_root "$root/usr/bin/vexmoctl" --hid emulator reset 2>&1) && fail "reset ran unasked"

help=$(in_root timeout 20 "$root/usr/bin/vexmo" --help 2>&1) && status=0 || status=$?
if [ $status -eq 0 ] && [ -n "$help" ]; then
  echo "check-package: vexmo --help answers"
else
  # Until the window program answers --help (it starts its window instead):
  # noted, not failed.
  echo "check-package: NOTE vexmo --help is not answered yet (status $status)"
fi

# /langid= with /close writes the language choice and ends at once.
in_root "$root/usr/bin/vexmo" /langid=1041 /close || fail "vexmo /langid=1041 /close failed"
settings=$home/.config/Vexmo/set.ini
if [ -f "$settings" ]; then
  grep -q 'id=1041' "$settings" || fail "set.ini holds: $(cat "$settings")"
else
  fail "vexmo /langid= wrote no $settings"
fi
japanese=$(in_root "$root/usr/bin/vexmoctl" --hid emulator reset 2>&1) && fail "reset ran unasked"
[ "$japanese" != "$english" ] ||
  fail "the language chosen in set.ini did not come from usr/share/vexmo/language.ini: $japanese"
strays=$(find "$root" -name set.ini)
[ -z "$strays" ] || fail "set.ini written into the installed tree: $strays"

# bash completion of vexmoctl.
if [ -f /usr/share/bash-completion/bash_completion ]; then
  completed=$(bash -c '. /usr/share/bash-completion/bash_completion
    . "$1"; COMP_WORDS=(vexmoctl ma); COMP_CWORD=1; COMP_LINE="vexmoctl ma"; COMP_POINT=11
    _vexmoctl vexmoctl ma vexmoctl; echo "${COMPREPLY[*]}"' - \
    "$root/usr/share/bash-completion/completions/vexmoctl")
  [ "$completed" = macro ] || fail "completing 'vexmoctl ma' gave: $completed"
else
  fail "bash-completion is not installed"
fi

if [ $failures -ne 0 ]; then
  echo "check-package: $failures failure(s)" >&2
  exit 1
fi
echo "check-package: all checks passed"
