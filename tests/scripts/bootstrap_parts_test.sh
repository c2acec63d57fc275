#!/usr/bin/env bash
# The main command's packages hold nothing that only the tests need, the two parts do not
# overlap, and run.sh installs the first part alone while test.sh installs both.
set -euo pipefail
root="$1"
fail() { echo "FAILED: $*" >&2; exit 1; }

main="$(bash "$root/scripts/bootstrap.sh" --list main)"
tests="$(bash "$root/scripts/bootstrap.sh" --list tests)"
[ -n "$main" ] && [ -n "$tests" ] || fail "a list is empty"

# Packages that serve only the tests, the packaging check or the icon generation, and one that
# nothing uses.
for p in libgtest-dev libgmock-dev googletest libbenchmark-dev postgresql odbc-postgresql \
    libsqliteodbc clang-format librsvg2-bin dpkg-dev desktop-file-utils libqt6svg6 chromium; do
  if grep -qx "$p" <<<"$main"; then fail "the main command's list holds $p"; fi
done
# What building and showing the panel needs stays in the main list.
for p in cmake qt6-base-dev qt6-qpa-plugins libsqlite3-dev unixodbc-dev tdsodbc; do
  grep -qx "$p" <<<"$main" || fail "the main command's list lacks $p"
done
overlap="$(comm -12 <(sort <<<"$main") <(sort <<<"$tests"))"
[ -z "$overlap" ] || fail "in both lists: $overlap"

grep -Eq '^\./scripts/bootstrap\.sh$' "$root/scripts/run.sh" ||
  fail "run.sh does not install the main command's part alone"
grep -Eq '^\./scripts/bootstrap\.sh --tests$' "$root/scripts/test.sh" ||
  fail "test.sh does not install the tests' part"
if bash "$root/scripts/bootstrap.sh" --bogus 2>/dev/null; then fail "an unknown option passed"; fi
echo "bootstrap parts: ok"
