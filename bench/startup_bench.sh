#!/usr/bin/env bash
# Start-up of the panel in kiv-host (create the control, start it on the sample member, draw the
# first page into a picture) against a minimal Qt window with one label and one button that is
# drawn the same way, into a picture of the same size (startup_window). Both run offscreen, RUNS
# times each in turns; the figures are the medians of the processor time (user + system) and of
# the elapsed time /usr/bin/time reports, and their ratios (target: processor time at most 1.3).
#
#   bench/startup_bench.sh [RUNS]      (after a build with the benchmarks; default 30 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}
bin=build/bin
for program in kiv-host kiv-sql startup_window; do
  [ -x "$bin/$program" ] || { echo "startup_bench: build $program first" >&2; exit 2; }
done
[ -f build/sample/host.args ] || ./scripts/prepare-sample.sh >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' control init > "$work/start.script"
args=()
while read -r option value; do  # "--value FIELD=TEXT" and "--record ID", one a line
  args+=("$option" "$value")
done < build/sample/host.args

# Appends "cpu elapsed" of one run of the command to the file named first.
measure() {
  local out=$1
  shift
  /usr/bin/time -f '%U %S %e' -o "$work/time" "$@" >/dev/null 2>&1 || {
    echo "startup_bench: failed: $*" >&2
    exit 1
  }
  awk '{ printf "%.3f %.3f\n", $1 + $2, $3 }' "$work/time" >> "$out"
}

median() {  # of column $2 of file $1
  sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

mean() {  # of column $2 of file $1
  awk -v c="$2" '{ s += $c } END { printf "%.4f\n", NR ? s / NR : 0 }' "$1"
}

# One untimed run each, so that both start from a warm file cache.
measure "$work/warm" "$bin/kiv-host" --script "$work/start.script" --screenshot "$work/panel.png" "${args[@]}"
measure "$work/warm" "$bin/startup_window" "$work/window.png"
for ((i = 0; i < runs; i++)); do
  measure "$work/panel" "$bin/kiv-host" --script "$work/start.script" --screenshot "$work/panel.png" "${args[@]}"
  measure "$work/window" "$bin/startup_window" "$work/window.png"
done
panel_cpu=$(median "$work/panel" 1)
panel_wall=$(median "$work/panel" 2)
window_cpu=$(median "$work/window" 1)
window_wall=$(median "$work/window" 2)
# /usr/bin/time counts processor time in steps of 10 ms, so the medians move in such steps; the
# means over the runs are finer.
panel_cpu_mean=$(mean "$work/panel" 1)
window_cpu_mean=$(mean "$work/window" 1)
awk -v pc="$panel_cpu" -v pw="$panel_wall" -v wc="$window_cpu" -v ww="$window_wall" -v n="$runs" \
  -v pm="$panel_cpu_mean" -v wm="$window_cpu_mean" 'BEGIN {
  printf "start-up, median of %d runs: panel %.3f s processor, %.3f s elapsed; ", n, pc, pw
  printf "minimal window %.3f s processor, %.3f s elapsed\n", wc, ww
  printf "mean processor time: panel %.4f s, minimal window %.4f s, ratio %.2f\n", pm, wm,
    (wm > 0 ? pm / wm : 0)
  printf "startup cpu_ratio=%.2f wall_ratio=%.2f\n", (wc > 0 ? pc / wc : 0), (ww > 0 ? pw / ww : 0)
}'
