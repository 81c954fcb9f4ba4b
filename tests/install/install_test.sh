#!/usr/bin/env bash
# The installed tree and the Debian package: each is put into a temporary root, checked for the
# files desktops look for, and the program is started from there, headless, with no assets/ beside it.
#   install_test.sh <build-dir>
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

check_tree() {  # <prefix>
  local p=$1
  for f in bin/pomelade share/pomelade/assets/Config.bytes share/pomelade/assets/settings.json \
           share/applications/org.pomelade.Pomelade.desktop share/metainfo/org.pomelade.Pomelade.metainfo.xml \
           share/icons/hicolor/16x16/apps/pomelade.png share/icons/hicolor/512x512/apps/pomelade.png; do
    [ -e "$p/$f" ] || fail "$p/$f is missing"
  done
  [ ! -e "$p/bin/assets" ] || fail "the resources were installed beside the program"
  "$p/bin/pomelade" --version | grep -q '^pomelade [0-9]' || fail "--version does not answer"
  # The screenshot only comes out when the program found its resources in share/.
  HOME="$tmp/home" "$p/bin/pomelade" --headless --frames 5 --data-dir "$tmp/data-$RANDOM" \
    --screenshot "$tmp/shot.png" >"$tmp/run.log" 2>&1 || { cat "$tmp/run.log" >&2; fail "the installed program did not run"; }
  [ -s "$tmp/shot.png" ] || fail "the installed program drew nothing"
  rm -f "$tmp/shot.png"
}

cmake --install "$build" --prefix "$tmp/usr" >/dev/null
check_tree "$tmp/usr"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$tmp/usr/share/applications/org.pomelade.Pomelade.desktop"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$tmp/usr/share/metainfo/org.pomelade.Pomelade.metainfo.xml" >/dev/null ||
    appstreamcli validate --no-net "$tmp/usr/share/metainfo/org.pomelade.Pomelade.metainfo.xml"
fi

if ! command -v cpack >/dev/null || ! command -v dpkg-deb >/dev/null; then
  echo "install test: cpack or dpkg-deb missing, the Debian package was not checked"
  exit 0
fi
(cd "$build" && cpack -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$tmp"/pkg/pomelade_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no .deb"
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "the package does not depend on SDL2"
dpkg-deb -x "$deb" "$tmp/root"
check_tree "$tmp/root/usr"
echo "install test: installed tree and $(basename "$deb") run"
