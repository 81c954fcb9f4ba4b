#!/usr/bin/env bash
# Runs the browser build from pomelade-rankd's --web-root in Chromium, or says why it is skipped
# (exit 77):   web/test/run-rankd.sh BUILD_DIR [WEB_BUILD_DIR]   (default build-web beside the sources)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
web=${2:-$root/build-web}
skip() { echo "skipped: $1"; exit 77; }
[[ -f $web/web/index.html ]] || skip "no web build in $web (make web builds it)"
command -v node >/dev/null || skip "no node (scripts/install-deps web installs it)"
[[ -x /usr/bin/chromium || -x /usr/bin/chromium-browser || -n ${CHROMIUM:-} ]] || skip "no Chromium (scripts/install-deps web installs it)"
exec node "$root/web/test/rankd.test.js" "$build/server/pomelade-rankd" "$web/web" "$web/shots"
