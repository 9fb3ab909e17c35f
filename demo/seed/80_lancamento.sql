-- Statement entries: every account with an odd IdBanco has between 1 and 11 of them, so those
-- accounts cannot be deleted and the even ones can.
INSERT INTO "Lancamento" ("IdLancamento", "IdBanco", "DataLancamento", "Tipo", "Valor", "Historico", "Documento",
                          "Conciliado", "CriadoEm")
SELECT row_number() OVER (ORDER BY b."IdBanco", r.k),
       b."IdBanco",
       date('2024-01-02', '+' || ((b."IdBanco" * 37 + r.k * 11) % 365) || ' days'),
       CASE WHEN (b."IdBanco" + r.k) % 3 = 0 THEN 'D' ELSE 'C' END,
       round(((b."IdBanco" * 7919 + r.k * 104729) % 1500000) / 100.0 + 0.5 * (r.k % 2), 2),
       CASE (b."IdBanco" + r.k) % 8
           WHEN 0 THEN 'PAGTO NF-e Nº ' || (1000 + b."IdBanco" * 3 + r.k) || ' - FORNECEDOR'
           WHEN 1 THEN 'RECEBIMENTO BOLETO - NOSSO Nº ' || printf('%011d', b."IdBanco" * 1234567 + r.k)
           WHEN 2 THEN 'TARIFA BANCÁRIA - PACOTE DE SERVIÇOS'
           WHEN 3 THEN 'PIX RECEBIDO - CLIENTE ' || (100 + (b."IdBanco" * r.k) % 900)
           WHEN 4 THEN 'TED ENVIADA - FOLHA DE PAGAMENTO'
           WHEN 5 THEN 'RENDIMENTO APLICAÇÃO AUTOMÁTICA'
           WHEN 6 THEN 'DARF ' || CASE r.k % 3 WHEN 0 THEN '0561' WHEN 1 THEN '1708' ELSE '5952' END || ' - IMPOSTOS RETIDOS'
           ELSE NULL END,
       CASE WHEN r.k % 4 = 0 THEN NULL ELSE printf('DOC%07d', b."IdBanco" * 100 + r.k) END,
       CASE WHEN r.k % 5 = 0 THEN 0 ELSE 1 END,
       strftime('%Y-%m-%d %H:%M:%f', '2024-01-02 07:00:00',
                printf('+%d.%03d seconds', ((b."IdBanco" * 37 + r.k * 11) % 365) * 86400 + (r.k * 3607) % 43200,
                       (b."IdBanco" * r.k) % 1000))
FROM "Bancos" b
JOIN (WITH RECURSIVE r (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM r WHERE k < 11) SELECT k FROM r) r
  ON r.k <= 1 + b."IdBanco" % 11
WHERE b."IdBanco" % 2 = 1
ORDER BY b."IdBanco", r.k;
