#!/usr/bin/env bash
# Runs the browser test on the page `make web` built, or says why it is skipped (exit 77):
#   web/test/run.sh [WEB_BUILD_DIR]     (default build-web beside the sources)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
web=${1:-$root/build-web}
page=$web/web/index.html
skip() { echo "skipped: $1"; exit 77; }
[[ -f $page ]] || skip "no web build in $web (make web builds it)"
command -v node >/dev/null || skip "no node (scripts/install-deps web installs it)"
chromium=${CHROMIUM:-}
if [[ -z $chromium ]]; then
  for c in /usr/bin/chromium /usr/bin/chromium-browser; do [[ -x $c ]] && chromium=$c && break; done
fi
[[ -n $chromium ]] || skip "no Chromium (scripts/install-deps web installs it)"
# A page older than the sources it was built from tests code that is no longer there.
newer=$(find "$root/engine" "$root/game" "$root/web/pre.js" "$root/web/index.html" "$root/web/Web.cmake" -newer "$page" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.js' -o -name '*.html' -o -name '*.cmake' \) | head -1)
[[ -z $newer ]] || echo "note: $newer is newer than the page; make web rebuilds it"
export CHROMIUM=$chromium
# The desktop build's service serves the page for the phone's test (it needs its --web-root).
rankd=${RANKD:-$root/build/server/pomelade-rankd}
status=0
node "$root/web/test/play.test.js" "$web/web" "$web/shots" || status=1
if [[ -x $rankd ]] && "$rankd" --help 2>&1 | grep -q -- --web-root; then
  node "$root/web/test/phone.test.js" "$web/web" "$rankd" "$web/shots-phone" || status=1
else
  echo "note: the phone's test is skipped: no pomelade-rankd with --web-root at $rankd (build the desktop build)"
fi
exit $status
