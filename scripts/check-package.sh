#!/usr/bin/env bash
# Builds the Debian package from a built tree (default: build) and checks it as a user would get
# it: its dependencies, the run paths of its programs and libraries, and the installed programs
# themselves, extracted into a temporary folder: kiv-host --version, kiv-sql --version, and the
# panel offscreen on a sample database made with the installed kiv-sql and SQL scripts.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
fail() { echo "check-package: $*" >&2; exit 1; }

rm -f "$build"/norvale_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/norvale_*.deb)"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
version="$(dpkg-deb -f "$deb" Version)"
depends="$(dpkg-deb -f "$deb" Depends)"

# The shared libraries' packages come from dpkg-shlibdeps; the display plug-ins are named.
for needed in libqt6widgets6 libqt6core6 libsqlite3-0 libodbc2 qt6-qpa-plugins libc6; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
# Every dependency is present here, so the run below is what installing the package gives.
IFS=',' read -ra items <<<"$depends"
for item in "${items[@]}"; do
  name="$(sed -E 's/^ *//; s/[ (|].*//' <<<"$item")"
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' ||
    fail "dependency $name is not installed on this machine"
done

# Run paths relative to the files, nothing of the build tree.
runpath() { readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'; }
for program in kiv-host kiv-sql kiv-serve; do
  [ "$(runpath "$root/usr/bin/$program")" = '$ORIGIN/../lib/norvale' ] ||
    fail "$program has run path '$(runpath "$root/usr/bin/$program")'"
done
for lib in libKIV.so libKIVDetail.so libkivplatform.so libkivplatformcore.so; do
  [ -f "$root/usr/lib/norvale/$lib" ] || fail "missing /usr/lib/norvale/$lib"
  [ "$(runpath "$root/usr/lib/norvale/$lib")" = '$ORIGIN' ] ||
    fail "$lib has run path '$(runpath "$root/usr/lib/norvale/$lib")'"
done
if grep -rlF "$build" "$root" >/dev/null; then
  fail "files refer to the build tree: $(grep -rlF "$build" "$root" | tr '\n' ' ')"
fi
for file in usr/share/doc/norvale/README.md usr/share/doc/norvale/icons/licenses \
    usr/share/norvale/sql/KIV_install.sql usr/share/norvale/sql/embedded/KIV_install.sql \
    usr/share/applications/norvale-kiv-host.desktop; do
  [ -e "$root/$file" ] || fail "missing /$file"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/norvale-kiv-host.desktop"
fi

unset LD_LIBRARY_PATH
[ "$("$root/usr/bin/kiv-host" --version)" = "kiv-host $version" ] || fail "kiv-host --version"
[ "$("$root/usr/bin/kiv-sql" --version)" = "kiv-sql $version" ] || fail "kiv-sql --version"
[ "$("$root/usr/bin/kiv-serve" --version)" = "kiv-serve $version" ] || fail "kiv-serve --version"

KIV_SQL="$root/usr/bin/kiv-sql" KIV_SERVE="$root/usr/bin/kiv-serve" KIV_SQL_DIR="$root/usr/share/norvale/sql" \
  KIV_SAMPLE_DIR="$root/sample" bash scripts/prepare-sample.sh >/dev/null
args=(--control KIV.ctlKIV)
. scripts/host-args.sh
read_host_args "$root/sample/host.args"
printf '%s\n' control init dump >"$root/sample/demo.script"
"$root/usr/bin/kiv-host" --script "$root/sample/demo.script" --dump \
  --screenshot "$root/sample/panel.png" "${args[@]}" >"$root/sample/dump.json" ||
  fail "the installed panel failed: $(cat "$root/sample/dump.json")"
grep -q '"SetWindowTitle"' "$root/sample/dump.json" || fail "the panel showed no record"
[ -s "$root/sample/panel.png" ] || fail "no picture of the panel"
echo "check-package: $(basename "$deb") installs and runs"
