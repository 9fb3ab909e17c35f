#!/usr/bin/env bash
# Checks a demo database (default: build/zorvel-demo.db) against the storage conventions the
# service's SQLite backend relies on, column by column according to the SQL Server type each column
# declares, and checks every foreign key. Prints every offending column and exits 1 if any.
#
#   bit 0/1; tinyint/smallint/int within range, bigint integer; money, smallmoney, decimal, numeric,
#   float, real as numbers; date 'YYYY-MM-DD'; time 'HH:MM:SS[.fff]'; datetime, datetime2,
#   smalldatetime 'YYYY-MM-DD HH:MM:SS[.fff]' (smalldatetime with :00 seconds); uniqueidentifier as
#   upper-case 8-4-4-4-12 text; char(n)/nchar(n) exactly n characters; varchar(n)/nvarchar(n) at most
#   n characters; image, binary, varbinary as BLOB. A type name outside this list is an error too.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
db="${1:-$here/../build/zorvel-demo.db}"
[ -f "$db" ] || { echo "no database at $db" >&2; exit 1; }

# One query per column, written by SQLite itself from the declared types; each prints a line only
# when some value breaks its column's convention.
checks="$(sqlite3 -bail "$db" <<'SQL'
WITH col AS (
    SELECT m.name AS t, p.name AS c, p.type AS ty,
           lower(trim(CASE WHEN instr(p.type, '(') > 0 THEN substr(p.type, 1, instr(p.type, '(') - 1) ELSE p.type END)) AS base,
           lower(trim(CASE WHEN instr(p.type, '(') > 0
                           THEN substr(p.type, instr(p.type, '(') + 1, instr(p.type, ')') - instr(p.type, '(') - 1) END)) AS arg
    FROM sqlite_master m JOIN pragma_table_info(m.name) p
    WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\_%' ESCAPE '\'
), rule AS (
    SELECT t, c, ty, base, arg,
           CASE base
               WHEN 'bit' THEN 'typeof(@) = ''integer'' AND @ IN (0, 1)'
               WHEN 'tinyint' THEN 'typeof(@) = ''integer'' AND @ BETWEEN 0 AND 255'
               WHEN 'smallint' THEN 'typeof(@) = ''integer'' AND @ BETWEEN -32768 AND 32767'
               WHEN 'int' THEN 'typeof(@) = ''integer'' AND @ BETWEEN -2147483648 AND 2147483647'
               WHEN 'bigint' THEN 'typeof(@) = ''integer'''
               WHEN 'money' THEN 'typeof(@) IN (''real'', ''integer'')'
               WHEN 'smallmoney' THEN 'typeof(@) IN (''real'', ''integer'')'
               WHEN 'decimal' THEN 'typeof(@) IN (''real'', ''integer'')'
               WHEN 'numeric' THEN 'typeof(@) IN (''real'', ''integer'')'
               WHEN 'float' THEN 'typeof(@) IN (''real'', ''integer'')'
               WHEN 'real' THEN 'typeof(@) IN (''real'', ''integer'')'
               WHEN 'date' THEN 'typeof(@) = ''text'' AND date(@, ''+0 days'') = @'
               WHEN 'time' THEN 'typeof(@) = ''text'' AND (@ GLOB ''[0-2][0-9]:[0-5][0-9]:[0-5][0-9]'' OR @ GLOB ''[0-2][0-9]:[0-5][0-9]:[0-5][0-9].[0-9][0-9][0-9]'') AND substr(@, 1, 2) < ''24'''
               WHEN 'datetime' THEN 'typeof(@) = ''text'' AND date(substr(@, 1, 10), ''+0 days'') = substr(@, 1, 10) AND (substr(@, 11) GLOB '' [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'' OR substr(@, 11) GLOB '' [0-2][0-9]:[0-5][0-9]:[0-5][0-9].[0-9][0-9][0-9]'') AND substr(@, 12, 2) < ''24'''
               WHEN 'datetime2' THEN 'typeof(@) = ''text'' AND date(substr(@, 1, 10), ''+0 days'') = substr(@, 1, 10) AND (substr(@, 11) GLOB '' [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'' OR substr(@, 11) GLOB '' [0-2][0-9]:[0-5][0-9]:[0-5][0-9].[0-9][0-9][0-9]'') AND substr(@, 12, 2) < ''24'''
               WHEN 'smalldatetime' THEN 'typeof(@) = ''text'' AND date(substr(@, 1, 10), ''+0 days'') = substr(@, 1, 10) AND substr(@, 11) GLOB '' [0-2][0-9]:[0-5][0-9]:00'' AND substr(@, 12, 2) < ''24'''
               WHEN 'uniqueidentifier' THEN 'typeof(@) = ''text'' AND @ GLOB ''[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]'''
               WHEN 'char' THEN 'typeof(@) = ''text'' AND length(@) = ' || CAST(arg AS int)
               WHEN 'nchar' THEN 'typeof(@) = ''text'' AND length(@) = ' || CAST(arg AS int)
               WHEN 'varchar' THEN 'typeof(@) = ''text''' || CASE WHEN arg = 'max' THEN '' ELSE ' AND length(@) <= ' || CAST(arg AS int) END
               WHEN 'nvarchar' THEN 'typeof(@) = ''text''' || CASE WHEN arg = 'max' THEN '' ELSE ' AND length(@) <= ' || CAST(arg AS int) END
               WHEN 'text' THEN 'typeof(@) = ''text'''
               WHEN 'ntext' THEN 'typeof(@) = ''text'''
               WHEN 'image' THEN 'typeof(@) = ''blob'''
               WHEN 'binary' THEN 'typeof(@) = ''blob'''
               WHEN 'varbinary' THEN 'typeof(@) = ''blob'''
           END AS cond
    FROM col
), known AS (
    SELECT t, c, ty, replace(cond, '@', printf('"%w"', c)) AS test,
           row_number() OVER (PARTITION BY t ORDER BY c) AS k
    FROM rule
    WHERE cond IS NOT NULL AND NOT (base IN ('char', 'nchar') AND NOT arg GLOB '[1-9]*')
), chunk AS (
    -- The messages of up to 50 columns in one expression, far below SQLite's limit on expression depth.
    SELECT t, (k - 1) / 50 AS part,
           group_concat(printf('CASE WHEN "k%d" > 0 THEN %Q || "k%d" || char(10) ELSE '''' END',
                               k, printf('%s.%s (%s): values off convention: ', t, c, ty), k), ' || ') AS expr
    FROM known
    GROUP BY t, part
)
SELECT printf('SELECT %Q || char(10);', printf('%s.%s: declared type "%s" is not one the service knows', t, c, ty))
FROM rule
WHERE cond IS NULL OR (base IN ('char', 'nchar') AND NOT arg GLOB '[1-9]*')
UNION ALL
-- One scan per table: the count of offending values of each column, then a line for each count above 0.
SELECT printf('WITH s AS (SELECT %s FROM "%w") SELECT %s FROM s;',
              (SELECT group_concat(printf('sum("%w" IS NOT NULL AND NOT coalesce((%s), 0)) AS "k%d"', c, test, k), ', ')
               FROM known WHERE known.t = tables.t),
              t,
              (SELECT group_concat(expr, ', ') FROM chunk WHERE chunk.t = tables.t))
FROM (SELECT DISTINCT t FROM known) tables;
SQL
)"

problems="$(printf '%s\n' "$checks" | sqlite3 -bail -separator '' "$db")"
violations="$(sqlite3 "$db" 'PRAGMA foreign_key_check;')"
if [ -n "$violations" ]; then
    problems+=$'\n'"foreign key violations (table|rowid|parent|fk):"$'\n'"$(printf '%s\n' "$violations" | head -20)"
fi
if [ -n "${problems//[$'\n']/}" ]; then
    printf '%s\n' "$problems" | sed '/^$/d' >&2
    exit 1
fi
