#!/usr/bin/env bash
# Tests the demo database build: it succeeds (which includes check-demo-db.sh), two builds dump
# identically, and the facts that demo/README.md documents for other tests to rely on still hold
# (row counts, filter counts, which deletes fail on a foreign key). Exits 1 on the first failure.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

"$here/build-demo-db.sh" "$work/a.db" >/dev/null
"$here/build-demo-db.sh" "$work/b.db" >/dev/null
sqlite3 "$work/a.db" .dump >"$work/a.sql"
sqlite3 "$work/b.db" .dump >"$work/b.sql"
cmp -s "$work/a.sql" "$work/b.sql" || fail "two builds differ: $(diff "$work/a.sql" "$work/b.sql" | head -5)"

# expect <value> <sql>: the query's single result must equal value.
expect() {
    local got
    got="$(sqlite3 "$work/a.db" "$2")"
    [ "$got" = "$1" ] || fail "$2 gave '$got', expected '$1'"
}

expect 28 'SELECT count(*) FROM "Estados"'
# The operation groups that make the first digit of a CFOP: only SP is the company's own state, EX is abroad.
expect 'EX|3,SP|1' 'SELECT group_concat("Estado" || '\''|'\'' || "GNT", '\'','\'') FROM (SELECT * FROM "Estados" WHERE "GNT" <> 2 ORDER BY "Estado")'
expect 26 'SELECT count(*) FROM "Estados" WHERE "GNT" = 2'
expect 6295 'SELECT count(*) FROM "Bairros"'
expect 600 'SELECT count(*) FROM "Bancos"'
expect 45 'SELECT count(*) FROM "CategEQP"'
expect 451 'SELECT count(*) FROM "Modelo"'
expect 1616 'SELECT count(*) FROM "Equipamento"'

# Filter counts quoted in the README (ASCII values, so SQLite's own case folding is enough here).
expect 84 'SELECT count(*) FROM "Bancos" WHERE "Banco" = '\''341'\'''
expect 84 'SELECT count(*) FROM "Bancos" WHERE upper("NomeBanco") = '\''BANCO DO BRASIL S.A.'\'''
expect 24 'SELECT count(*) FROM "Bancos" WHERE rtrim("Carteira") = '\''17'\'''
expect 180 'SELECT count(*) FROM "Bancos" WHERE "CodigoEmpresa" = '\''0002'\'''
expect 708 'SELECT count(*) FROM "Bairros" WHERE "UFE_SG" = '\''SP'\'''
expect 20 'SELECT count(*) FROM "Bairros" WHERE "UFE_SG" = '\''SP'\'' AND upper("BAI_NO") = '\''CENTRO'\'''
expect 151 'SELECT count(*) FROM "Bairros" WHERE upper("BAI_NO") = '\''CENTRO'\'''
expect 544 'SELECT count(*) FROM "Bairros" WHERE "BAI_NO" LIKE '\''VILA%'\'''
expect 3 'SELECT count(*) FROM "CategEQP" WHERE "GrupoEQP" LIKE '\''IMPRESSORA%'\'''
expect 2 'SELECT count(*) FROM "CategEQP" WHERE "GrupoEQP" LIKE '\''A_B%'\'''
expect 44 'SELECT count(*) FROM "CategEQP" WHERE "GrupoEQP" LIKE '\''%'\'''
expect 29 'SELECT count(*) FROM "Modelo" WHERE "NomeMDL" LIKE '\''HP%'\'''
expect 450 'SELECT count(*) FROM "Modelo" WHERE "NomeMDL" LIKE '\''%'\'''

# delete_outcome <table> <key column> <key> <ok|refused>, each on a fresh copy.
delete_outcome() {
    cp "$work/a.db" "$work/d.db"
    local out
    out="$(sqlite3 "$work/d.db" "PRAGMA foreign_keys = ON; DELETE FROM \"$1\" WHERE \"$2\" = $3; SELECT changes();" 2>&1 || true)"
    case "$4" in
    ok) [ "$out" = 1 ] || fail "deleting $1 $3 should succeed, got: $out" ;;
    refused) [[ "$out" == *"FOREIGN KEY constraint failed"* ]] || fail "deleting $1 $3 should be refused, got: $out" ;;
    esac
}
delete_outcome Bancos IdBanco 1 refused
delete_outcome Bancos IdBanco 2 ok
delete_outcome Bairros IdBairro 3 refused
delete_outcome Bairros IdBairro 1 ok
delete_outcome CategEQP IdCatEQP 1 refused
delete_outcome CategEQP IdCatEQP 31 refused
delete_outcome CategEQP IdCatEQP 33 ok
delete_outcome Modelo IdMDL 1 refused
delete_outcome Modelo IdMDL 2 ok

# The referencing rules behind those keys hold for every row.
expect 0 'SELECT count(*) FROM "Bancos" b WHERE ("IdBanco" % 2 = 1) <> EXISTS (SELECT 1 FROM "Lancamento" l WHERE l."IdBanco" = b."IdBanco")'
expect 0 'SELECT count(*) FROM "Bairros" b WHERE ("IdBairro" % 3 = 0) <> EXISTS (SELECT 1 FROM "Endereco" e WHERE e."IdBairro" = b."IdBairro")'
expect 0 'SELECT count(*) FROM "Modelo" m WHERE ("IdMDL" % 2 = 1) <> EXISTS (SELECT 1 FROM "Equipamento" e WHERE e."IdMDL" = m."IdMDL")'
expect 0 'SELECT count(*) FROM "CategEQP" c WHERE ("IdCatEQP" <= 32) <> (EXISTS (SELECT 1 FROM "Modelo" m WHERE m."IdCatEQP" = c."IdCatEQP") OR EXISTS (SELECT 1 FROM "Equipamento" e WHERE e."IdCatEQP" = c."IdCatEQP"))'

echo "demo database: all checks passed"
