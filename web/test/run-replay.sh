#!/usr/bin/env bash
# Plays the desktop build's replays in the browser build (Chromium) and compares the ends, or says
# why it is skipped (exit 77):   web/test/run-replay.sh BUILD_DIR [WEB_BUILD_DIR]   (default build-web)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
web=${2:-$root/build-web}
skip() { echo "skipped: $1"; exit 77; }
[[ -f $web/web/index.html ]] || skip "no web build in $web (make web builds it)"
[[ -x $build/pomelade ]] || skip "no desktop game in $build"
command -v node >/dev/null || skip "no node (scripts/install-deps web installs it)"
[[ -x /usr/bin/chromium || -x /usr/bin/chromium-browser || -n ${CHROMIUM:-} ]] || skip "no Chromium (scripts/install-deps web installs it)"
# A page older than the game's sources may play another game than the desktop build does.
newer=$(find "$root/engine" "$root/game" "$root/web/pre.js" -newer "$web/web/index.html" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.js' \) | head -1)
[[ -z $newer ]] || echo "note: $newer is newer than the page; make web rebuilds it"
exec node "$root/web/test/replay.test.js" "$build" "$web/web"
