#!/usr/bin/env bash
# Soak run: several panels (kiv-host in script mode) on one embedded database while another
# process keeps editing the rules and the schema of their table. Every panel moves through
# records of its own; its rules return a row and write an output-table row that both name the
# record. Checks:
#   - no message box and no error event in any panel;
#   - every alert a panel shows names the record it is on (no row of another panel or of an
#     earlier record), and both rules' alerts are there;
#   - no output rows and no session rows are left when the panels have ended;
#   - every panel ends within the time limit;
# and prints the mean time per record change of each panel.
#
# With -r, a second phase follows: streams of numbered writes, each by a kiv-sql of its own, go
# to the embedded database while another kiv-sql keeps a connection open on it, and to a
# throwaway PostgreSQL server through ODBC; meanwhile the database file is replaced by a copy of
# itself (moved over its name) and the server is restarted. Checks: every write reported done is
# in the current database, or in the old file when it was done before the replacement (the old
# file is kept under a second name to look), none but those of the copy is in both, every write
# begun after the replacement is in the current file, the current file passes its integrity
# check, and every write the server acknowledged is there after the restart.
#
#   tests/soak/soak.sh [-p PANELS] [-n CHANGES] [-t SECONDS] [-b BUILD_DIR] [-k] [-r]
#     -p panels (default 4), -n record changes per panel (default 100), -t time limit per panel
#     (default 300), -b the build folder holding bin/kiv-host and bin/kiv-sql (default build),
#     -k keep the work folder (database, scripts, event logs) and print where it is,
#     -r add the phase of the replaced file and the restarted server.
set -euo pipefail

panels=4 changes=100 limit=300 build=build keep=0 replace=0
while getopts "p:n:t:b:kr" opt; do
  case $opt in
    p) panels=$OPTARG ;;
    n) changes=$OPTARG ;;
    t) limit=$OPTARG ;;
    b) build=$OPTARG ;;
    k) keep=1 ;;
    r) replace=1 ;;
    *) sed -n '2,25p' "$0"; exit 2 ;;
  esac
done
for n in "$panels" "$changes" "$limit"; do
  [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "soak: counts must be positive numbers" >&2; exit 2; }
