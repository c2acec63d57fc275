#!/usr/bin/env bash
# Builds the Debian package from a built tree (default: build, configured with
# -DKIV_HARDENING=ON) and checks it as a user would get it: its dependencies, the run paths of its
# programs and libraries, their hardening and the libraries they load, its Debian documents,
# lintian (when installed), and the installed programs themselves, extracted into a temporary
# folder: kiv-host --version, kiv-sql --version, and the panel offscreen on a sample database
# made with the installed kiv-sql and SQL scripts.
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
for needed in libqt6widgets6 libqt6core6 libsqlite3-0 libodbc2 qt6-qpa-plugins libc6 \
    fonts-liberation fonts-dejavu-core; do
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
# The private libraries live in the architecture's own folder, outside ldconfig's.
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)"
libdir="usr/lib/$multiarch/norvale"
for program in kiv-host kiv-sql kiv-serve; do
  [ "$(runpath "$root/usr/bin/$program")" = "\$ORIGIN/../lib/$multiarch/norvale" ] ||
    fail "$program has run path '$(runpath "$root/usr/bin/$program")'"
done
libs=(libKIV.so libKIVDetail.so libkivplatform.so libkivplatformcore.so)
for lib in "${libs[@]}"; do
  [ -f "$root/$libdir/$lib" ] || fail "missing /$libdir/$lib"
  [ "$(runpath "$root/$libdir/$lib")" = '$ORIGIN' ] ||
    fail "$lib has run path '$(runpath "$root/$libdir/$lib")'"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -Eq '(postinst|postrm|triggers)$' &&
  fail "the package has maintainer scripts or triggers (ldconfig is not needed)"

# Hardening: stack protector, fortified calls, read-only relocations, immediate binding.
# With fortification the compiler calls the checked form of the printf family always (and of
# memcpy and the like where it knows the buffer's size), so no plain printf may remain, and the
# package as a whole must call checked functions.
always_checked='printf|fprintf|sprintf|snprintf|vprintf|vfprintf|vsprintf|vsnprintf'
checked=0
for file in usr/bin/kiv-host usr/bin/kiv-sql usr/bin/kiv-serve "${libs[@]/#/$libdir/}"; do
  elf="$root/$file"
  readelf -d "$elf" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' || fail "/$file is not bound immediately"
  readelf -lW "$elf" | grep -q GNU_RELRO || fail "/$file has no read-only relocations"
  symbols="$(readelf --dyn-syms -W "$elf")"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "/$file has no stack protector"
  if grep -Eq " ($always_checked)@" <<<"$symbols"; then fail "/$file is not fortified"; fi
  if grep -Eq ' __[a-z]+_chk@' <<<"$symbols"; then checked=1; fi
done
[ "$checked" = 1 ] || fail "no file of the package calls fortified functions"
# kiv-sql is a server tool: no widgets, OpenGL or X; kiv-host loads no test library.
loaded() { env -u LD_LIBRARY_PATH ldd "$root/usr/bin/$1"; }
if loaded kiv-sql | grep -Ei 'Qt6(Widgets|Gui|OpenGL)|lib(GL|GLX|OpenGL|EGL|X11|xcb)[.-]'; then
  fail "kiv-sql loads libraries of the desktop"
fi
if loaded kiv-host | grep -i 'Qt6Test'; then fail "kiv-host loads Qt Test"; fi
if grep -rlF "$build" "$root" >/dev/null; then
  fail "files refer to the build tree: $(grep -rlF "$build" "$root" | tr '\n' ' ')"
fi
for file in usr/share/doc/norvale/README.md usr/share/doc/norvale/icons/licenses \
    usr/share/doc/norvale/copyright usr/share/doc/norvale/changelog.Debian.gz \
    usr/share/man/man1/kiv-host.1.gz usr/share/man/man1/kiv-sql.1.gz \
    usr/share/man/man1/kiv-serve.1.gz usr/share/norvale/sample/norvale.db \
    usr/share/norvale/sql/KIV_install.sql usr/share/norvale/sql/embedded/KIV_install.sql \
    usr/share/applications/norvale-kiv-host.desktop \
    usr/share/metainfo/example.norvale.kiv_host.metainfo.xml; do
  [ -e "$root/$file" ] || fail "missing /$file"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/norvale-kiv-host.desktop"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic \
    "$root/usr/share/metainfo/example.norvale.kiv_host.metainfo.xml" >/dev/null ||
    fail "the AppStream metainfo is not valid"
fi
# lintian, Debian's own check: no errors and no warnings.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning --tag-display-limit 0 "$deb" >&2 ||
    fail "lintian reports errors or warnings"
else
  echo "check-package: lintian not installed, its check skipped (scripts/bootstrap.sh --tests)"
fi

unset LD_LIBRARY_PATH
upstream="${version%-*}"
[ "$("$root/usr/bin/kiv-host" --version)" = "kiv-host $upstream" ] || fail "kiv-host --version"
[ "$("$root/usr/bin/kiv-sql" --version)" = "kiv-sql $upstream" ] || fail "kiv-sql --version"
[ "$("$root/usr/bin/kiv-serve" --version)" = "kiv-serve $upstream" ] || fail "kiv-serve --version"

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
