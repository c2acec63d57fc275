#!/usr/bin/env bash
# Installs the browser driver from the npm registry into WORK_DIR (again only when the lock file
# changed) and runs the web panel's tests in Debian's Chromium, and the staff API's tests.
# Usage: run-web-tests.sh WORK_DIR TEST_FILE...   (KIV_BIN_DIR, KIV_SOURCE_DIR set by CTest)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$1"
shift
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "node and npm are needed (scripts/bootstrap.sh --tests installs them)" >&2
  exit 1
fi
if [ ! -x "${KIV_CHROMIUM:-/usr/bin/chromium}" ]; then
  echo "Chromium is needed (scripts/bootstrap.sh --tests installs Debian's chromium)" >&2
  exit 1
fi
mkdir -p "$work"
if ! cmp -s "$here/package-lock.json" "$work/package-lock.json" || [ ! -d "$work/node_modules" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$work/"
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
fi
cp "$here"/*.js "$here"/*.sql "$work/"
cd "$work"
tests=()
for t in "$@"; do tests+=("$work/$t"); done
exec node --test --test-concurrency=1 "${tests[@]}"