done
root=$(cd "$(dirname "$0")/../.." && pwd)
[[ $build = /* ]] || build="$root/$build"
host="$build/bin/kiv-host" sql="$build/bin/kiv-sql"
[ -x "$host" ] && [ -x "$sql" ] || { echo "soak: build kiv-host and kiv-sql first ($build)" >&2; exit 2; }

work=$(mktemp -d)
editor_pid= holder_pid= pg_started=0 pgdir=
pg_bin=/usr/lib/postgresql/15/bin
# The server refuses to run as root: then it runs as "nobody".
# (Without the soak's own descriptors: the server must not hold the pipe of the open connection.)
pg() { if [ "$(id -u)" = 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups "$@" 7>&-; else "$@" 7>&-; fi; }
cleanup() {
  if [ -n "$editor_pid" ]; then kill "$editor_pid" 2>/dev/null || true; wait "$editor_pid" 2>/dev/null || true; fi
  if [ -n "$holder_pid" ]; then kill "$holder_pid" 2>/dev/null || true; wait "$holder_pid" 2>/dev/null || true; fi
  if [ "$pg_started" = 1 ]; then pg "$pg_bin/pg_ctl" -D "$pgdir/data" -m immediate -w stop >/dev/null 2>&1 || true; fi
  if [ -n "$pgdir" ]; then rm -rf "$pgdir"; fi
  if [ "$keep" = 1 ]; then echo "soak: work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
db="$work/soak.db"
export QT_QPA_PLATFORM=offscreen

q() { "$sql" -S "$db" -h -1 -Q "$1"; }
"$sql" --create -S "$db"
for script in host_tables.sql KIV_install.sql KIV_fixed_text.sql; do
  "$sql" -S "$db" -i "$root/sql/embedded/$script" >/dev/null
done
q "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
   values ('select ''D '' || {id} as KEYWORD, ''direct'' as DESCRIPTION, 1 as RANK', 1, 'direct', 'SQL', 'D', '')" >/dev/null
q "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
   values ('insert into dbo.tkiv_AlertOutput (OWNER_SPID, EVENT_TYPE, KEY_VALUE, RANK, KEYWORD, DESCRIPTION)
            values (@@spid, ''ID'', {id}, 2, ''O '' || {id}, ''output'')', 1, 'output', 'SQL', 'O', '')" >/dev/null
# The rule the editor keeps changing.
q "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
   values ('select ''E '' || {id} as KEYWORD, ''edited'' as DESCRIPTION, 3 as RANK', 1, 'edited', 'SQL', 'E', '')" >/dev/null

values=(--value "lvSession.SQLHostName=$db" --value lvSession.SQLDatabase=IMIS
  --value lvSession.SQLUserId=sa --value lvSession.UserId=MANAGER)
# A first start records the host's version, so that the panels start like any later day.
printf 'init\nclose\n' >"$work/first.script"
"$host" --script "$work/first.script" "${values[@]}" >/dev/null

for ((p = 1; p <= panels; p++)); do
  {
    echo "value lvSession.CurrentId=p${p}r0"
    echo init
    for ((k = 1; k <= changes; k++)); do
      echo "record p${p}r$k"
      echo dump
    done
    echo close
  } >"$work/panel$p.script"
done

# The editor: changes the third rule's text, switches it off and on, adds and drops a rule, and
# changes the schema of the rules' table (an index made and dropped), so that every panel's
# prepared statements are made again.
(
  i=0
  while :; do
    i=$((i + 1))
    q "update dbo.tkiv_AlertDefinitions set CRITERIA = 'select ''E '' || {id} as KEYWORD, ''edit $i'' as DESCRIPTION, 3 as RANK' where ALERT_ID = 'E'" >/dev/null
    q "update dbo.tkiv_AlertDefinitions set ENABLED = 1 - ENABLED where ALERT_ID = 'E'" >/dev/null
    q "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
       values ('select ''E '' || {id} as KEYWORD, ''added'' as DESCRIPTION', 1, 'added', 'SQL', 'A', '')" >/dev/null
    q "delete from dbo.tkiv_AlertDefinitions where ALERT_ID = 'A'" >/dev/null
    q "create index SoakEdited on dbo.tkiv_AlertDefinitions (ALERT_ID)" >/dev/null
    q "drop index SoakEdited" >/dev/null
  done
) >"$work/editor.log" 2>&1 &
editor_pid=$!

pids=()
for ((p = 1; p <= panels; p++)); do
  (
    start=$(date +%s%N)
    status=0
    timeout "$limit" "$host" --script "$work/panel$p.script" --dump "${values[@]}" \
      >"$work/panel$p.json" 2>"$work/panel$p.err" || status=$?
    echo "$status $(( ($(date +%s%N) - start) / 1000000 ))" >"$work/panel$p.result"
  ) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
kill "$editor_pid" 2>/dev/null || true
wait "$editor_pid" 2>/dev/null || true
editor_pid=

failures=0
for ((p = 1; p <= panels; p++)); do
  read -r status millis <"$work/panel$p.result"
  if [ "$status" != 0 ]; then
    [ "$status" = 124 ] && why="did not end within ${limit}s" || why="ended with status $status"
    echo "panel $p: $why: $(head -c 300 "$work/panel$p.err")"
    failures=$((failures + 1))
  fi
  # One line per event; the k-th dump follows the move to record p<p>r<k>.
  report=$(awk -v p="$p" '
    /"event":"MessageBox"/ { boxes++; if (boxes <= 3) print "box: " $0 }
    /"event":"Error"/ { errors++; if (errors <= 3) print "error: " $0 }
    /"event":"Dump"/ {
      k++; id = "p" p "r" k; rest = $0; seen = ""
      while (match(rest, /"text":"[DOE] [^"]*"/)) {
        text = substr(rest, RSTART + 8, RLENGTH - 9); rest = substr(rest, RSTART + RLENGTH)
        if (substr(text, 3) != id) { foreign++; if (foreign <= 3) print "record " id " shows " text }
        seen = seen substr(text, 1, 1)
      }
      if (index(seen, "D") == 0 || index(seen, "O") == 0) {
        missing++; if (missing <= 3) print "record " id " lacks an alert (shows " seen ")"
      }
    }
    END {
      printf "summary %d %d %d %d %d\n", k, boxes, errors, foreign, missing
    }' "$work/panel$p.json")
  read -r _ dumps boxes errors foreign missing < <(grep '^summary' <<<"$report")
  grep -v '^summary' <<<"$report" | sed "s/^/panel $p: /" || true
  per=$(( dumps > 0 ? millis / dumps : 0 ))
  echo "panel $p: $dumps record changes, $boxes boxes, $errors errors, $foreign foreign alerts, $missing incomplete, ${per} ms per change"
  if [ "$dumps" != "$changes" ] || [ "$boxes" != 0 ] || [ "$errors" != 0 ] || [ "$foreign" != 0 ] ||
    [ "$missing" != 0 ]; then
    failures=$((failures + 1))
  fi
done

left_rows=$(q "select count(*) as n from tkiv_AlertOutput" | tail -n1)
left_sessions=$(q "select count(*) as n from kivsys_sessions" | tail -n1)
echo "left behind: $left_rows output rows, $left_sessions sessions"
[ "$left_rows" = 0 ] || failures=$((failures + 1))
# The count runs on a session of its own.
[ "$left_sessions" = 1 ] || failures=$((failures + 1))

replace_phase() {
  local kept="$work/kept.db" copy="$work/copy.db"
  q "create table SoakWrites (N int)" >/dev/null
  # The throwaway server, its driver list and a data source of the soak's own.
  # A folder of its own, which the server's user may enter.
  pgdir=$(mktemp -d)
  mkdir -p "$work/odbc"
  [ "$(id -u)" = 0 ] && chown nobody:nogroup "$pgdir"
  pg "$pg_bin/initdb" -D "$pgdir/data" -U postgres -A trust -E UTF8 --no-sync >/dev/null
  pg_start() { pg "$pg_bin/pg_ctl" -D "$pgdir/data" -l "$pgdir/log" -w -o "-k $pgdir -c listen_addresses= -c fsync=off" start >/dev/null; }
  pg_start && pg_started=1
  printf '[PostgreSQL]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n' >"$work/odbc/odbcinst.ini"
  printf '[soakpg]\nDriver=PostgreSQL\nServername=%s\nPort=5432\nDatabase=postgres\n' "$pgdir" >"$work/odbc/odbc.ini"
  export ODBCSYSINI="$work/odbc" ODBCINSTINI=odbcinst.ini ODBCINI="$work/odbc/odbc.ini" KIV_SQL_PASSWORD=none
  pgq() { "$sql" -S soakpg -U postgres -Q "$1"; }
  pgq "create table soak_writes (n int)" >/dev/null

  # Another connection open on the file all along, as an idle panel's is.
  mkfifo "$work/holder.in"
  "$sql" -S "$db" <"$work/holder.in" >/dev/null 2>&1 &
  holder_pid=$!
  exec 7>"$work/holder.in"
  echo "select count(*) from SoakWrites" >&7

  # The writers: each write a kiv-sql of its own; a write is done when kiv-sql ends with 0.
  # The number of the file's replacement when the write began goes with it.
  for target in file server; do
    (
      n=0
      while [ ! -e "$work/stop" ]; do
        n=$((n + 1))
        begun=$([ -e "$work/replaced" ] && echo after || echo before)
        if [ $target = file ]; then
          "$sql" -S "$db" -Q "insert into SoakWrites values ($n)" >/dev/null 2>&1 && echo "$n $begun"
        else
          pgq "insert into soak_writes values ($n)" >/dev/null 2>&1 && echo "$n"
        fi
      done >"$work/$target.done"
    ) &
    writer_pids+=($!)
  done
  sleep 2
  # The file: a copy of itself made while the writes go on, moved over its name; the old file
  # stays reachable under a second name.
  q "vacuum into '$copy'" >/dev/null
  snap_rows=$("$sql" -S "$copy" -Q "select N from SoakWrites" | tail -n +2 | sort -n | uniq)
  ln "$db" "$kept"
  mv "$copy" "$db"
  touch "$work/replaced"
  # The server: stopped the fast way and started again.
  pg "$pg_bin/pg_ctl" -D "$pgdir/data" -m fast -w stop >/dev/null
  sleep 1
  pg_start
  sleep 2
  touch "$work/stop"
  for pid in "${writer_pids[@]}"; do wait "$pid"; done
  echo "select count(*) from SoakWrites" >&7
  exec 7>&-
  wait "$holder_pid" 2>/dev/null || true
  holder_pid=

  local lost=0 both=0 late=0 file_done server_done server_lost in_copy
  local now_rows old_rows
  now_rows=$(q "select N from SoakWrites" | tail -n +2 | sort -n | uniq)
  old_rows=$("$sql" -S "$kept" -Q "select N from SoakWrites" | tail -n +2 | sort -n | uniq)
  file_done=$(wc -l <"$work/file.done")
  while read -r n begun; do
    in_now=$(grep -cx "$n" <<<"$now_rows" || true)
    in_old=$(grep -cx "$n" <<<"$old_rows" || true)
    in_copy=$(grep -cx "$n" <<<"$snap_rows" || true)
    # A write in the copy is in both files; any other write in one of them only.
    [ $((in_now + in_old)) = 0 ] && lost=$((lost + 1))
    [ $((in_now + in_old - in_copy)) -gt 1 ] && both=$((both + 1))
    [ "$begun" = after ] && [ "$in_now" = 0 ] && late=$((late + 1))
  done <"$work/file.done"
  integrity=$(q "pragma integrity_check" | tail -n1)
  server_done=$(wc -l <"$work/server.done")
  server_lost=$(comm -23 <(sort -u "$work/server.done") \
    <(pgq "select n from soak_writes" | tail -n +2 | sort -u) | wc -l)
  echo "replaced file: $file_done writes done, $lost in neither file, $both in both, $late begun after the replacement but not in the current file, integrity $integrity"
  echo "restarted server: $server_done writes done, $server_lost not found after the restart"
  [ "$lost" = 0 ] && [ "$both" = 0 ] && [ "$late" = 0 ] && [ "$integrity" = ok ] &&
    [ "$server_lost" = 0 ] && [ "$file_done" -gt 0 ] && [ "$server_done" -gt 0 ] || failures=$((failures + 1))
}
writer_pids=()
if [ "$replace" = 1 ]; then replace_phase; fi

if [ "$failures" != 0 ]; then
  echo "soak: FAILED ($failures failed checks)"
  exit 1
fi
echo "soak: passed ($panels panels x $changes record changes$([ "$replace" = 1 ] && echo ", a replaced file and a restarted server"))"
