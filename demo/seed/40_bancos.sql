-- 600 bank accounts (IdBanco 1..600) spread over real Brazilian banks, plus the company's cash
-- accounts (bank code NULL).
--
-- Account n belongs to the bank whose slot holds (n * 7) mod 100; a bank of weight w holds w of the
-- 100 slots and, since 7 is prime to 100, exactly 6 * w accounts. Branch and account numbers come
-- from arithmetic on n; their check digits are computed the way each bank does (modulo 11, with
-- 'X' or 'P' where the bank writes one for 10; Itaú's modulo 10 over branch and account).
-- A few accounts carry edge values (tiny, huge and negative balances, money with cents, a leap-day
-- timestamp, JSON and JSON-looking texts); they are set at the end and listed there.

CREATE TEMP TABLE pos (k int PRIMARY KEY);
WITH RECURSIVE r (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM r WHERE k < 20)
INSERT INTO pos SELECT k FROM r;

-- codigo NULL: the cash accounts. conta_dig: digits of the account number. dv10: check digit written
-- for 10. mod10: Itaú's agency+account check digit. convenio_dig/transmissao: which billing
-- agreement number the bank uses. layout2: second CNAB layout the bank accepts.
CREATE TEMP TABLE banco_cat (
    ordem int PRIMARY KEY, codigo text, dv text, nome text, nome_alt text, sigla text, peso int,
    layout1 text, layout2 text, ag_dv int, conta_dig int, dv10 text, mod10 int,
    convenio_dig int, transmissao int
);
INSERT INTO banco_cat VALUES
    (1, '001', '9', 'BANCO DO BRASIL S.A.', 'Banco do Brasil S.A.', 'BB', 14, 'CNAB240', 'CNAB400', 1, 8, 'X', 0, 7, 0),
    (2, '341', '7', 'ITAÚ UNIBANCO S.A.', 'Itaú Unibanco S.A.', 'ITAU', 14, 'CNAB400', 'CNAB240', 0, 5, '0', 1, 0, 0),
    (3, '237', '2', 'BANCO BRADESCO S.A.', 'Banco Bradesco S.A.', 'BRAD', 12, 'CNAB400', 'CNAB240', 1, 7, 'P', 0, 0, 1),
    (4, '104', '0', 'CAIXA ECONOMICA FEDERAL', 'Caixa Econômica Federal', 'CEF', 10, 'CNAB240', NULL, 0, 8, '0', 0, 6, 0),
    (5, '033', '7', 'BANCO SANTANDER (BRASIL) S.A.', 'Banco Santander (Brasil) S.A.', 'SANT', 9, 'CNAB240', 'CNAB400', 0, 8, '0', 0, 0, 1),
    (6, '748', 'X', 'BANCO COOPERATIVO SICREDI S.A.', 'Banco Cooperativo Sicredi S.A.', 'SICR', 6, 'CNAB240', 'CNAB400', 0, 5, '0', 0, 5, 0),
    (7, '756', '0', 'BANCO COOPERATIVO DO BRASIL S.A. - BANCOOB', 'Sicoob - Bancoob', 'SCOB', 6, 'CNAB240', 'CNAB400', 0, 7, '0', 0, 7, 0),
    (8, '077', '9', 'BANCO INTER S.A.', 'Banco Inter S.A.', 'INTER', 5, 'CNAB240', 'CNAB400', 0, 9, '0', 0, 0, 0),
    (9, '260', '7', 'NU PAGAMENTOS S.A.', 'Nu Pagamentos S.A. (Nubank)', 'NU', 4, NULL, NULL, 0, 10, '0', 0, 0, 0),
    (10, '422', '7', 'BANCO SAFRA S.A.', 'Banco Safra S.A.', 'SAFRA', 3, 'CNAB400', NULL, 0, 8, '0', 0, 0, 0),
    (11, '041', '8', 'BANCO DO ESTADO DO RIO GRANDE DO SUL S.A.', 'Banrisul', 'BANRI', 3, 'CNAB240', 'CNAB400', 0, 9, '0', 0, 7, 0),
    (12, '070', '1', 'BRB - BANCO DE BRASILIA S.A.', 'BRB - Banco de Brasília', 'BRB', 2, 'CNAB400', NULL, 0, 9, '0', 0, 0, 0),
    (13, '004', '3', 'BANCO DO NORDESTE DO BRASIL S.A.', 'Banco do Nordeste', 'BNB', 2, 'CNAB400', NULL, 0, 7, '0', 0, 7, 0),
    (14, '021', '3', 'BANESTES S.A. BANCO DO ESTADO DO ESPIRITO SANTO', 'Banestes', 'BANES', 1, 'CNAB400', NULL, 0, 8, '0', 0, 0, 0),
    (15, '003', '5', 'BANCO DA AMAZONIA S.A.', 'Banco da Amazônia', 'BASA', 1, 'CNAB400', NULL, 0, 7, '0', 0, 0, 0),
    (16, '047', '7', 'BANCO DO ESTADO DE SERGIPE S.A.', 'Banese', 'BNESE', 1, 'CNAB400', NULL, 0, 9, '0', 0, 0, 0),
    (17, '085', 'X', 'COOPERATIVA CENTRAL DE CREDITO - AILOS', 'Ailos', 'AILOS', 1, 'CNAB240', NULL, 0, 8, '0', 0, 6, 0),
    (18, '136', '8', 'UNICRED DO BRASIL', 'Unicred', 'UNICR', 1, 'CNAB400', NULL, 0, 8, '0', 0, 0, 0),
    (19, '212', '7', 'BANCO ORIGINAL S.A.', 'Banco Original', 'ORIG', 1, NULL, NULL, 0, 7, '0', 0, 0, 0),
    (20, '336', '0', 'BANCO C6 S.A.', 'Banco C6 S.A.', 'C6', 1, NULL, NULL, 0, 8, '0', 0, 0, 0),
    (21, '745', '5', 'BANCO CITIBANK S.A.', 'Citibank', 'CITI', 1, 'CNAB240', NULL, 0, 8, '0', 0, 0, 0),
    (22, '389', '1', 'BANCO MERCANTIL DO BRASIL S.A.', 'Banco Mercantil do Brasil', 'MERC', 1, 'CNAB400', NULL, 0, 9, '0', 0, 0, 0),
    (23, NULL, NULL, 'CAIXA GERAL', 'Caixa Geral', 'CX', 1, NULL, NULL, 0, 0, '0', 0, 0, 0);

-- Billing portfolios (carteiras) per bank.
CREATE TEMP TABLE carteira (ordem int, i int, cart text, PRIMARY KEY (ordem, i));
INSERT INTO carteira VALUES
    (1, 0, '17'), (1, 1, '18'), (1, 2, '11'), (1, 3, '31'),
    (2, 0, '109'), (2, 1, '112'), (2, 2, '175'), (2, 3, '104'),
    (3, 0, '09'), (3, 1, '06'), (3, 2, '19'), (3, 3, '02'),
    (4, 0, 'RG'), (4, 1, 'SR'), (4, 2, '1'), (4, 3, '14'),
    (5, 0, '101'), (5, 1, '102'), (5, 2, '201'),
    (6, 0, 'A'), (6, 1, '1'), (6, 2, '3'),
    (7, 0, '1'), (7, 1, '2'), (7, 2, '3'),
    (8, 0, '112'), (10, 0, '1'), (10, 1, '2'), (11, 0, '1'), (11, 1, '2'), (12, 0, '1'), (12, 1, '2'),
    (13, 0, '21'), (13, 1, '51'), (14, 0, '11'), (15, 0, '1'), (16, 0, '1'), (17, 0, '1'), (18, 0, '21'),
    (21, 0, '1'), (22, 0, '2');

CREATE TEMP TABLE slot (s int PRIMARY KEY, ordem int NOT NULL);
WITH RECURSIVE r (s) AS (SELECT 0 UNION ALL SELECT s + 1 FROM r WHERE s < 99)
INSERT INTO slot
SELECT r.s, (SELECT b.ordem FROM banco_cat b
             WHERE r.s < (SELECT sum(peso) FROM banco_cat b2 WHERE b2.ordem <= b.ordem)
             ORDER BY b.ordem LIMIT 1)
FROM r;

-- Each account's bank, branch, account number and kind.
CREATE TEMP TABLE conta_base AS
WITH RECURSIVE r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 600)
SELECT r.n, b.*,
       CASE WHEN b.codigo IS NULL THEN NULL ELSE printf('%04d', 1 + (r.n * 7919 + b.ordem * 131) % 9000) END AS agencia,
       CASE WHEN b.codigo IS NULL THEN NULL
            ELSE substr(printf('%012d', ((r.n * 104729 + b.ordem * 7777) * 7) % 1000000000000), -b.conta_dig) END AS conta,
       CASE WHEN b.codigo IS NULL THEN 'CX' WHEN r.n % 13 = 0 THEN 'CP' WHEN r.n % 17 = 0 THEN 'CI' ELSE 'CC' END AS tipo
