-- The asset register. Every model with an odd IdMDL has between 1 and 12 units (so those models
-- cannot be deleted, the even ones can); categories 31 (AR-CONDICIONADO) and 32 (EMPILHADEIRA) have
-- units without a model.
CREATE TEMP TABLE unidade AS
WITH RECURSIVE r (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM r WHERE k < 15)
SELECT m."IdMDL" AS mdl, m."IdCatEQP" AS cat, m."Fabricante" AS fabricante, m."PrecoBase" AS preco,
       m."GarantiaMeses" AS garantia, r.k
FROM "Modelo" m JOIN r ON r.k <= 1 + (m."IdMDL" * 7) % 12
WHERE m."IdMDL" % 2 = 1
UNION ALL
SELECT NULL, c.cat, c.fabricante, c.preco, c.garantia, r.k
FROM (SELECT 31 AS cat, 'Springer Midea' AS fabricante, 2899.00 AS preco, 12 AS garantia
      UNION ALL SELECT 32, 'Toyota / Still', 89900.00, 12) c
JOIN r ON r.k <= 15;

INSERT INTO "Equipamento" ("IdEQP", "IdCatEQP", "IdMDL", "NumeroSerie", "Patrimonio", "DataAquisicao", "ValorAquisicao",
                           "Localizacao", "Ativo", "GarantiaAte", "UltimaManutencao")
SELECT e.id, e.cat, e.mdl,
       CASE WHEN e.id % 23 = 0 THEN NULL
            ELSE upper(substr(replace(e.fabricante, ' ', ''), 1, 3)) || printf('%09d', (e.id * 2654435761) % 1000000000) END,
       substr(printf('PAT-%05d', e.id) || '          ', 1, 10),
       e.aquisicao,
       round(e.preco * (0.8 + (e.id % 5) * 0.05), 2),
       CASE e.id % 9 WHEN 0 THEN 'Matriz — São Paulo/SP, 3º andar, TI'
                     WHEN 1 THEN 'Filial Recife/PE — Loja 02'
                     WHEN 2 THEN 'CD Cajamar/SP — Expedição'
                     WHEN 3 THEN 'Filial Porto Alegre/RS — Financeiro'
                     WHEN 4 THEN 'Home office'
                     WHEN 5 THEN 'Filial Curitiba/PR — Vendas'
                     WHEN 6 THEN 'Depósito Manaus/AM'
                     WHEN 7 THEN 'Em manutenção (assistência técnica)'
                     ELSE NULL END,
       CASE WHEN e.id % 19 = 0 THEN 0 ELSE 1 END,
       CASE WHEN e.garantia IS NULL THEN NULL ELSE date(e.aquisicao, '+' || e.garantia || ' months') END,
       CASE WHEN e.id % 3 = 0 THEN NULL
            ELSE strftime('%Y-%m-%d %H:%M:%S', e.aquisicao, '+' || (30 + (e.id * 97) % 900) || ' days',
                          '+' || (8 * 3600 + (e.id * 131) % 36000) || ' seconds') END
FROM (SELECT u.*, row_number() OVER (ORDER BY u.cat, u.mdl, u.k) AS id,
             date('2016-01-01', '+' || (((row_number() OVER (ORDER BY u.cat, u.mdl, u.k)) * 131) % 3000) || ' days') AS aquisicao
      FROM unidade u) e
ORDER BY e.id;

DROP TABLE unidade;
