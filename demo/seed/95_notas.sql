-- 30000 invoices, IdNota 1..30000 in order of issue, from January 2019 to December 2025.
--
-- Series 1 carries most invoices and is numbered from 12001 on (the numbers before were issued by
-- the previous system); series 2 and 890 are numbered from 1, so their first 150 numbers appear in
-- both. Invoice n is, by arithmetic on n:
--   - for the party (n * 7919) mod 4000 + 1, or, for one invoice in three, a party drawn towards the
--     low IdPess (the older, larger customers); IdPess 4001..4097 (deleted parties) when
--     n mod 400 = 111, and no party when n mod 2000 = 1234;
--   - outgoing (Saída 1) for three in four, of a nature of that direction drawn by weight; nature 99
--     (deleted) when n mod 500 = 77, none when n mod 1000 = 333, and CodNatF 40 (no CFOP code) when
--     n mod 997 = 5;
--   - cancelled when n mod 33 = 0, printed for 17 in 20 of those authorised.
-- The first 1000 invoices were imported from the previous system: no electronic-invoice key, status
-- or protocol. The last 12 are still being typed: no issue date, not yet sent.
CREATE TEMP TABLE uso_nat (saida int, slot int, cod int, PRIMARY KEY (saida, slot));
INSERT INTO uso_nat VALUES
    (1, 0, 2), (1, 1, 2), (1, 2, 2), (1, 3, 2), (1, 4, 2), (1, 5, 2), (1, 6, 2), (1, 7, 2), (1, 8, 1), (1, 9, 1),
    (1, 10, 1), (1, 11, 9), (1, 12, 9), (1, 13, 10), (1, 14, 16), (1, 15, 22), (1, 16, 8), (1, 17, 19), (1, 18, 14),
    (1, 19, 21),
    (0, 0, 25), (0, 1, 25), (0, 2, 25), (0, 3, 24), (0, 4, 24), (0, 5, 27), (0, 6, 27), (0, 7, 31), (0, 8, 36),
    (0, 9, 35);

CREATE TEMP TABLE usuario_nf (k int PRIMARY KEY, nome text);
INSERT INTO usuario_nf VALUES
    (0, 'MARIA.SOUZA'), (1, 'JOAO.PEREIRA'), (2, 'FATURAMENTO'), (3, 'ANA.LIMA'), (4, 'CARLOS.M'), (5, 'josé.roberto'),
    (6, 'ADMIN'), (7, 'EXPEDIÇÃO');

CREATE TEMP TABLE nota (
    n int PRIMARY KEY, serie int, numero int, pess int, nat int, saida int, base text, emissao text, status int,
    total real, chave text
);
INSERT INTO nota (n, serie, pess, nat, saida)
WITH RECURSIVE seq (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < 30000)
SELECT n,
       CASE WHEN n % 200 = 9 THEN 890 WHEN n % 10 >= 8 THEN 2 ELSE 1 END,
       CASE WHEN n % 2000 = 1234 THEN NULL
            WHEN n % 400 = 111 THEN 4001 + n % 97
            WHEN n % 3 = 0 THEN ((n * 7919) % 4000) * ((n * 7919) % 4000) / 4000 + 1
            ELSE (n * 7919) % 4000 + 1 END,
       CASE WHEN n % 500 = 77 THEN 99
            WHEN n % 1000 = 333 THEN NULL
            WHEN n % 997 = 5 THEN 40
            ELSE (SELECT cod FROM uso_nat WHERE saida = CASE WHEN n % 4 = 3 THEN 0 ELSE 1 END
                                                AND slot = CASE WHEN n % 4 = 3 THEN (n / 4 * 7) % 10 ELSE (n / 4 * 13) % 20 END) END,
       CASE WHEN n % 4 = 3 THEN 0 ELSE 1 END
FROM seq;

-- The direction follows the nature where the nature is known.
CREATE TEMP TABLE natureza AS
SELECT "CodNatF" AS cod, min("Código") AS codigo, min("TipoNat") AS tipo FROM "NatFiscal" GROUP BY "CodNatF";
UPDATE nota SET saida = CASE f.tipo WHEN 'S' THEN 1 ELSE 0 END FROM natureza f WHERE f.cod = nota.nat;

UPDATE nota SET numero = s.k + CASE WHEN nota.serie = 1 THEN 12000 ELSE 0 END
FROM (SELECT n, row_number() OVER (PARTITION BY serie ORDER BY n) AS k FROM nota) s
WHERE s.n = nota.n;

