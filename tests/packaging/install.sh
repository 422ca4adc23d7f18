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
# The installed simulator serves FTP with the server script installed beside it.
"$dest/usr/bin/pellion-sim" --ftp-root "$dest/ftp" >"$dest/sim.out" 2>&1 &
sim=$!
for _ in $(seq 100); do grep -q '^listening ftp' "$dest/sim.out" && break; sleep 0.1; done
server=$(cat /proc/"$sim"/task/*/children 2>/dev/null | awk '{print $1}')
if ! grep -q '^listening ftp' "$dest/sim.out"; then
  echo "the installed pellion-sim did not start its FTP side:"; cat "$dest/sim.out"; failed=1
elif ! tr '\0' ' ' <"/proc/$server/cmdline" | grep -qF "$dest/usr/bin/../share/corvane/sim-ftpd.py"; then
  echo "the installed pellion-sim runs $(tr '\0' ' ' <"/proc/$server/cmdline"), not its installed script"; failed=1
fi
kill "$sim"; wait "$sim" 2>/dev/null
cp "$probe" "$dest/usr/bin/"
manual=$("$dest/usr/bin/$(basename "$probe")")
if [ "$manual" != "$dest/usr/share/corvane/manual" ]; then
  echo "the installed program opens the manual at $manual, not $dest/usr/share/corvane/manual"; failed=1
fi
exit $failed