FROM r JOIN slot s ON s.s = (r.n * 7) % 100 JOIN banco_cat b ON b.ordem = s.ordem;

-- Check-digit sums: modulo 11 with weights 2..9 from the right (account; branch), and Itaú's
-- modulo 10 over branch and account with weights 2,1,2,1... from the right, digits of each product summed.
CREATE TEMP TABLE soma AS
SELECT c.n,
       (SELECT sum(CAST(substr(c.conta, length(c.conta) - k + 1, 1) AS int) * (2 + (k - 1) % 8))
        FROM pos WHERE k <= length(c.conta)) AS s_conta,
       (SELECT sum(CAST(substr(c.agencia, length(c.agencia) - k + 1, 1) AS int) * (2 + (k - 1) % 8))
        FROM pos WHERE k <= length(c.agencia)) AS s_agencia,
       (SELECT sum(p / 10 + p % 10) FROM (
            SELECT CAST(substr(c.agencia || c.conta, length(c.agencia || c.conta) - k + 1, 1) AS int)
                   * (2 - (k - 1) % 2) AS p
            FROM pos WHERE k <= length(c.agencia || c.conta))) AS s_mod10
FROM conta_base c;

INSERT INTO "Bancos"
SELECT c.n,
       c.codigo,
       CASE WHEN c.n % 8 = 5 THEN c.nome_alt ELSE c.nome END,
       c.agencia,
       c.conta,
       c.dv,
       CASE WHEN c.layout1 IS NULL THEN NULL
            ELSE substr((SELECT cart FROM carteira t WHERE t.ordem = c.ordem
                           AND t.i = c.n % (SELECT count(*) FROM carteira t2 WHERE t2.ordem = c.ordem)) || '   ', 1, 3) END,
       CASE WHEN c.ag_dv = 0 THEN NULL
            WHEN 11 - s.s_agencia % 11 = 10 THEN c.dv10
            WHEN 11 - s.s_agencia % 11 = 11 THEN '0'
            ELSE CAST(11 - s.s_agencia % 11 AS text) END,
       CASE WHEN c.codigo IS NULL THEN NULL
            WHEN c.mod10 = 1 THEN CAST((10 - s.s_mod10 % 10) % 10 AS text)
            WHEN 11 - s.s_conta % 11 = 10 THEN c.dv10
            WHEN 11 - s.s_conta % 11 = 11 THEN '0'
            ELSE CAST(11 - s.s_conta % 11 AS text) END,
       CASE WHEN c.layout1 IS NULL THEN NULL
            ELSE CASE c.n % 3 WHEN 0 THEN 'APÓS O VENCIMENTO COBRAR MORA DE R$'
                              WHEN 1 THEN 'COBRAR JUROS DE R$'
                              ELSE 'APÓS VENCTO. MORA DIÁRIA DE R$' END END,
       CASE WHEN c.layout1 IS NULL THEN NULL
            ELSE CASE c.n % 3 WHEN 0 THEN 'POR DIA DE ATRASO' WHEN 1 THEN 'AO DIA APÓS O VENCIMENTO' END END,
       CASE WHEN c.layout1 IS NULL THEN NULL
            ELSE CASE c.n % 5 WHEN 0 THEN 'NÃO RECEBER APÓS 30 DIAS DO VENCIMENTO'
                              WHEN 1 THEN 'PROTESTAR APÓS 5 DIAS ÚTEIS DO VENCIMENTO'
                              WHEN 2 THEN 'SUJEITO A PROTESTO APÓS O VENCIMENTO'
                              WHEN 3 THEN 'MULTA DE 2% APÓS O VENCIMENTO'
                              ELSE 'PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO' END END,
       CASE WHEN c.layout1 IS NULL THEN NULL
            ELSE CASE c.n % 4 WHEN 0 THEN 'CONCEDER DESCONTO DE R$ 5,00 ATÉ O VENCIMENTO'
                              WHEN 1 THEN 'APÓS O VENCIMENTO PAGAR SOMENTE NO BANCO EMISSOR'
                              WHEN 2 THEN 'SR. CAIXA: NÃO RECEBER EM CHEQUE' END END,
       CASE WHEN c.layout1 IS NULL THEN NULL
            ELSE CASE c.n % 6 WHEN 0 THEN 'EM CASO DE DÚVIDAS LIGUE (11) 3333-4444'
                              WHEN 2 THEN 'ATENÇÃO: NÃO DEPOSITAR EM CONTA' END END,
       CASE WHEN c.layout1 IS NULL THEN NULL ELSE round(0.05 + (c.n % 40) * 0.07, 2) END,
       CAST(1000 + c.n AS text),
       CASE WHEN c.layout1 IS NULL THEN NULL WHEN c.layout2 IS NOT NULL AND c.n % 3 = 0 THEN c.layout2 ELSE c.layout1 END,
       CASE WHEN c.codigo IS NULL THEN 'CX' ELSE printf('%02d', c.ordem) END,
       c.tipo,
       CASE WHEN c.n % 9 = 0 THEN 1 ELSE 0 END,
       CASE WHEN c.n % 9 = 0 THEN printf('RAT%03d', c.n / 9) END,
       printf('%03d', 100 + (c.n * 13) % 60),
       CASE WHEN c.codigo IS NULL THEN NULL
            ELSE CASE c.n % 8 WHEN 0 THEN '01' WHEN 1 THEN '03' WHEN 2 THEN '30' WHEN 3 THEN '31'
                              WHEN 4 THEN '41' WHEN 5 THEN '43' WHEN 6 THEN '45' ELSE '11' END END,
       CASE WHEN c.n % 11 = 0 THEN 0 ELSE 1 END,
       CASE c.n % 10
           WHEN 0 THEN printf('{"gerente": "%s", "telefone": "(%02d) 3%03d-%04d", "atendimento": {"dias": ["seg", "ter", "qua", "qui", "sex"], "inicio": "10:00", "fim": "16:00"}}',
                              CASE c.n % 5 WHEN 0 THEN 'Sra. Conceição Aparecida' WHEN 1 THEN 'Sr. João Gonçalves'
                                           WHEN 2 THEN 'Sra. Márcia Antônia' WHEN 3 THEN 'Sr. José Ângelo'
                                           ELSE 'Sra. Lúcia Helena' END,
                              11 + c.n % 89, c.n % 1000, (c.n * 37) % 10000)
           WHEN 1 THEN 'Conta aberta em ' || strftime('%d/%m/%Y', date('1995-01-01', '+' || ((c.n * 7919) % 10500) || ' days'))
                       || ' para cobrança registrada.'
           WHEN 3 THEN 'Gerente: Sra. Conceição — ramal ' || (2000 + c.n % 300)
           WHEN 4 THEN 'Conta vinculada ao "Projeto Expansão"'
           WHEN 6 THEN 'Arquivos de remessa em C:\ERP\Remessa\' || coalesce(c.codigo, 'CAIXA')
           WHEN 7 THEN 'Linha 1: conferir saldo' || char(13, 10) || 'Linha 2:' || char(9) || 'enviar extrato ao contador'
           WHEN 8 THEN '[ver contrato'
           WHEN 9 THEN ''
       END,
       CASE WHEN c.n % 10 < 6 THEN '0001' WHEN c.n % 10 < 9 THEN '0002' ELSE '0003' END,
       CASE WHEN c.tipo <> 'CC' OR c.layout1 IS NULL THEN NULL
            WHEN c.n % 4 = 0 THEN 'A' WHEN c.n % 4 = 1 THEN 'AA' WHEN c.n % 4 = 2 THEN 'B' END,
       round(((c.n * 7919) % 2000000) / 100.0 - 3000, 2),
       round(((c.n * 7919) % 2000000) / 100.0 - 3000 - ((c.n * 31) % 50000) / 100.0, 2),
       CASE WHEN c.tipo = 'CI' OR c.n % 5 = 0 THEN round(((c.n * 104729) % 50000000) / 100.0, 2) ELSE 0 END,
       CASE c.tipo WHEN 'CX' THEN 2 WHEN 'CI' THEN 3 ELSE 1 END,
       CASE c.n % 4 WHEN 0 THEN 'RECEBIMENTO REF. NOTA Nº ' WHEN 1 THEN 'VLR. RECEBIDO NF '
                    WHEN 2 THEN 'LIQUIDAÇÃO DE TÍTULO - NOTA ' END,
       CASE c.n % 3 WHEN 0 THEN 'PAGTO NF-e Nº ' WHEN 1 THEN 'PAGAMENTO FORNECEDOR NF ' ELSE 'DÉBITO REF. NF ' END,
       CASE WHEN c.transmissao = 1 THEN c.agencia || substr(printf('%016d', c.n * 69621 + 1000000000), -16) END,
       CASE WHEN c.ordem = 4 THEN CASE WHEN c.tipo = 'CP' THEN 'OP 013' ELSE 'OP 003' END
            WHEN c.ordem = 6 THEN printf('POSTO %02d', c.n % 30 + 1) END,
       CASE WHEN c.convenio_dig > 0 THEN substr(printf('%012d', (c.n * 48271) % 1000000000000), -c.convenio_dig) END,
       CASE WHEN c.layout1 IS NULL THEN NULL ELSE (c.n % 7) * 5 END,
       CASE WHEN c.layout1 IS NULL THEN NULL ELSE 1 + c.n % 28 END,
       CASE c.n % 5 WHEN 0 THEN 0 WHEN 1 THEN 2.5 WHEN 2 THEN 5 WHEN 3 THEN 10 ELSE 0.01 END,
       CASE (c.n / 5) % 5 WHEN 0 THEN 0 WHEN 1 THEN 50 WHEN 2 THEN 100.5 WHEN 3 THEN 1000 ELSE 250 END,
       c.n % 3,
       CASE c.n % 9 WHEN 0 THEN '0561' WHEN 1 THEN '1708' WHEN 2 THEN '5952' WHEN 3 THEN '2089' WHEN 4 THEN '2372'
                    WHEN 5 THEN '8109' WHEN 6 THEN '2172' WHEN 7 THEN '3208' END,
       substr(c.sigla || '-' || printf('%04d', c.n) || '          ', 1, 10),
       date('1995-01-01', '+' || ((c.n * 7919) % 10500) || ' days'),
       CASE WHEN c.n % 7 = 3 THEN NULL
            WHEN c.n % 2 = 0 THEN strftime('%Y-%m-%d %H:%M:%f', '2024-01-01',
                                           printf('+%d.%03d seconds', (c.n * 7919) % 31536000, (c.n * 37) % 1000))
            ELSE strftime('%Y-%m-%d %H:%M:%S', '2024-01-01', '+' || ((c.n * 7919) % 31536000) || ' seconds') END,
       CASE c.n % 5 WHEN 0 THEN '16:00:00' WHEN 1 THEN '17:30:00' WHEN 2 THEN '15:45:30.250' WHEN 3 THEN '18:00:00.000' END,
       strftime('%Y-%m-%d %H:%M:00', '2025-01-01', '+' || (c.n % 365) || ' days', '+' || ((c.n * 7) % 1440) || ' minutes'),
       CASE WHEN c.n % 4 = 0 THEN NULL ELSE ((c.n * 7919) % 500) * 100 + (c.n % 2) * 0.5 END,
       CASE WHEN c.layout1 IS NULL THEN NULL
            ELSE CASE c.n % 5 WHEN 0 THEN 1.99 WHEN 1 THEN 2.5 WHEN 2 THEN 3.45 WHEN 3 THEN 0 ELSE 8.9 END END,
       CASE WHEN c.layout1 IS NULL THEN NULL
            ELSE CASE c.n % 5 WHEN 0 THEN 1.99 WHEN 1 THEN 2.5 WHEN 2 THEN 0.99 WHEN 3 THEN 3.25 ELSE 1 END END,
       CASE WHEN c.layout1 IS NULL THEN NULL ELSE 10000000000 + c.n * 1234567 END,
       CASE c.n % 12
           WHEN 0 THEN printf('{"cnab": {"layout": "%s", "sequencialRemessa": %d, "diretorio": "C:\\ERP\\Remessa\\%s"}, "protesto": {"ativo": %s, "dias": %d}, "pix": {"chave": "financeiro%d@empresa.com.br", "tipo": "email"}, "observação": "remessa diária às 18h", "emailCópia": null}',
                              coalesce(c.layout1, ''), c.n * 17, coalesce(c.codigo, ''),
                              CASE WHEN c.n % 24 = 0 THEN 'true' ELSE 'false' END, c.n % 10, c.n)
           WHEN 6 THEN printf('{"pix":{"chave":"%s","tipo":"cnpj"},"limites":{"ted":%d.00,"pix":%d.50}}',
                              printf('%02d.%03d.%03d/0001-%02d', c.n % 100, c.n % 1000, (c.n * 7) % 1000, c.n % 97),
                              c.n * 100, c.n * 10)
           WHEN 1 THEN '["boleto", "pix", "ted"]'
           WHEN 7 THEN '["débito automático", "folha de pagamento", 13, 2.50, true, null]'
           WHEN 2 THEN '  {"limiteDiario": 50000.00, "moeda": "BRL", "aprovadores": ["Conceição", "João"], "taxa": 1.5e-2}  '
           WHEN 4 THEN '{configuração pendente}'
           WHEN 5 THEN '[1, 2'
           WHEN 8 THEN '{"a": 1} {"b": 2}'
           WHEN 10 THEN '{}'
           WHEN 11 THEN '[]'
       END,
       CASE WHEN c.codigo IS NULL THEN NULL
            ELSE printf('%08X-%04X-%04X-%04X-%012X', (c.n * 2654435761) % 4294967296, (c.n * 40503) % 65536,
                        16384 + (c.n * 7) % 4096, 32768 + (c.n * 13) % 16384, (c.n * 42606212503) % 281474976710656) END,
       strftime('%Y-%m-%d %H:%M:%f', '2025-06-01 08:00:00', printf('+%d.%03d seconds', c.n * 3571, (c.n * 7) % 1000))
