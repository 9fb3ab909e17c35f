#!/usr/bin/env bash
# Builds the demo database from scratch at the given path (default: build/zorvel-demo.db):
# the ERP tables the service reads, declared with SQL Server type names, and their seed data.
# The result is the same on every run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../build/zorvel-demo.db}"
rm -f "$out" "$out-journal"
sqlite3 -bail "$out" < "$here/schema.sql"
for seed in "$here"/seed/*.sql; do
    [ -e "$seed" ] || continue
    sqlite3 -bail "$out" < "$seed"
done
echo "demo database: $out"
