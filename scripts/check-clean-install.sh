#!/usr/bin/env bash
# Installs the built Debian package (default: build/norvale_*.deb, made by check-package.sh) in a
# clean Debian 12 tree, as a user's fresh system gets it: apt resolves its dependencies from the
# Debian archive, the panel runs offscreen on the installed sample database, and purging leaves
# none of the package's files. The tree comes from `debootstrap --variant=minbase`, made once and
# kept in KIV_CHROOT_CACHE (default ~/.cache/norvale), with apt's downloads kept beside it.
# Skipped (exit 0, with a note) without debootstrap, root, or the Debian archive's network.
set -euo pipefail
cd "$(dirname "$0")/.."
deb="$(ls "${1:-build}"/norvale_*.deb 2>/dev/null | head -n1 || true)"
mirror="${KIV_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
cache="${KIV_CHROOT_CACHE:-$HOME/.cache/norvale}"
skip() { echo "check-clean-install: skipped: $*"; exit 0; }
fail() { echo "check-clean-install: $*" >&2; exit 1; }

[ -n "$deb" ] || fail "no package in ${1:-build} (scripts/check-package.sh makes it)"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"
[ "$(id -u)" = 0 ] || skip "a chroot needs root"
if ! timeout 15 bash -c "exec 3<>/dev/tcp/$(sed -E 's|^[a-z]+://([^/:]+).*|\1|' <<<"$mirror")/80" \
    2>/dev/null; then
  skip "the Debian archive ($mirror) cannot be reached"
fi

base="$cache/bookworm-minbase.tar"
mkdir -p "$cache/apt-archives/partial"
if [ ! -s "$base" ]; then
  echo "check-clean-install: making the clean Debian 12 tree (once)"
  fresh="$(mktemp -d)"
  # A tree that cannot be made says nothing about the package: the machine cannot run the check.
  debootstrap --variant=minbase bookworm "$fresh" "$mirror" >/dev/null ||
    { rm -rf "$fresh"; skip "debootstrap could not make a Debian 12 tree here"; }
  tar -C "$fresh" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$fresh"
fi

root="$(mktemp -d)"
mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  # Never delete through a mount that is still there.
  if ! grep -qF " $root/" /proc/mounts; then rm -rf "$root"; fi
}
trap cleanup EXIT
tar -C "$root" -xf "$base"
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
# A terminal device of the tree's own, for apt's log.
mkdir -p "$root/dev/pts"
if mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" 2>/dev/null; then
  mounted+=("$root/dev/pts")
fi
mount --bind "$cache/apt-archives" "$root/var/cache/apt/archives" &&
  mounted+=("$root/var/cache/apt/archives")
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No services start in the tree; apt's downloads are kept in a folder owned by root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
mkdir -m 700 "$root/tmp/runtime"
cp "$deb" "$root/tmp/norvale.deb"
in_tree() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  XDG_RUNTIME_DIR=/tmp/runtime DEBIAN_FRONTEND=noninteractive "$@"; }
apt=(apt-get -qq -o APT::Sandbox::User=root)

in_tree "${apt[@]}" update >/dev/null || skip "apt in the tree cannot reach the Debian archive"
in_tree "${apt[@]}" install -y --no-install-recommends /tmp/norvale.deb >/dev/null ||
  fail "the package does not install in a clean Debian 12"
in_tree kiv-sql --version >/dev/null || fail "kiv-sql does not run"

# The panel offscreen on the installed sample database (a copy: the installed one is read-only).
in_tree cp /usr/share/norvale/sample/norvale.db /tmp/sample.db
printf '%s\n' control init dump >"$root/tmp/demo.script"
in_tree kiv-host --script /tmp/demo.script --dump --control KIV.ctlKIV \
  --value lvSession.SQLHostName=/tmp/sample.db --value lvSession.SQLDatabase=IMIS \
  --value lvSession.SQLUserId=sa --value lvSession.CurrentId=1001 >"$root/tmp/dump.json" ||
  fail "the installed panel failed: $(cat "$root/tmp/dump.json")"
grep -q '"SetWindowTitle"' "$root/tmp/dump.json" || fail "the panel showed no record"

files="$(in_tree dpkg-query -L norvale | grep -v '^/\.$' || true)"
in_tree "${apt[@]}" purge -y norvale >/dev/null || fail "the package does not purge"
left=""
while IFS= read -r f; do
  [ -n "$f" ] || continue
  # Folders shared with other packages stay; the package's own files must not.
  if [ -e "$root$f" ] && [ ! -d "$root$f" ]; then left+=" $f"; fi
done <<<"$files"
[ -z "$left" ] || fail "purge left files:$left"
for d in /usr/share/norvale /usr/share/doc/norvale; do
  [ ! -e "$root$d" ] || fail "purge left $d"
done
echo "check-clean-install: $(basename "$deb") installs, runs the sample and purges in Debian 12"
