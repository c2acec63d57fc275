#!/usr/bin/env bash
# Prepares the sample association database build/sample/norvale.db and the host values that
# open it (build/sample/host.args, with the sample members for the record chooser). Expects a
# built tree (scripts/run.sh builds it first).
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/sample
db="$PWD/$out/norvale.db"
sqltool=build/bin/kiv-sql

mkdir -p "$out"
rm -f "$db"
"$sqltool" --create -S "$db"
for script in sql/embedded/host_tables.sql sql/embedded/KIV_install.sql sql/embedded/KIV_fixed_text.sql; do
  "$sqltool" -S "$db" -i "$script" >/dev/null
done
"$sqltool" -S "$db" -i sql/sample/sample_association.sql >/dev/null

cat > "$out/host.args" <<ARGS
--value lvSession.SQLHostName=$db
--value lvSession.SQLDatabase=IMIS
--value lvSession.SQLUserId=sa
--value lvSession.LevelSystem=8
--value lvSession.UserId=MANAGER
--value lvSession.CurrentId=1001
--value lvSession.MasterVersion=10.6.15
--record 1001
--record 1002
--record 1003
ARGS
echo "Sample database: $db"
