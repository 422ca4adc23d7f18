#!/usr/bin/env bash
# make install under a DESTDIR: every file of installed-files.txt in its
# place, the programs run from there, and the desktop program finds the
# manual installed beside it.
# Usage: install.sh BUILD_DIR MANUAL_PROBE
set -u
build=$1 probe=$2 failed=0
dest=$(mktemp -d) && trap 'rm -rf "$dest"' EXIT
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null || exit 1
while read -r path; do
  [ -f "$dest/usr/$path" ] || { echo "not installed: /usr/$path"; failed=1; }
done <"$(dirname "$0")/installed-files.txt"
for program in corvane corvane-cli pellion-sim; do
  "$dest/usr/bin/$program" --version >/dev/null || { echo "$program --version failed where installed"; failed=1; }
done
cp "$probe" "$dest/usr/bin/"
manual=$("$dest/usr/bin/$(basename "$probe")")
if [ "$manual" != "$dest/usr/share/corvane/manual" ]; then
  echo "the installed program opens the manual at $manual, not $dest/usr/share/corvane/manual"; failed=1
fi
exit $failed
