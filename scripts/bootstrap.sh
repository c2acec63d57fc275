#!/usr/bin/env bash
# Installs the Debian packages the project needs, in two parts:
#   scripts/bootstrap.sh           what the main command (scripts/run.sh) needs: build the
#                                  programs and libraries, prepare the sample, show the panel
#   scripts/bootstrap.sh --tests   that, and what the test suite and CI need in addition
#   scripts/bootstrap.sh --list main|tests   prints one part's packages, one a line
# Safe to run repeatedly: packages already present are skipped.
set -euo pipefail

# Building and running: compiler and build tools, Qt (with the display plug-ins), SQLite, Boost
# (Boost.Beast, the HTTP library of kiv-serve, header-only), the ODBC driver manager and
# FreeTDS's driver for SQL Server, fonts for the offscreen picture, a virtual display for
# KIV_HOST_XVFB=1, xdg-open for the shell opens, and help2man for the manual pages.
main_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libsqlite3-dev libboost-dev
  unixodbc unixodbc-dev odbcinst tdsodbc
  xvfb xauth fonts-dejavu-core fonts-liberation
  locales xdg-utils help2man
)

# Testing in addition: GoogleTest and the benchmark library, the ODBC engine's drivers and the
# throwaway PostgreSQL server of its tests (and libpq, the floor of the ODBC benchmark), the
# formatter, the SVG rasteriser of the icon tests, the tools that build and check the Debian
# package (lintian, the AppStream validator, debootstrap for the clean-system install), sqlite3
# and git for scripts, and the browser the web panel's test drives (headless;
# its driver comes from npm, see below).
test_packages=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsqliteodbc odbc-postgresql postgresql libpq-dev
  clang-format librsvg2-bin
  dpkg-dev desktop-file-utils lintian appstream debootstrap
  sqlite3 git
  chromium
)

packages=("${main_packages[@]}")
tests=0
case "${1:-}" in
  '') ;;
  --tests) packages+=("${test_packages[@]}"); tests=1 ;;
  --list)
    case "${2:-}" in
      main) printf '%s\n' "${main_packages[@]}" ;;
      tests) printf '%s\n' "${test_packages[@]}" ;;
      *) echo "usage: $0 --list main|tests" >&2; exit 2 ;;
    esac
    exit 0 ;;
  *) echo "usage: $0 [--tests | --list main|tests]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Node.js and npm run the T-SQL grammar that checks the SQL Server scripts (tests/sql) and the
# web panel's browser test (tests/serve/web, playwright-core driving Debian's chromium; no
# browser is downloaded). Each test installs its npm packages from its own lock file when it
# runs. A Node.js installed from elsewhere already brings npm; Debian's packages serve when
# there is none.
if [ "$tests" = 1 ] && { ! command -v node >/dev/null || ! command -v npm >/dev/null; }; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
fi
