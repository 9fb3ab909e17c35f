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

# expect_q <value>: like expect, with the query on standard input.
expect_q() {
    local sql got
    sql="$(cat)"
    got="$(sqlite3 "$work/a.db" "$sql")"
    [ "$got" = "$1" ] || fail "$sql gave '$got', expected '$1'"
}

# PessoaFJ: 248 columns; the text ones (the 68 filters and the two passwords) in declaration order,
# with their accented names; the others by SQL Server type.
expect 4000 'SELECT count(*) FROM "PessoaFJ"'
expect_q 'CNPJ,InscriçãoM,InscriçãoCCM,InscriçãoEST,MARCA,Razão,Endereço,Nosso_Num,Duns_Number,STATUS,BAIRRO,CIDADE,CEP,ESTADO,TRONCO,CPOSTAL,ENDCOB,MUNICOB,CEPCOB,BAICOB,UFCOB,ENDENT,CEPENT,BAIENT,UFENT,CIDENT,Fabrica,OBSpj,NFSerieEDI,RegimeFiscal,FornecABC,ClienteABC,Paiz,Fone,Fax,EmailC,EmailE,EmailCT,Site00,RespCad,ObsFJ,IBGE,Complemento,NFe_email00,NFe_assunto,NFe_textopadrao,ContatoP,ContatoM,NFe_CNAE,NFe_Versao,NFe_HostSmtp,NFe_HostMainMail,NFe_HostPass,Restr_fatMsg00,NFe_NomeCertificado,ObsJF,Suframa,Contador_Nome,Contador_Email,Contador_Cpf,Contador_CRC,Contador_NIRE,Contador_UF,Contador_Frase,Contador_Responsavel,Contador_RespFuncao,Contador_CNPJ,NFe_CertificadoPass,CNPJ_Auto,pCOMPRAS' <<'SQL'
SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('PessoaFJ')
                                     WHERE lower(type) GLOB '*char*' OR lower(type) = 'text' ORDER BY cid)
SQL
expect_q 'bit 20,datetime 4,int 48,real 63,smallint 6,text 70,tinyint 37' <<'SQL'
SELECT group_concat(kind || ' ' || n, ',') FROM (
    SELECT CASE WHEN lower(type) GLOB '*char*' OR lower(type) = 'text' THEN 'text' ELSE lower(type) END AS kind, count(*) AS n
    FROM pragma_table_info('PessoaFJ') GROUP BY kind ORDER BY kind)
SQL
expect 'IdPess|1' 'SELECT name || '\''|'\'' || pk FROM pragma_table_info('\''PessoaFJ'\'') WHERE cid = 0'

# The stored passwords: recognisable values in most rows, so that a leak shows.
expect_q '2784|2651|0' <<'SQL'
SELECT count("NFe_HostPass"), count("NFe_CertificadoPass"),
       sum(coalesce("NFe_HostPass" <> 'HostPass-' || "IdPess" || '-Zx9!', 0) + coalesce("NFe_CertificadoPass" <> 'CertPass-' || "IdPess" || '-Qw7#', 0))
FROM "PessoaFJ"
SQL

# Every CPF and CNPJ (the parties' and the accountants') has the right check digits: modulo 11 over
# the digits before each, weights from 2 at the right (CPF upwards, CNPJ back to 2 after 9).
expect_q '0|4376' <<'SQL'
WITH RECURSIVE pos (p) AS (SELECT 1 UNION ALL SELECT p + 1 FROM pos WHERE p < 13),
doc (id, d) AS (
    SELECT "IdPess", replace(replace(replace("CNPJ", '.', ''), '/', ''), '-', '') FROM "PessoaFJ" WHERE "CNPJ" IS NOT NULL
    UNION ALL SELECT -"IdPess", replace(replace(replace("Contador_CNPJ", '.', ''), '/', ''), '-', '') FROM "PessoaFJ" WHERE "Contador_CNPJ" IS NOT NULL
    UNION ALL SELECT -10000 - "IdPess", replace(replace("Contador_Cpf", '.', ''), '-', '') FROM "PessoaFJ" WHERE "Contador_Cpf" IS NOT NULL),
