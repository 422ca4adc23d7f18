#!/usr/bin/env bash
# make install under a DESTDIR: every file in its place, the programs run from
# there, and the desktop program finds the manual installed beside it.
# Usage: install.sh BUILD_DIR MANUAL_PROBE
set -u
build=$1 probe=$2 failed=0
dest=$(mktemp -d) && trap 'rm -rf "$dest"' EXIT
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null || exit 1
for path in bin/corvane bin/corvane-cli bin/pellion-sim share/corvane/manual/index.html \
            share/man/man1/corvane.1 share/man/man1/corvane-cli.1 share/man/man1/pellion-sim.1 \
            share/bash-completion/completions/corvane-cli share/zsh/vendor-completions/_corvane-cli \
            share/applications/corvane.desktop share/mime/packages/corvane-mime.xml \
            share/icons/hicolor/scalable/apps/corvane.svg share/metainfo/com.halvardmeter.corvane.metainfo.xml; do
  [ -f "$dest/usr/$path" ] || { echo "not installed: /usr/$path"; failed=1; }
done
for program in corvane corvane-cli pellion-sim; do
  "$dest/usr/bin/$program" --version >/dev/null || { echo "$program --version failed where installed"; failed=1; }
done
cp "$probe" "$dest/usr/bin/"
manual=$("$dest/usr/bin/$(basename "$probe")")
if [ "$manual" != "$dest/usr/share/corvane/manual" ]; then
  echo "the installed program opens the manual at $manual, not $dest/usr/share/corvane/manual"; failed=1
fi
exit $failed
