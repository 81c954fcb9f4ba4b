#!/usr/bin/env bash
# The installed tree and the two Debian packages: each is put into a temporary root (the packages
# with dpkg -i, into a dpkg database of their own), checked for the files desktops, man and systemd
# look for, and the game is started from there, headless, with no assets/ beside it. lintian, when
# installed, must find no error and no warning in either package.
#   install_test.sh <build-dir>
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

check_tree() {  # <prefix>
  local p=$1
  for f in games/pomelade share/pomelade/assets/Config.bytes share/pomelade/assets/settings.json \
           share/applications/org.pomelade.Pomelade.desktop share/metainfo/org.pomelade.Pomelade.metainfo.xml \
           share/icons/hicolor/16x16/apps/pomelade.png share/icons/hicolor/512x512/apps/pomelade.png \
           share/man/man6/pomelade.6.gz share/doc/pomelade/copyright share/doc/pomelade/changelog.gz \
           bin/pomelade-rankd share/man/man1/pomelade-rankd.1.gz lib/systemd/system/pomelade-rankd.service \
           share/doc/pomelade-rankd/copyright; do
    [ -e "$p/$f" ] || fail "$p/$f is missing"
  done
  [ ! -e "$p/games/assets" ] || fail "the resources were installed beside the program"
  "$p/games/pomelade" --version | grep -q '^pomelade [0-9]' || fail "--version does not answer"
  zcat "$p/share/man/man6/pomelade.6.gz" | grep -q 'headless' || fail "the manual page lacks the flags"
  # The screenshot only comes out when the program found its resources in share/.
  HOME="$tmp/home" "$p/games/pomelade" --headless --frames 5 --data-dir "$tmp/data-$RANDOM" \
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
rankd_deb=$(ls "$tmp"/pkg/pomelade-rankd_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no pomelade .deb"
[ -n "$rankd_deb" ] || fail "cpack made no pomelade-rankd .deb"
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "the package does not depend on SDL2"
dpkg-deb -f "$deb" Recommends | grep -q fonts-noto-cjk || fail "the package does not recommend the CJK fonts"
for d in "$deb" "$rankd_deb"; do
  [ -n "$(dpkg-deb -f "$d" Description | sed -n 2p)" ] || fail "$(basename "$d") has no long description"
done

# dpkg -i into a root of its own: an empty dpkg database there, the dependencies taken from this
# machine (the packages have no maintainer scripts, so nothing runs inside the root).
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb" "$rankd_deb" >"$tmp/dpkg.log" 2>&1 ||
  { cat "$tmp/dpkg.log" >&2; fail "dpkg -i failed"; }
check_tree "$root/usr"
for program in games/pomelade bin/pomelade-rankd; do
  if readelf -S "$root/usr/$program" | grep -q -E '\.(symtab|comment)\b'; then fail "$program is not stripped"; fi
done
# systemd finds the unit where it looks for units, and reads it as written (systemctl cat does not
# take a root; systemd-analyze cat-config reads through the same search path).
if command -v systemctl >/dev/null && command -v systemd-analyze >/dev/null; then
  systemctl --root="$root" list-unit-files pomelade-rankd.service >"$tmp/units.txt" 2>&1 ||
    { cat "$tmp/units.txt" >&2; fail "systemd does not find pomelade-rankd.service"; }
  systemd-analyze --root="$root" cat-config systemd/system/pomelade-rankd.service >"$tmp/unit.txt" 2>&1 ||
    { cat "$tmp/unit.txt" >&2; fail "systemd cannot read pomelade-rankd.service"; }
  grep -q '^ExecStart=/usr/bin/pomelade-rankd' "$tmp/unit.txt" || fail "the unit does not start pomelade-rankd"
  grep -q '^DynamicUser=yes' "$tmp/unit.txt" || fail "the unit runs the service as root"
  # This machine's PID 1 need not be systemd, so the unit is not started; systemd-analyze checks
  # it as systemd would load it (its program taken from the root: the one path that differs; the
  # manual page is checked above), and its hardening must keep its exposure low.
  mkdir -p "$tmp/unit"
  sed "s|/usr/bin/pomelade-rankd|$root/usr/bin/pomelade-rankd|" "$root/usr/lib/systemd/system/pomelade-rankd.service" \
    >"$tmp/unit/pomelade-rankd.service"
  systemd-analyze verify --man=no "$tmp/unit/pomelade-rankd.service" >"$tmp/verify.txt" 2>&1 ||
    { cat "$tmp/verify.txt" >&2; fail "systemd-analyze verify finds faults in pomelade-rankd.service"; }
  systemd-analyze security --offline=yes --threshold=25 "$tmp/unit/pomelade-rankd.service" >"$tmp/security.txt" 2>&1 ||
    { tail -n 5 "$tmp/security.txt" >&2; fail "pomelade-rankd.service is less hardened than it was (systemd-analyze security)"; }
fi

if command -v lintian >/dev/null; then
  for d in "$deb" "$rankd_deb"; do
    lintian --pedantic --no-tag-display-limit "$d" >"$tmp/lintian.txt" 2>&1 || true
    if grep -E '^(E|W): ' "$tmp/lintian.txt" >&2; then fail "lintian finds errors or warnings in $(basename "$d")"; fi
  done
fi
echo "install test: installed tree, $(basename "$deb") and $(basename "$rankd_deb") run"
