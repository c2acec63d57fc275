#!/usr/bin/env bash
# Prepares the sample association database build/sample/norvale.db, the host values that open
# it (build/sample/host.args, with the sample members for the record chooser) and the API client
# "portal" of kiv-serve, allowed the rule group WEB, whose token goes to build/sample/portal.token
# (readable by its owner only). Expects a built tree (scripts/run.sh builds it first).
# An installed copy is used with KIV_SQL=/usr/bin/kiv-sql KIV_SERVE=/usr/bin/kiv-serve
# KIV_SQL_DIR=/usr/share/norvale/sql KIV_SAMPLE_DIR=FOLDER.
# With --database-only only the database is made (no host values, no API client): the package's
# sample database, which kiv-host offers in its connection dialog.
set -euo pipefail
database_only=0
[ "${1:-}" = --database-only ] && database_only=1
cd "$(dirname "$0")/.."

out="${KIV_SAMPLE_DIR:-build/sample}"
sqltool="${KIV_SQL:-build/bin/kiv-sql}"
serve="${KIV_SERVE:-build/bin/kiv-serve}"
sqldir="${KIV_SQL_DIR:-sql}"

mkdir -p "$out"
db="$(cd "$out" && pwd)/norvale.db"
rm -f "$db"
"$sqltool" --create -S "$db"
for script in embedded/host_tables.sql embedded/KIV_install.sql embedded/KIV_fixed_text.sql \
    sample/sample_association.sql; do
  "$sqltool" -S "$db" -i "$sqldir/$script" --quiet >/dev/null
done
[ "$database_only" = 1 ] && exit 0

# The token is printed once; only its hash is in the database.
(umask 077 && "$serve" -S "$db" --add-client portal --groups WEB > "$out/portal.token")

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
echo "Token of the API client \"portal\": $out/portal.token"
