#!/usr/bin/env bash
# Installs the T-SQL grammar from the npm registry into WORK_DIR (again only when the lock file
# changed) and parses the given SQL Server scripts with it.
# Usage: check-scripts.sh WORK_DIR SCRIPT...
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$1"
shift
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "node and npm are needed (scripts/bootstrap.sh installs them)" >&2
  exit 1
fi
mkdir -p "$work"
if ! cmp -s "$here/package-lock.json" "$work/package-lock.json" || [ ! -d "$work/node_modules" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$work/"
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
fi
cp "$here/parse-tsql.js" "$work/"
node "$work/parse-tsql.js" "$@"