prefix (id, d, n) AS (SELECT id, d, length(d) - 2 FROM doc UNION ALL SELECT id, d, length(d) - 1 FROM doc),
total (id, d, n, s) AS (
    SELECT id, d, n, sum(substr(d, p, 1) * CASE WHEN length(d) = 11 THEN n + 2 - p ELSE (n - p) % 8 + 2 END)
    FROM prefix JOIN pos ON p <= n GROUP BY id, n)
SELECT sum(length(d) NOT IN (11, 14) OR d GLOB '*[^0-9]*'
           OR substr(d, n + 1, 1) <> CAST(CASE WHEN s % 11 < 2 THEN 0 ELSE 11 - s % 11 END AS text)), count(DISTINCT id)
FROM total
SQL

# Parties in every state and abroad, and twenty whose state is unknown to "Estados".
expect 0 'SELECT count(*) FROM "Estados" e WHERE NOT EXISTS (SELECT 1 FROM "PessoaFJ" p WHERE p."ESTADO" = e."Estado")'
expect 20 'SELECT count(*) FROM "PessoaFJ" WHERE "ESTADO" IS NULL OR "ESTADO" NOT IN (SELECT "Estado" FROM "Estados")'

# /pessoafj filter counts quoted in the README, as the service compares: upper case, trailing blanks
# ignored by equality, "*" as a LIKE pattern (SQLite's LIKE folds ASCII case, enough for these values).
while IFS='|' read -r want cond; do
    expect "$want" "SELECT count(*) FROM \"PessoaFJ\" WHERE $cond"
done <<'CASES'
1735|"ESTADO" = 'SP'
16|"ESTADO" = 'EX'
133|"Razão" LIKE 'PADARIA%'
26|"Razão" LIKE 'ACME%'
20|upper("CIDADE") = 'CAMPINAS'
623|"CIDADE" IN ('SÃO PAULO', 'São Paulo')
2|"CNPJ" = '29.348.951/0001-38'
1|"CNPJ" = '94.140.559/0001-60'
2|"CNPJ" LIKE '94.140.559%'
0|"CNPJ" = '68.932.167/0001-24'
1|"CNPJ" = '68932167000124'
32|upper(rtrim("MARCA")) = 'ACME'
31|upper("MARCA") = 'ACME'
520|"OBSpj" LIKE '%'
CASES

# NatFiscal: CodNatF 2 twice with the same code, one nature without a code, codes padded to 5.
expect 42 'SELECT count(*) FROM "NatFiscal"'
expect '2|1' 'SELECT "CodNatF", count(DISTINCT "Código") FROM "NatFiscal" GROUP BY "CodNatF" HAVING count(*) > 1'
expect 40 'SELECT group_concat("CodNatF") FROM "NatFiscal" WHERE "Código" IS NULL'
expect 3 'SELECT count(*) FROM "NatFiscal" WHERE "Código" = '\''102  '\'''

# Notas: numbers zero-padded (unique per series, repeated across series 2 and 890); electronic keys
# of 44 digits that carry the series and number, with a correct check digit (modulo 11, weights 2..9
# from the right); the first 1000 invoices without one.
expect 30000 'SELECT count(*) FROM "Notas"'
expect '0|150' 'SELECT (SELECT count(*) FROM (SELECT 1 FROM "Notas" GROUP BY "Série", "NotaNº" HAVING count(*) > 1)), (SELECT count(*) FROM (SELECT 1 FROM "Notas" GROUP BY "NotaNº" HAVING count(*) > 1))'
expect 0 'SELECT count(*) FROM "Notas" WHERE NOT ("NotaNº" GLOB '\''[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]'\'')'
expect_q '1000|0' <<'SQL'
WITH RECURSIVE pos (p) AS (SELECT 1 UNION ALL SELECT p + 1 FROM pos WHERE p < 43),
total AS (SELECT "IdNota", "NFe_chave" AS k, sum(substr("NFe_chave", p, 1) * ((43 - p) % 8 + 2)) AS s
          FROM "Notas" JOIN pos WHERE "NFe_chave" IS NOT NULL GROUP BY "IdNota")