-- Seven years in 30000 steps, between 07:30 and 18:30.
UPDATE nota SET
    base = strftime('%Y-%m-%d %H:%M:%S', '2019-01-01 07:30:00', '+' || ((n - 1) * 2557 / 30000) || ' days',
                    '+' || ((n * 7919) % 39600) || ' seconds'),
    status = CASE WHEN n <= 1000 OR n > 29988 THEN NULL
                  WHEN n % 33 = 0 THEN 101
                  WHEN n % 1500 = 42 THEN 302
                  WHEN n % 2500 = 99 THEN 204
                  ELSE 100 END,
    total = CASE WHEN n % 5000 = 123 THEN 0.01
                 WHEN n % 5000 = 456 THEN 10
                 WHEN n % 1000 = 789 THEN 1234.56
                 WHEN n % 50 = 0 THEN round((n / 50 * 7919001) % 9000000 / 100.0 + 1000, 2)
                 ELSE round(((n * 7919) % 250000) / 100.0 + 10, 2) END;
-- Milliseconds as SQL Server's datetime keeps them (multiples of 1/300 s) on one invoice in seven.
UPDATE nota SET emissao = CASE WHEN n > 29988 THEN NULL
                               WHEN n % 7 = 0 THEN base || printf('.%03d', CAST(round(((n * 37) % 300) * 10 / 3.0) AS int))
                               ELSE base END;

-- The access key: state, year and month, the issuer's CNPJ, model 55, series, number, form of issue,
-- a random code and a check digit (modulo 11, weights 2..9 from the right).
UPDATE nota SET chave = '35' || substr(base, 3, 2) || substr(base, 6, 2) || '31415926000171' || '55' || printf('%03d', serie)
                        || printf('%09d', numero) || '1' || printf('%08d', (n * 245489) % 100000000)
WHERE n > 1000;
CREATE TEMP TABLE posicao43 (p int PRIMARY KEY);
WITH RECURSIVE r (p) AS (SELECT 1 UNION ALL SELECT p + 1 FROM r WHERE p < 43)
INSERT INTO posicao43 SELECT p FROM r;
CREATE TEMP TABLE dv_chave (n int PRIMARY KEY, dv int);
INSERT INTO dv_chave
SELECT n, CASE WHEN sum(w) % 11 < 2 THEN 0 ELSE 11 - sum(w) % 11 END
FROM (SELECT nota.n, CAST(substr(nota.chave, p.p, 1) AS int) * ((43 - p.p) % 8 + 2) AS w
      FROM nota JOIN posicao43 p WHERE nota.chave IS NOT NULL)
GROUP BY n;
UPDATE nota SET chave = chave || d.dv FROM dv_chave d WHERE d.n = nota.n;

INSERT INTO "Notas" ("IdNota", "NotaNº", "Série", "IdPess", "CriouNF", "Emissão", "Cancelada", "Imprimiu", "LiberaTOTAIS",
                     "TotalNF", "TotalRemessa", "TotalIcms", "TotalIpi", "NFe_chave", "NFe_Status", "RespNF",
                     "ListaLivroNF", "NFe_NumProtocolo", "CodNat", "Saída")
SELECT t.n,
       printf('%09d', t.numero),
       t.serie,
       t.pess,
       strftime('%Y-%m-%d %H:%M:%S', t.base, '-' || (1 + (t.n * 11) % 120) || ' minutes'),
       t.emissao,
       CASE WHEN t.n % 33 = 0 THEN 1 ELSE 0 END,
       CASE WHEN t.status IN (302, 204) OR t.n > 29988 THEN 0 WHEN t.n % 20 < 17 THEN 1 ELSE 0 END,
       CASE WHEN t.n % 50 = 17 THEN 0 ELSE 1 END,
       t.total,
       CASE WHEN f.codigo IN ('901  ', '902  ', '910  ', '911  ', '912  ', '915  ', '916  ', '920  ') THEN t.total ELSE 0 END,
       CASE WHEN f.codigo = '933  ' OR f.codigo IS NULL THEN 0
            ELSE round(t.total * CASE WHEN pe."ESTADO" = 'EX' THEN 0 WHEN pe."ESTADO" IN ('MG', 'RJ', 'PR', 'SC', 'RS') THEN 0.12
                                      WHEN pe."ESTADO" IN (SELECT "Estado" FROM "Estados" WHERE "GNT" = 2) THEN 0.07
                                      ELSE 0.18 END, 2) END,
       CASE WHEN f.codigo = '101  ' THEN round(t.total * 0.05, 2) ELSE 0 END,
       t.chave,
       t.status,
       (SELECT nome FROM usuario_nf WHERE k = (t.n / 97) % 8),
       CASE WHEN t.n % 250 = 3 THEN 0 ELSE 1 END,
       CASE WHEN t.status IN (100, 101, 302) THEN '135' || substr(t.base, 3, 2) || printf('%010d', (t.n * 104729) % 10000000000) END,
       t.nat,
       t.saida
FROM nota t
LEFT JOIN natureza f ON f.cod = t.nat
LEFT JOIN "PessoaFJ" pe ON pe."IdPess" = t.pess
ORDER BY t.n;

DROP TABLE dv_chave;
DROP TABLE posicao43;
DROP TABLE nota;
DROP TABLE natureza;
DROP TABLE usuario_nf;
DROP TABLE uso_nat;