FROM conta_base c JOIN soma s ON s.n = c.n
ORDER BY c.n;

-- Edge values, on accounts without statement entries (even IdBanco) so that they survive deletes
-- of referenced accounts and can themselves be deleted.
UPDATE "Bancos" SET "SaldoAtualConta" = 0.1, "SaldoConta" = 1234.5, "SaldoAplicacao" = -50.25,
                    "LimiteCredito" = 10.00, "TarifaBoleto" = 10.50
WHERE "IdBanco" = 2;
UPDATE "Bancos" SET "SaldoAtualConta" = 0.00001, "SaldoConta" = 1e16, "SaldoAplicacao" = 12345678901234.5678,
                    "LimiteCredito" = 10.50, "TaxaJurosMes" = 0.00001, "multa_dia" = 0.1
WHERE "IdBanco" = 4;
UPDATE "Bancos" SET "SaldoAtualConta" = 0, "SaldoConta" = -0.5, "SaldoAplicacao" = 1000000000000000,
                    "ValorMenor" = 0.0001, "BaseMenor" = 3.4e38
WHERE "IdBanco" = 6;
UPDATE "Bancos" SET "multa_dia" = NULL, "SaldoAtualConta" = NULL, "SaldoConta" = NULL, "SaldoAplicacao" = NULL,
                    "Tipo_portador" = NULL, "ValorMenor" = NULL, "BaseMenor" = NULL, "DiasPosVcto" = NULL,
                    "DiaVCTO" = NULL, "Base_VCTO" = NULL, "Obs" = NULL, "Configuracao" = NULL, "GuidConta" = NULL,
                    "DataAbertura" = NULL, "UltimaConciliacao" = NULL, "HoraCorte" = NULL, "ProximoFechamento" = NULL,
                    "AtualizadoEm" = NULL, "NossoNumeroAtual" = NULL, "LimiteCredito" = NULL, "TarifaBoleto" = NULL,
                    "TaxaJurosMes" = NULL