SELECT (SELECT count(*) FROM "Notas" WHERE "NFe_chave" IS NULL),
       count(*) FILTER (WHERE length(k) <> 44 OR k GLOB '*[^0-9]*' OR substr(k, 21, 2) <> '55'
                        OR substr(k, 23, 3) <> printf('%03d', n."Série") OR substr(k, 26, 9) <> n."NotaNº"
                        OR substr(k, 44, 1) <> CAST(CASE WHEN s % 11 < 2 THEN 0 ELSE 11 - s % 11 END AS text))
FROM total JOIN "Notas" n USING ("IdNota")
SQL

# The invoice overview as the service selects it (Saída and GNT named without a table, as the
# database schema must allow), its rows made distinct.
cp "$work/a.db" "$work/v.db"
sqlite3 "$work/v.db" <<'SQL'
CREATE TABLE overview AS SELECT DISTINCT
    "Notas"."IdNota", "Notas"."NotaNº", "Notas"."Série", "PessoaFJ"."IdPess", "PessoaFJ"."MARCA", "PessoaFJ"."Razão",
    "PessoaFJ"."TipoPJ", "PessoaFJ"."ESTADO", "Notas"."CriouNF", "Notas"."Emissão", "Notas"."Cancelada", "Notas"."Imprimiu",
    "Notas"."LiberaTOTAIS", "PessoaFJ"."IdGrupo", "NatFiscal"."Código", "Notas"."TotalNF", "Notas"."TotalRemessa",
    "Notas"."TotalIcms", "Notas"."TotalIpi", "Notas"."NFe_chave", "Notas"."NFe_Status", "Notas"."RespNF",
    "Notas"."ListaLivroNF", "Notas"."NFe_NumProtocolo", "NatFiscal"."CodNatF",
    RTRIM(SUBSTR(CAST(("GNT" + CASE WHEN "Saída" = 1 THEN 4 ELSE 0 END) AS TEXT), 1, 30) || '.'
          || RTRIM(SUBSTR(CAST("NatFiscal"."Código" AS TEXT), 1, 30))) AS "CFOP",
    CASE WHEN "Notas"."Cancelada" = 1 THEN 'Sim' END AS "NF_Cancelou",
    CASE WHEN "Notas"."Imprimiu" = 1 THEN 'Sim' END AS "NF_Imprimiu"
FROM "Notas"
INNER JOIN "PessoaFJ" ON "Notas"."IdPess" = "PessoaFJ"."IdPess"
INNER JOIN "Estados" ON "PessoaFJ"."ESTADO" = "Estados"."Estado"
INNER JOIN "NatFiscal" ON "Notas"."CodNat" = "NatFiscal"."CodNatF";
SQL
overview() { sqlite3 "$work/v.db" "$1"; }

# The join drops 341 invoices: 15 without a party, 75 of deleted parties, 161 of parties whose state
# is 'XX' or NULL, 30 without a nature, 60 of a deleted nature. Invoices of CodNatF 2 join twice, and
# the duplicates go.
while IFS='|' read -r want cond; do
    got="$(sqlite3 "$work/a.db" "SELECT count(*) FROM \"Notas\" n WHERE $cond")"
    [ "$got" = "$want" ] || fail "invoices where $cond: $got, expected $want"
