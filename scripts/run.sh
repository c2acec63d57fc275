#!/usr/bin/env bash
# Bootstraps the machine for the main command (scripts/bootstrap.sh without --tests), builds the
# programs, prepares the sample database and runs the host application with the alert panel.
# Extra arguments go to kiv-host.
#
# With a display the host opens its window. Without one it runs a short script offscreen
# instead (start, init, dump), prints the JSON document and saves a picture of the panel to
# build/sample/panel.png. KIV_HOST_XVFB=1 runs the window on a virtual display (xvfb-run) anyway.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/bootstrap.sh
cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target programs

mkdir -p build/sample
if [ -f scripts/prepare-sample.sh ]; then
  if ! bash scripts/prepare-sample.sh; then
    echo "run.sh: preparing the sample database failed; the host starts without it" >&2
  fi
fi

args=(--control KIV.ctlKIV)
. scripts/host-args.sh
read_host_args build/sample/host.args

host=./build/bin/kiv-host
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$host" "${args[@]}" "$@"
fi
if [ "${KIV_HOST_XVFB:-0}" = 1 ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a "$host" "${args[@]}" "$@"
fi

echo "run.sh: no display; running the panel offscreen instead" >&2
script=build/sample/demo.script
printf '%s\n' '# start the panel, let it read its values, and record what it shows' \
  'control' 'init' 'dump' > "$script"
rm -f build/sample/panel.png
status=0
"$host" --script "$script" --dump --screenshot build/sample/panel.png "${args[@]}" "$@" || status=$?
if [ -f build/sample/panel.png ]; then
  echo "run.sh: picture of the panel: build/sample/panel.png" >&2
fi
exit "$status"
