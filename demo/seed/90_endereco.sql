-- Addresses: every neighbourhood whose IdBairro is a multiple of 3 has one, multiples of 9 have two;
-- those neighbourhoods cannot be deleted, the others can. Postal codes fall in the state's range;
-- coordinates are filled in only for addresses in capitals, near the city centre.
CREATE TEMP TABLE faixa (uf text PRIMARY KEY, cep_ini int, cep_fim int, lat real, lon real);
INSERT INTO faixa VALUES
    ('RO', 76800, 76999, -8.76, -63.90), ('AC', 69900, 69999, -9.97, -67.81), ('AM', 69000, 69299, -3.10, -60.02),
    ('RR', 69300, 69399, 2.82, -60.67), ('PA', 66000, 68899, -1.46, -48.50), ('AP', 68900, 68999, 0.03, -51.07),
    ('TO', 77000, 77999, -10.18, -48.33), ('MA', 65000, 65999, -2.53, -44.30), ('PI', 64000, 64999, -5.09, -42.80),
    ('CE', 60000, 63999, -3.73, -38.52), ('RN', 59000, 59999, -5.79, -35.21), ('PB', 58000, 58999, -7.12, -34.86),
    ('PE', 50000, 56999, -8.05, -34.88), ('AL', 57000, 57999, -9.67, -35.74), ('SE', 49000, 49999, -10.91, -37.07),
    ('BA', 40000, 48999, -12.97, -38.50), ('MG', 30000, 39999, -19.92, -43.94), ('ES', 29000, 29999, -20.32, -40.34),
    ('RJ', 20000, 28999, -22.91, -43.17), ('SP', 1000, 19999, -23.55, -46.63), ('PR', 80000, 87999, -25.43, -49.27),
    ('SC', 88000, 89999, -27.60, -48.55), ('RS', 90000, 99999, -30.03, -51.23), ('MS', 79000, 79999, -20.47, -54.62),
    ('MT', 78000, 78899, -15.60, -56.10), ('GO', 72800, 76799, -16.69, -49.26), ('DF', 70000, 72799, -15.79, -47.88);

CREATE TEMP TABLE logradouro (i int PRIMARY KEY, nome text NOT NULL);
INSERT INTO logradouro VALUES
    (0, 'RUA DAS FLORES'), (1, 'AVENIDA BRASIL'), (2, 'RUA SETE DE SETEMBRO'), (3, 'RUA XV DE NOVEMBRO'),
    (4, 'AVENIDA GETÚLIO VARGAS'), (5, 'RUA DOM PEDRO II'), (6, 'TRAVESSA SÃO JOSÉ'), (7, 'RUA TIRADENTES'),
    (8, 'AVENIDA SANTOS DUMONT'), (9, 'RUA MARECHAL DEODORO'), (10, 'RUA BARÃO DO RIO BRANCO'), (11, 'ALAMEDA SANTOS'),
    (12, 'RUA JOÃO PESSOA'), (13, 'AVENIDA JUSCELINO KUBITSCHEK'), (14, 'RUA DUQUE DE CAXIAS'), (15, 'RUA RUI BARBOSA'),
    (16, 'PRAÇA DA MATRIZ'), (17, 'RODOVIA BR-101, KM 12'), (18, 'RUA GARCIA D''ÁVILA'), (19, 'ESTRADA VELHA DO CAMPO');

INSERT INTO "Endereco" ("IdEndereco", "TipoEndereco", "Logradouro", "Numero", "Complemento", "CEP", "IdBairro",
                        "Latitude", "Longitude", "CadastradoEm")
SELECT row_number() OVER (ORDER BY e.bairro, e.k),
       CASE (e.bairro + e.k) % 4 WHEN 0 THEN 'COBRANÇA' WHEN 1 THEN 'ENTREGA' WHEN 2 THEN 'FILIAL' ELSE 'DEPÓSITO' END,
       l.nome,
       CASE WHEN e.bairro % 27 = 0 THEN 'S/N' ELSE CAST(1 + (e.bairro * 7 + e.k * 13) % 3000 AS text) END,
       CASE (e.bairro + e.k) % 5 WHEN 0 THEN 'SALA ' || (100 + e.bairro % 900) WHEN 1 THEN 'GALPÃO ' || (1 + e.k)
                                 WHEN 2 THEN 'APTO ' || (11 + e.bairro % 80) || ' BLOCO B' END,
       printf('%05d%03d', f.cep_ini + (e.bairro * 7919) % (f.cep_fim - f.cep_ini + 1), (e.bairro * 13 + e.k) % 1000),
       e.bairro,
       CASE WHEN b."LOC_NU_SEQUENCIAL" % 1000 = 1 THEN round(f.lat + ((e.bairro * 37) % 200 - 100) / 1000.0, 6) END,
       CASE WHEN b."LOC_NU_SEQUENCIAL" % 1000 = 1 THEN round(f.lon + ((e.bairro * 53) % 200 - 100) / 1000.0, 6) END,
       strftime('%Y-%m-%d %H:%M:%f', '2012-01-02 09:00:00', printf('+%d.%03d seconds', e.bairro * 40009 + e.k * 977, e.bairro % 1000))
FROM (SELECT "IdBairro" AS bairro, 1 AS k FROM "Bairros" WHERE "IdBairro" % 3 = 0
      UNION ALL
      SELECT "IdBairro", 2 FROM "Bairros" WHERE "IdBairro" % 9 = 0) e
JOIN "Bairros" b ON b."IdBairro" = e.bairro
JOIN faixa f ON f.uf = b."UFE_SG"
JOIN logradouro l ON l.i = (e.bairro * 3 + e.k) % 20
ORDER BY e.bairro, e.k;

DROP TABLE logradouro;
DROP TABLE faixa;
