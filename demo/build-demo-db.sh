#!/usr/bin/env bash
# Builds the demo database from scratch at the given path (default: build/zorvel-demo.db):
# the ERP tables the service reads, declared with SQL Server type names, and their seed data.
# The result is the same on every run.
#
# schema.sql and then every seed/*.sql, in name order, run in one sqlite3 session and one
# transaction: foreign keys stay on throughout, and the build takes a few seconds. Seed files share
# nothing but the tables (each drops its own temporary tables). The file is built beside the target and moved into place
# only when it is complete and passes check-demo-db.sh (storage conventions and foreign keys).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../build/zorvel-demo.db}"
mkdir -p "$(dirname "$out")"
tmp="$out.building"
rm -f "$tmp" "$tmp-journal"
trap 'rm -f "$tmp" "$tmp-journal"' EXIT

# sqlite3 names the failing line but not the file, so each file is announced and the log is shown
# when the build fails.
if ! log="$({
    echo "PRAGMA foreign_keys = ON;"
    echo "BEGIN;"
    for sql in "$here/schema.sql" "$here"/seed/*.sql; do
        [ -e "$sql" ] || continue
        echo ".print 'running ${sql#"$here"/}'"
        echo ".read '$sql'"
    done
    echo "COMMIT;"
} | sqlite3 -bail "$tmp" 2>&1)"; then
    printf '%s\n' "$log" >&2
    exit 1
fi

"$here/check-demo-db.sh" "$tmp"
sqlite3 "$tmp" 'VACUUM;'
rm -f "$out" "$out-journal"
mv "$tmp" "$out"
trap - EXIT
echo "demo database: $out"
