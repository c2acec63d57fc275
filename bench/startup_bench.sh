#!/usr/bin/env bash
# Start-up of the panel in kiv-host (create the control, start it on the sample member, draw the
# first page into a picture) against a yardstick that does the same work by hand
# (startup_yardstick): it opens the same database file through the SQLite C API, runs the
# statements the panel's start hands SQLite (listed once by running kiv-host with the
# startup_trace library preloaded), reads every value as text and draws the first page (the
# alerts' labels with their icons and buttons, the Refresh button, the position and overview
# texts, in the panel's fonts) into a picture of the panel's size. Both run offscreen, RUNS times
# each in turns; each run's processor time (user + system) and elapsed time are read exactly
# from the operating system. The figures are the medians, and the ratios the medians of the
# per-round ratios. The last line reads `startup_ratio=R` (processor time; target at most 1.2).
#
#   bench/startup_bench.sh [RUNS]      (after a build with the benchmarks; default 30 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}
bin=build/bin
for program in kiv-host kiv-sql startup_yardstick; do
  [ -x "$bin/$program" ] || { echo "startup_bench: build $program first" >&2; exit 2; }
done
trace=$bin/libstartup_trace.so
[ -f "$trace" ] || { echo "startup_bench: build startup_trace first" >&2; exit 2; }
[ -f build/sample/host.args ] || ./scripts/prepare-sample.sh >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' control init > "$work/start.script"
args=()
database="" record="" user=""
while read -r option value; do  # "--value FIELD=TEXT" and "--record ID", one a line
  args+=("$option" "$value")
  case "$value" in
    lvSession.SQLHostName=*) database=${value#*=} ;;
    lvSession.CurrentId=*) record=${value#*=} ;;
    lvSession.UserId=*) user=${value#*=} ;;
  esac
done < build/sample/host.args
panel=("$bin/kiv-host" --script "$work/start.script" --screenshot "$work/panel.png" "${args[@]}")

# The statements of the panel's start, as the embedded engine hands them to SQLite.
KIV_STATEMENT_LIST="$work/statements" LD_PRELOAD="$(realpath "$trace")" "${panel[@]}" \
  >/dev/null 2>&1 || { echo "startup_bench: the panel did not start" >&2; exit 1; }
yardstick=("$bin/startup_yardstick" "$work/statements" "$database" "$record" "$user"
           "$work/yardstick.png")

# Appends "cpu elapsed" of one run of the command to the file named first.
measure() {
  local out=$1
  shift
  python3 - "$@" >> "$out" <<'PY' || { echo "startup_bench: failed: $*" >&2; exit 1; }
import os, subprocess, sys, time
start = time.monotonic()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
elapsed = time.monotonic() - start
if os.waitstatus_to_exitcode(status) != 0:
    sys.exit(1)
print("%.5f %.5f" % (usage.ru_utime + usage.ru_stime, elapsed))
PY
}

median() {  # of column $2 of file $1
  sort -g -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

# One untimed run each, so that both start from a warm file cache.
measure "$work/warm" "${panel[@]}"
measure "$work/warm" "${yardstick[@]}"
for ((i = 0; i < runs; i++)); do
  measure "$work/panel" "${panel[@]}"
  measure "$work/yardstick" "${yardstick[@]}"
done
paste -d' ' "$work/panel" "$work/yardstick" |
  awk '{ printf "%.5f %.5f\n", ($3 > 0 ? $1 / $3 : 0), ($4 > 0 ? $2 / $4 : 0) }' > "$work/ratios"
statements=$(wc -l < "$work/statements")
awk -v pc="$(median "$work/panel" 1)" -v pw="$(median "$work/panel" 2)" \
  -v yc="$(median "$work/yardstick" 1)" -v yw="$(median "$work/yardstick" 2)" \
  -v rc="$(median "$work/ratios" 1)" -v rw="$(median "$work/ratios" 2)" -v n="$runs" \
  -v s="$statements" 'BEGIN {
  printf "start-up, median of %d runs: panel %.4f s processor, %.4f s elapsed; ", n, pc, pw
  printf "yardstick (%d statements) %.4f s processor, %.4f s elapsed\n", s, yc, yw
  printf "elapsed ratio %.2f\n", rw
  printf "startup_ratio=%.2f\n", rc
}'
