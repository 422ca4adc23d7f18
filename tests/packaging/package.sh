#!/usr/bin/env bash
# make package: the .deb holds the files of installed-files.txt, its
# dependencies came from shlibdeps, and its desktop entry and AppStream
# metainfo pass their validators.
# Usage: package.sh BUILD_DIR
set -u
build=$1 failed=0
work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/corvane_*.deb) || exit 1

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
while read -r path; do
  grep -qxF "./usr/$path" <<<"$contents" || { echo "the package lacks /usr/$path"; failed=1; }
done <"$(dirname "$0")/installed-files.txt"
depends=$(dpkg-deb --field "$deb" Depends)
for library in libqt6widgets6 libcurl4 libstdc++6 libqt6svg6; do
  grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends"; failed=1; }
done

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/corvane.desktop" || failed=1
appstreamcli validate --no-net "$work/root/usr/share/metainfo/com.halvardmeter.corvane.metainfo.xml" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log"; failed=1; }
exit $failed