WHERE "IdBanco" = 8;
UPDATE "Bancos" SET "NossoNumeroAtual" = 9007199254740993, "DiasPosVcto" = -15, "Tipo_portador" = 255
WHERE "IdBanco" = 10;
UPDATE "Bancos" SET "Sigla" = '  AB      ', "Obs" = '💰 Conta de investimentos — aplicação automática'
WHERE "IdBanco" = 12;
UPDATE "Bancos" SET "DataAbertura" = '1899-12-30', "UltimaConciliacao" = '2024-02-29 23:59:59.997',
                    "ProximoFechamento" = '2079-06-06 23:59:00', "HoraCorte" = '23:59:59.999',
                    "AtualizadoEm" = '2024-03-05 14:07:09.123'
WHERE "IdBanco" = 14;
UPDATE "Bancos" SET "Obs" = ' ["cobrança", "pagamentos", {"pix": true}] ',
                    "Configuracao" = '{"texto": "aspas \" barra \\ e barra \/ normal", "unicode": "\u00e3o \ud83d\ude00", "vazio": ""}'
WHERE "IdBanco" = 16;
UPDATE "Bancos" SET "GuidConta" = '6F9619FF-8B86-D011-B42D-00C04FC964FF', "Obs" = '{6F9619FF-8B86-D011-B42D-00C04FC964FF}'
WHERE "IdBanco" = 18;

DROP TABLE soma;
DROP TABLE conta_base;
DROP TABLE slot;
DROP TABLE carteira;
DROP TABLE banco_cat;
DROP TABLE pos;