done <<'CASES'
15|n."IdPess" IS NULL
75|n."IdPess" NOT IN (SELECT "IdPess" FROM "PessoaFJ")
161|n."IdPess" IN (SELECT "IdPess" FROM "PessoaFJ" WHERE "ESTADO" IS NULL OR "ESTADO" NOT IN (SELECT "Estado" FROM "Estados"))
30|n."CodNat" IS NULL
60|n."CodNat" NOT IN (SELECT "CodNatF" FROM "NatFiscal")
CASES
got="$(overview 'SELECT count(*), count(DISTINCT "IdNota") FROM overview')"
[ "$got" = "29659|29659" ] || fail "overview rows (rows|invoices): $got, expected 29659|29659"
got="$(sqlite3 "$work/a.db" 'SELECT count(*) FROM "Notas" n JOIN "NatFiscal" ON "CodNat" = "CodNatF" JOIN "PessoaFJ" p ON p."IdPess" = n."IdPess" JOIN "Estados" e ON e."Estado" = p."ESTADO"')"
[ "$got" = 38548 ] || fail "joined rows before DISTINCT: $got, expected 38548"

# Computed CFOP: 5.102 (SP, outgoing), 6.102 (other state, outgoing), 2.102 (other state, incoming),
# 1.556 (SP, incoming), NULL (nature without a code), 7.102 (abroad, outgoing), 3.101 (abroad, incoming).
got="$(overview 'SELECT group_concat("IdNota" || "=" || coalesce("CFOP", "NULL"), " ") FROM overview WHERE "IdNota" IN (1, 2, 3, 5, 7, 318, 2319)')"
[ "$got" = "1=5.102 2=6.102 3=2.102 5=NULL 7=1.556 318=7.102 2319=3.101" ] || fail "CFOP values: $got"
got="$(overview 'SELECT group_concat("IdNota") FROM (SELECT "IdNota" FROM overview ORDER BY "NotaNº" DESC LIMIT 3)')"
[ "$got" = "30000,29997,29996" ] || fail "newest invoice numbers first: $got"

# /viewnotas001 filter counts quoted in the README.
while IFS='|' read -r want cond; do
    got="$(overview "SELECT count(*) FROM overview WHERE $cond")"
    [ "$got" = "$want" ] || fail "overview where $cond: $got, expected $want"
done <<'CASES'
4289|"CFOP" = '5.102'
9558|"CFOP" LIKE '5.%'
12541|"CFOP" LIKE '6.%'
896|"NF_Cancelou" LIKE '%'
25213|"NF_Imprimiu" = 'Sim'
13070|"ESTADO" = 'SP'
150|"ESTADO" = 'EX'
181|"Razão" LIKE 'ACME%'
956|"Razão" LIKE 'PADARIA%'
11128|rtrim("Código") = '102'
2|"NotaNº" = '000000001'
3669|"RespNF" = 'josé.roberto'
CASES
expect 909 'SELECT count(*) FROM "Notas" WHERE "Cancelada" = 1'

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
delete_outcome Estados IdEstado 20 refused
delete_outcome Estados IdEstado 28 ok
delete_outcome PessoaFJ IdPess 1 ok

# The referencing rules behind those keys hold for every row.
expect 0 'SELECT count(*) FROM "Bancos" b WHERE ("IdBanco" % 2 = 1) <> EXISTS (SELECT 1 FROM "Lancamento" l WHERE l."IdBanco" = b."IdBanco")'
expect 0 'SELECT count(*) FROM "Bairros" b WHERE ("IdBairro" % 3 = 0) <> EXISTS (SELECT 1 FROM "Endereco" e WHERE e."IdBairro" = b."IdBairro")'
expect 0 'SELECT count(*) FROM "Modelo" m WHERE ("IdMDL" % 2 = 1) <> EXISTS (SELECT 1 FROM "Equipamento" e WHERE e."IdMDL" = m."IdMDL")'
expect 0 'SELECT count(*) FROM "CategEQP" c WHERE ("IdCatEQP" <= 32) <> (EXISTS (SELECT 1 FROM "Modelo" m WHERE m."IdCatEQP" = c."IdCatEQP") OR EXISTS (SELECT 1 FROM "Equipamento" e WHERE e."IdCatEQP" = c."IdCatEQP"))'

echo "demo database: all checks passed"
