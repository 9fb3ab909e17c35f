-- The persons and companies register: 4000 rows, IdPess 1..4000.
--
-- Row i is, by arithmetic on i:
--   - abroad (TipoPJ 3, ESTADO 'EX', no CNPJ) when i mod 250 = 7 (16 rows);
--   - a natural person (TipoPJ 2, a CPF in CNPJ) when i mod 5 = 0;
--   - a company (TipoPJ 1, a CNPJ) otherwise; i mod 50 = 11 is a branch (Filial, '/0002') of the
--     company i - 2 and carries its name; i mod 1000 = 999 is the company i - 998 registered a second
--     time (same CNPJ and name).
-- Seven rows in twenty are in the state of São Paulo, a third of those in the capital; the others
-- are spread over every municipality in "Localidades", so every state has parties. Ten rows have the
-- state typed as 'XX' (i mod 400 = 13) and ten have none (i mod 400 = 213): they match no row of
-- "Estados". CPF and CNPJ carry correct check digits; a few are stored without punctuation.
-- The two password columns hold recognisable fake values: NFe_HostPass 'HostPass-<i>-Zx9!' for
-- companies with i mod 8 <> 0, NFe_CertificadoPass 'CertPass-<i>-Qw7#' for companies with
-- i mod 6 <> 0.

-- Lines of business: the name that opens a legal name, its ASCII upper case (for certificate
-- names), the domain word, the CNAE code, and 'C' commerce, 'I' industry, 'S' services.
CREATE TEMP TABLE ramo (k int PRIMARY KEY, nome text, ascii text, slug text, cnae text, setor text);
INSERT INTO ramo VALUES
    (0, 'Padaria', 'PADARIA', 'padaria', '1091102', 'C'),
    (1, 'Comércio de Peças', 'COMERCIO DE PECAS', 'pecas', '4530703', 'C'),
    (2, 'Auto Posto', 'AUTO POSTO', 'autoposto', '4731800', 'C'),
    (3, 'Farmácia', 'FARMACIA', 'farmacia', '4771701', 'C'),
    (4, 'Supermercado', 'SUPERMERCADO', 'supermercado', '4711302', 'C'),
    (5, 'Transportadora', 'TRANSPORTADORA', 'transportes', '4930202', 'S'),
    (6, 'Distribuidora de Alimentos', 'DISTRIBUIDORA DE ALIMENTOS', 'alimentos', '4639701', 'C'),
    (7, 'Metalúrgica', 'METALURGICA', 'metalurgica', '2599399', 'I'),
    (8, 'Construtora', 'CONSTRUTORA', 'construtora', '4120400', 'S'),
    (9, 'Indústria de Plásticos', 'INDUSTRIA DE PLASTICOS', 'plasticos', '2229399', 'I'),
    (10, 'Papelaria', 'PAPELARIA', 'papelaria', '4761003', 'C'),
    (11, 'Restaurante', 'RESTAURANTE', 'restaurante', '5611201', 'S'),
    (12, 'Oficina Mecânica', 'OFICINA MECANICA', 'oficina', '4520001', 'S'),
    (13, 'Materiais de Construção', 'MATERIAIS DE CONSTRUCAO', 'materiais', '4744099', 'C'),
    (14, 'Laticínios', 'LATICINIOS', 'laticinios', '1052000', 'I'),
    (15, 'Tecnologia', 'TECNOLOGIA', 'tecnologia', '6201501', 'S'),
    (16, 'Consultoria Contábil', 'CONSULTORIA CONTABIL', 'contabil', '6920601', 'S'),
    (17, 'Comércio de Embalagens', 'COMERCIO DE EMBALAGENS', 'embalagens', '4686902', 'C'),
    (18, 'Ferragens', 'FERRAGENS', 'ferragens', '4744001', 'C'),
    (19, 'Confecções', 'CONFECCOES', 'confeccoes', '1412601', 'I'),
    (20, 'Móveis', 'MOVEIS', 'moveis', '3101200', 'I'),
    (21, 'Açougue', 'ACOUGUE', 'acougue', '4722901', 'C'),
    (22, 'Drogaria', 'DROGARIA', 'drogaria', '4771701', 'C'),
    (23, 'Usinagem', 'USINAGEM', 'usinagem', '2539001', 'I');

-- The distinctive part of a company name.
CREATE TEMP TABLE fantasia (k int PRIMARY KEY, nome text, ascii text, slug text);
INSERT INTO fantasia VALUES
    (0, 'São João', 'SAO JOAO', 'saojoao'), (1, 'Avenida', 'AVENIDA', 'avenida'),
    (2, 'Bom Jesus', 'BOM JESUS', 'bomjesus'), (3, 'Santa Luzia', 'SANTA LUZIA', 'santaluzia'),
    (4, 'Primavera', 'PRIMAVERA', 'primavera'), (5, 'Progresso', 'PROGRESSO', 'progresso'),
    (6, 'Estrela do Sul', 'ESTRELA DO SUL', 'estreladosul'), (7, 'Horizonte', 'HORIZONTE', 'horizonte'),
    (8, 'Paulista', 'PAULISTA', 'paulista'), (9, 'Irmãos Silva', 'IRMAOS SILVA', 'irmaossilva'),
    (10, 'Nossa Senhora Aparecida', 'NOSSA SENHORA APARECIDA', 'nsaparecida'), (11, 'Boa Vista', 'BOA VISTA', 'boavista'),
    (12, 'Central', 'CENTRAL', 'central'), (13, 'Moderna', 'MODERNA', 'moderna'),
    (14, 'Real', 'REAL', 'real'), (15, 'Ipiranga', 'IPIRANGA', 'ipiranga'),
    (16, 'Acme', 'ACME', 'acme'), (17, 'Três Irmãos', 'TRES IRMAOS', 'tresirmaos'),
    (18, 'Pioneira', 'PIONEIRA', 'pioneira'), (19, 'Aliança', 'ALIANCA', 'alianca'),
    (20, 'D''Ávila', 'D''AVILA', 'davila'), (21, 'Souza & Filhos', 'SOUZA & FILHOS', 'souzaefilhos'),
    (22, 'Atlântico', 'ATLANTICO', 'atlantico'), (23, 'Vitória', 'VITORIA', 'vitoria'),
    (24, 'Líder', 'LIDER', 'lider'), (25, 'Globo', 'GLOBO', 'globo'),
    (26, 'Planalto', 'PLANALTO', 'planalto'), (27, 'Cristal', 'CRISTAL', 'cristal'),
    (28, 'Brasil', 'BRASIL', 'brasil'), (29, 'Triângulo', 'TRIANGULO', 'triangulo'),
    (30, 'Santo Antônio', 'SANTO ANTONIO', 'santoantonio'), (31, 'Cachoeira', 'CACHOEIRA', 'cachoeira'),
    (32, 'Itapuã', 'ITAPUA', 'itapua'), (33, 'Jardim', 'JARDIM', 'jardim'),
    (34, 'União', 'UNIAO', 'uniao'), (35, 'Conceição', 'CONCEICAO', 'conceicao');

CREATE TEMP TABLE sufixo (k int PRIMARY KEY, nome text);
INSERT INTO sufixo VALUES (0, 'Ltda'), (1, 'ME'), (2, 'Ltda'), (3, 'S.A.'), (4, 'Ltda - EPP'), (5, 'EIRELI'), (6, 'Ltda ME');

CREATE TEMP TABLE prenome (k int PRIMARY KEY, nome text, slug text);
INSERT INTO prenome VALUES
    (0, 'João', 'joao'), (1, 'Maria', 'maria'), (2, 'José', 'jose'), (3, 'Ana', 'ana'), (4, 'Antônio', 'antonio'),
    (5, 'Márcia', 'marcia'), (6, 'Luís', 'luis'), (7, 'Cláudia', 'claudia'), (8, 'Sérgio', 'sergio'),
    (9, 'Lúcia', 'lucia'), (10, 'Fábio', 'fabio'), (11, 'Mônica', 'monica'), (12, 'Francisco', 'francisco'),
    (13, 'Inês', 'ines'), (14, 'Raimundo', 'raimundo'), (15, 'Conceição', 'conceicao'), (16, 'Paulo', 'paulo'),
    (17, 'Júlia', 'julia'), (18, 'Pedro', 'pedro'), (19, 'Letícia', 'leticia'), (20, 'Lucas', 'lucas'),
    (21, 'Beatriz', 'beatriz'), (22, 'Gabriel', 'gabriel'), (23, 'Camila', 'camila'), (24, 'Rafael', 'rafael'),
    (25, 'Patrícia', 'patricia'), (26, 'Thiago', 'thiago'), (27, 'Fernanda', 'fernanda'), (28, 'Rodrigo', 'rodrigo'),
    (29, 'Heloísa', 'heloisa'), (30, 'Marcelo', 'marcelo'), (31, 'Luíza', 'luiza'), (32, 'André', 'andre'),
    (33, 'Sônia', 'sonia'), (34, 'Vinícius', 'vinicius'), (35, 'Vânia', 'vania'), (36, 'Otávio', 'otavio'),
    (37, 'Renata', 'renata'), (38, 'Édson', 'edson'), (39, 'Ângela', 'angela');

-- Surnames, with their particle where the name usually has one.
CREATE TEMP TABLE sobrenome (k int PRIMARY KEY, nome text, slug text);
INSERT INTO sobrenome VALUES
    (0, 'da Silva', 'silva'), (1, 'dos Santos', 'santos'), (2, 'de Oliveira', 'oliveira'), (3, 'Souza', 'souza'),
    (4, 'Pereira', 'pereira'), (5, 'da Costa', 'costa'), (6, 'Rodrigues', 'rodrigues'), (7, 'de Almeida', 'almeida'),
    (8, 'do Nascimento', 'nascimento'), (9, 'Lima', 'lima'), (10, 'Araújo', 'araujo'), (11, 'Fernandes', 'fernandes'),
    (12, 'Carvalho', 'carvalho'), (13, 'Gomes', 'gomes'), (14, 'Martins', 'martins'), (15, 'da Rocha', 'rocha'),
    (16, 'Ribeiro', 'ribeiro'), (17, 'Alves', 'alves'), (18, 'Monteiro', 'monteiro'), (19, 'Mendes', 'mendes'),
    (20, 'Barros', 'barros'), (21, 'de Freitas', 'freitas'), (22, 'Barbosa', 'barbosa'), (23, 'Pinto', 'pinto'),
    (24, 'de Moura', 'moura'), (25, 'Cavalcanti', 'cavalcanti'), (26, 'Dias', 'dias'), (27, 'de Castro', 'castro'),
    (28, 'Campos', 'campos'), (29, 'Cardoso', 'cardoso'), (30, 'da Conceição', 'conceicao'), (31, 'Magalhães', 'magalhaes'),
    (32, 'Brandão', 'brandao'), (33, 'Simões', 'simoes'), (34, 'Gonçalves', 'goncalves'), (35, 'D''Ávila', 'davila');

CREATE TEMP TABLE rua (k int PRIMARY KEY, nome text);
INSERT INTO rua VALUES
    (0, 'Rua das Flores'), (1, 'Avenida Brasil'), (2, 'Rua Sete de Setembro'), (3, 'Rua XV de Novembro'),
    (4, 'Avenida Getúlio Vargas'), (5, 'Rua Dom Pedro II'), (6, 'Travessa São José'), (7, 'Rua Tiradentes'),
    (8, 'Avenida Santos Dumont'), (9, 'Rua Marechal Deodoro'), (10, 'Rua Barão do Rio Branco'), (11, 'Alameda Santos'),
    (12, 'Rua João Pessoa'), (13, 'Avenida Juscelino Kubitschek'), (14, 'Rua Duque de Caxias'), (15, 'Rua Rui Barbosa'),
    (16, 'Praça da Matriz'), (17, 'Rodovia BR-116, km 23'), (18, 'Rua Garcia D''Ávila'), (19, 'Estrada Velha do Campo'),
    (20, 'Avenida Paulista'), (21, 'Rua da Consolação'), (22, 'Avenida Presidente Vargas'), (23, 'Rua Voluntários da Pátria'),
    (24, 'Avenida Independência'), (25, 'Rua Coronel Fonseca'), (26, 'Avenida das Indústrias'), (27, 'Rua Bela Cintra'),
    (28, 'Rua São Bento'), (29, 'Avenida Afonso Pena');

-- Postal code range (first five digits) and the capital's area code, per state.
CREATE TEMP TABLE uf_info (uf text PRIMARY KEY, cep_ini int, cep_fim int, ddd text);
INSERT INTO uf_info VALUES
    ('RO', 76800, 76999, '69'), ('AC', 69900, 69999, '68'), ('AM', 69000, 69299, '92'), ('RR', 69300, 69399, '95'),
    ('PA', 66000, 68899, '91'), ('AP', 68900, 68999, '96'), ('TO', 77000, 77999, '63'), ('MA', 65000, 65999, '98'),
    ('PI', 64000, 64999, '86'), ('CE', 60000, 63999, '85'), ('RN', 59000, 59999, '84'), ('PB', 58000, 58999, '83'),
    ('PE', 50000, 56999, '81'), ('AL', 57000, 57999, '82'), ('SE', 49000, 49999, '79'), ('BA', 40000, 48999, '71'),
    ('MG', 30000, 39999, '31'), ('ES', 29000, 29999, '27'), ('RJ', 20000, 28999, '21'), ('SP', 1000, 19999, '11'),
    ('PR', 80000, 87999, '41'), ('SC', 88000, 89999, '48'), ('RS', 90000, 99999, '51'), ('MS', 79000, 79999, '67'),
    ('MT', 78000, 78899, '65'), ('GO', 72800, 76799, '62'), ('DF', 70000, 72799, '61');

-- Postal code range and area code of each town of São Paulo, where most parties are.
CREATE TEMP TABLE cidade_sp_info (loc int PRIMARY KEY, cep_ini int, cep_fim int, ddd text);
INSERT INTO cidade_sp_info VALUES
    (35001, 1000, 5999, '11'), (35002, 13000, 13139, '19'), (35003, 11000, 11099, '13'), (35004, 7000, 7399, '11'),
    (35005, 9600, 9899, '11'), (35006, 9000, 9299, '11'), (35007, 6000, 6299, '11'), (35008, 14000, 14114, '16'),
    (35009, 18000, 18109, '15'), (35010, 12200, 12248, '12'), (35011, 13200, 13219, '11'), (35012, 13400, 13424, '19'),
    (35013, 17000, 17109, '14'), (35014, 15000, 15099, '17'), (35015, 13450, 13459, '19'), (35016, 8700, 8899, '11'),
    (35017, 19000, 19109, '18'), (35018, 14400, 14414, '16'), (35019, 13560, 13579, '16'), (35020, 14800, 14811, '16');

-- Parties abroad: name, trade name, city, country, its BACEN code, address, phone, domain.
CREATE TEMP TABLE exterior (k int PRIMARY KEY, razao text, marca text, cidade text, pais text, bacen int,
                            endereco text, fone text, dominio text);
INSERT INTO exterior VALUES
    (0, 'Importadora del Sur S.R.L.', 'Del Sur', 'Buenos Aires', 'ARGENTINA', 639, 'Av. Corrientes 1234, Piso 5', '+54 11 4321-0987', 'delsur.com.ar'),
    (1, 'Acme Trading LLC', 'Acme Trading', 'Miami', 'ESTADOS UNIDOS', 2496, '1200 Brickell Ave, Suite 300', '+1 305 555 0142', 'acmetrading.com'),
    (2, 'Lusitana Comércio de Vinhos, Lda.', 'Lusitana', 'Lisboa', 'PORTUGAL', 6076, 'Rua Augusta, 88, 2.º Esq.', '+351 21 345 6789', 'lusitana.pt'),
    (3, 'Müller & Söhne Maschinenbau GmbH', 'Müller', 'Hamburgo', 'ALEMANHA', 230, 'Große Elbstraße 145', '+49 40 1234 5678', 'mueller-soehne.de'),
    (4, 'Shanghai Xinda Electronics Co., Ltd.', 'Xinda', 'Xangai', 'CHINA', 1600, 'No. 888 Zhangjiang Road, Pudong', '+86 21 5080 1234', 'xinda-elec.cn'),
    (5, 'Comercial Guaraní S.A.', 'Guaraní', 'Assunção', 'PARAGUAI', 5860, 'Avda. Mariscal López 3794', '+595 21 612 345', 'guarani.com.py'),
    (6, 'Frigorífico Oriental S.A.', 'Oriental', 'Montevidéu', 'URUGUAI', 8451, 'Bulevar Artigas 1150', '+598 2 708 1234', 'oriental.com.uy'),
    (7, 'Viña Los Andes SpA', 'Los Andes', 'Santiago', 'CHILE', 1589, 'Av. Apoquindo 4500, Las Condes', '+56 2 2345 6789', 'losandes.cl');

-- Users who register parties.
CREATE TEMP TABLE usuario (k int PRIMARY KEY, nome text);
INSERT INTO usuario VALUES
    (0, 'ADMIN'), (1, 'MARIA.SOUZA'), (2, 'JOAO.PEREIRA'), (3, 'FATURAMENTO'), (4, 'ANA.LIMA'), (5, 'CARLOS.M'),
    (6, 'josé.roberto'), (7, 'COMPRAS');

-- Accounting firms, for the parties whose books the company keeps track of.
CREATE TEMP TABLE contador (k int PRIMARY KEY, nome text, email text, cpf int, crc text, cnpj int, uf text);
INSERT INTO contador VALUES
    (0, 'Roberto Carlos Mendes', 'roberto@mendescontabil.com.br', 218765430, '1SP218765/O-4', 21876543, 'SP'),
    (1, 'Sandra Regina de Lima', 'sandra.lima@exatacontabilidade.com.br', 305412987, '1SP305412/O-1', 30541298, 'SP'),
    (2, 'Cláudio Antônio Ferraz', 'claudio@ferrazassociados.com.br', 412093876, '1RJ412093/O-7', 41209387, 'RJ'),
    (3, 'Márcia Helena Borges', 'marcia@borgescontadores.com.br', 127658943, '1MG127658/O-9', 12765894, 'MG'),
    (4, 'Luiz Fernando Teixeira', 'luiz@teixeiracontabil.com.br', 509871236, '1PR509871/O-2', 50987123, 'PR'),
    (5, 'Patrícia Gonçalves Rocha', 'patricia@rochaauditoria.com.br', 634512098, '1RS634512/O-5', 63451209, 'RS'),
    (6, 'Edson Nogueira', 'edson.nogueira@nogueiracontabil.com.br', 741236985, '1BA741236/O-0', 74123698, 'BA'),
    (7, 'Fátima Aparecida Coelho', 'fatima@coelhocontabilidade.com.br', 853214769, '1SP853214/O-3', 85321476, 'SP');

-- Municipalities, numbered from 0 (all, and those of São Paulo), with their names in upper case.
CREATE TEMP TABLE cidade (n int PRIMARY KEY, loc int, uf text, nome text, nome_up text, ibge text);
INSERT INTO cidade
SELECT row_number() OVER (ORDER BY "LOC_NU_SEQUENCIAL") - 1, "LOC_NU_SEQUENCIAL", "UFE_SG", "LOC_NO",
       upper(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(
           "LOC_NO", 'á', 'Á'), 'à', 'À'), 'â', 'Â'), 'ã', 'Ã'), 'é', 'É'), 'ê', 'Ê'), 'í', 'Í'), 'ó', 'Ó'), 'ô', 'Ô'),
           'õ', 'Õ'), 'ú', 'Ú'), 'ü', 'Ü'), 'ç', 'Ç')),
       CAST("CodigoIBGE" AS text)
FROM "Localidades";
CREATE TEMP TABLE cidade_sp (n int PRIMARY KEY, loc int);
INSERT INTO cidade_sp SELECT row_number() OVER (ORDER BY loc) - 1, loc FROM cidade WHERE uf = 'SP';

-- Neighbourhoods numbered from 0 within each municipality.
CREATE TEMP TABLE bairro (loc int, k int, nome text, PRIMARY KEY (loc, k));
INSERT INTO bairro
SELECT "LOC_NU_SEQUENCIAL", row_number() OVER (PARTITION BY "LOC_NU_SEQUENCIAL" ORDER BY "IdBairro") - 1, "BAI_NO"
FROM "Bairros" WHERE "LOC_NU_SEQUENCIAL" IS NOT NULL;
CREATE TEMP TABLE bairros_por_cidade (loc int PRIMARY KEY, n int);
INSERT INTO bairros_por_cidade SELECT loc, count(*) FROM bairro GROUP BY loc;

-- One row per party with what the columns are made of. j is the company whose identity the row
-- carries (itself, or the head office of a branch, or the first registration of a duplicate).
CREATE TEMP TABLE pessoa (
    i int PRIMARY KEY, j int, tipo int, loc int, uf text, estado text, cidade text, cidade_up text, ibge text,
    bairro text, endereco text, cep text, cep_ini int, cep_fim int, ddd text, razao text, marca text, ascii text, dominio text,
    setor text, cnae text, ramo int, pn int, sn int, digitos text, ext int
);
INSERT INTO pessoa (i, j, tipo, loc, pn, sn, ext)
WITH RECURSIVE seq (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 4000)
SELECT i,
       CASE WHEN i % 50 = 11 THEN i - 2 WHEN i % 1000 = 999 THEN i - 998 ELSE i END,
       CASE WHEN i % 250 = 7 THEN 3 WHEN i % 5 = 0 THEN 2 ELSE 1 END,
       CASE WHEN i % 20 < 7 THEN (SELECT loc FROM cidade_sp WHERE n = CASE WHEN i % 3 = 0 THEN 0 ELSE (i / 3 * 7) % 20 END)
            ELSE (SELECT loc FROM cidade WHERE n = (i * 37) % (SELECT count(*) FROM cidade)) END,
       (i / 5) % 40, ((i / 5) * 7) % 36, (i / 250) % 8
FROM seq;
UPDATE pessoa SET ramo = j % 24; -- a branch or a second registration has the line of business of j

UPDATE pessoa SET
    uf = c.uf,
    estado = CASE WHEN pessoa.tipo = 3 THEN 'EX' WHEN pessoa.i % 400 = 13 THEN 'XX' WHEN pessoa.i % 400 = 213 THEN NULL
                  ELSE c.uf END,
    cidade = CASE WHEN pessoa.tipo = 3 THEN x.cidade ELSE c.nome END,
    cidade_up = CASE WHEN pessoa.tipo = 3 THEN upper(x.cidade) ELSE c.nome_up END,
    ibge = CASE WHEN pessoa.tipo = 3 THEN '9999999' ELSE c.ibge END,
    bairro = CASE WHEN pessoa.tipo <> 3 THEN
                 (SELECT b.nome FROM bairro b JOIN bairros_por_cidade bc ON bc.loc = b.loc
                  WHERE b.loc = pessoa.loc AND b.k = (pessoa.i * 13) % bc.n) END,
    endereco = CASE WHEN pessoa.tipo = 3 THEN x.endereco
                    ELSE (SELECT r.nome FROM rua r WHERE r.k = (pessoa.i * 17) % 30) || ', '
                         || CASE WHEN pessoa.i % 53 = 0 THEN 'S/N'
                                 WHEN pessoa.i % 41 = 0 THEN (1 + (pessoa.i * 7919) % 2500) || ' - Fundos'
                                 ELSE CAST(1 + (pessoa.i * 7919) % 2500 AS text) END END,
    cep_ini = coalesce(sp.cep_ini, u.cep_ini),
    cep_fim = coalesce(sp.cep_fim, u.cep_fim),
    ddd = coalesce(sp.ddd, u.ddd),
    cnae = CASE WHEN pessoa.tipo = 1 THEN r.cnae END,
    setor = CASE WHEN pessoa.tipo = 1 THEN r.setor END
FROM cidade c JOIN uf_info u ON u.uf = c.uf LEFT JOIN cidade_sp_info sp ON sp.loc = c.loc, exterior x, ramo r
WHERE c.loc = pessoa.loc AND x.k = pessoa.ext AND r.k = pessoa.ramo;

UPDATE pessoa SET cep = printf(CASE WHEN i % 9 = 4 THEN '%05d%03d' ELSE '%05d-%03d' END,
                               cep_ini + (i * 7919) % (cep_fim - cep_ini + 1), (i * 31) % 1000)
WHERE tipo <> 3;

-- A company registered twice was registered at the same address.
UPDATE pessoa SET loc = o.loc, uf = o.uf, estado = o.estado, cidade = o.cidade, cidade_up = o.cidade_up, ibge = o.ibge,
                  bairro = o.bairro, endereco = o.endereco, cep = o.cep, cep_ini = o.cep_ini, cep_fim = o.cep_fim, ddd = o.ddd
FROM pessoa o WHERE pessoa.i % 1000 = 999 AND o.i = pessoa.j;

-- Names. Companies: "<line of business> <name> <suffix>" ("Padaria São João Ltda"), one in four
-- "<name> <line of business> <suffix>" ("Acme Comércio de Peças ME"); the trade name is the name
-- without the suffix, or for one company in three the distinctive part alone, and none for one in
-- 23; one company in six is written in upper case. Natural persons: a first name and two surnames,
-- one in three in upper case; one in four has a trade name.
UPDATE pessoa SET
    razao = CASE WHEN (pessoa.j / 3) % 4 = 1 THEN f.nome || ' ' || r.nome ELSE r.nome || ' ' || f.nome END || ' ' || s.nome,
    marca = CASE WHEN pessoa.j % 23 = 0 THEN NULL
                 WHEN pessoa.j % 3 = 2 THEN f.nome
                 WHEN (pessoa.j / 3) % 4 = 1 THEN f.nome || ' ' || r.nome ELSE r.nome || ' ' || f.nome END,
    ascii = CASE WHEN (pessoa.j / 3) % 4 = 1 THEN f.ascii || ' ' || r.ascii ELSE r.ascii || ' ' || f.ascii END
            || ' ' || upper(replace(s.nome, ' - ', ' ')),
    dominio = r.slug || f.slug || '.com.br'
FROM fantasia f, ramo r, sufixo s
WHERE pessoa.tipo = 1 AND f.k = (pessoa.j / 24) % 36 AND r.k = pessoa.ramo AND s.k = (pessoa.j / 7) % 7;

UPDATE pessoa SET
    razao = p.nome || ' ' || s1.nome || ' ' || s2.nome,
    marca = CASE WHEN pessoa.i % 4 = 0 THEN p.nome || ' ' || s2.nome END,
    dominio = CASE (pessoa.i / 5) % 5 WHEN 0 THEN 'gmail.com' WHEN 1 THEN 'hotmail.com' WHEN 2 THEN 'yahoo.com.br'
                                WHEN 3 THEN 'uol.com.br' ELSE 'bol.com.br' END,
    ascii = p.slug || '.' || s2.slug || (pessoa.i % 100)
FROM prenome p, sobrenome s1, sobrenome s2
WHERE pessoa.tipo = 2 AND p.k = pessoa.pn AND s1.k = pessoa.sn AND s2.k = (pessoa.sn + 5 + pessoa.i / 360) % 36;

UPDATE pessoa SET razao = x.razao, marca = x.marca, dominio = x.dominio, ascii = upper(x.marca)
FROM exterior x WHERE pessoa.tipo = 3 AND x.k = pessoa.ext;

UPDATE pessoa SET
    razao = upper(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(
        razao, 'á', 'Á'), 'à', 'À'), 'â', 'Â'), 'ã', 'Ã'), 'é', 'É'), 'ê', 'Ê'), 'í', 'Í'), 'ó', 'Ó'), 'ô', 'Ô'),
        'õ', 'Õ'), 'ú', 'Ú'), 'ü', 'Ü'), 'ç', 'Ç')),
    marca = upper(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(
        marca, 'á', 'Á'), 'à', 'À'), 'â', 'Â'), 'ã', 'Ã'), 'é', 'É'), 'ê', 'Ê'), 'í', 'Í'), 'ó', 'Ó'), 'ô', 'Ô'),
        'õ', 'Õ'), 'ú', 'Ú'), 'ü', 'Ü'), 'ç', 'Ç'))
WHERE (tipo = 1 AND j % 6 = 2) OR (tipo = 2 AND i % 3 = 0);

-- CNPJ: an eight-digit root, the establishment ('0001' head office, '0002' branch) and two check
-- digits; CPF: nine digits and two check digits. Both check digits are modulo 11 over the digits
-- before them, with weights 2, 3, ... from the right (CNPJ: back to 2 after 9; CPF: up to 11).
-- numero: the parties' numbers under their IdPess, the accountants' CPF under -100 - k and their
-- firms' CNPJ under -200 - k.
CREATE TEMP TABLE numero (chave int PRIMARY KEY, digitos text NOT NULL);
INSERT INTO numero
SELECT i, CASE WHEN tipo = 1 THEN CAST(10000000 + (j * 829348951) % 90000000 AS text)
                                  || CASE WHEN i % 50 = 11 THEN '0002' ELSE '0001' END
               ELSE CAST(100000000 + (i * 829348951) % 899999999 AS text) END
FROM pessoa WHERE tipo = 1 OR (tipo = 2 AND i % 97 <> 0);
INSERT INTO numero SELECT -100 - k, CAST(cpf AS text) FROM contador;
INSERT INTO numero SELECT -200 - k, CAST(cnpj AS text) || '0001' FROM contador;

CREATE TEMP TABLE posicao (p int PRIMARY KEY);
WITH RECURSIVE r (p) AS (SELECT 1 UNION ALL SELECT p + 1 FROM r WHERE p < 13)
INSERT INTO posicao SELECT p FROM r;

-- The next check digit of every number.
CREATE TEMP VIEW digito_verificador AS
SELECT chave, CASE WHEN sum(w) % 11 < 2 THEN 0 ELSE 11 - sum(w) % 11 END AS dv
FROM (SELECT n.chave,
             CAST(substr(n.digitos, po.p, 1) AS int)
                 * CASE WHEN length(n.digitos) IN (9, 10) THEN length(n.digitos) - po.p + 2
                        ELSE (length(n.digitos) - po.p) % 8 + 2 END AS w
      FROM numero n JOIN posicao po ON po.p <= length(n.digitos))
GROUP BY chave;
CREATE TEMP TABLE dv (chave int PRIMARY KEY, dv int);
INSERT INTO dv SELECT * FROM digito_verificador;
UPDATE numero SET digitos = digitos || dv.dv FROM dv WHERE dv.chave = numero.chave;
DELETE FROM dv;
INSERT INTO dv SELECT * FROM digito_verificador;
UPDATE numero SET digitos = digitos || dv.dv FROM dv WHERE dv.chave = numero.chave;
UPDATE pessoa SET digitos = n.digitos FROM numero n WHERE n.chave = pessoa.i;

-- Identity, addresses and registration. Billing addresses for one party in four, delivery addresses
-- for one company in five; both in the party's own town.
INSERT INTO "PessoaFJ" ("IdPess", "IdOld", "IdGrupo", "IdModelo", "CNPJ", "InscriçãoM", "InscriçãoCCM", "InscriçãoEST",
                        "MARCA", "Razão", "Endereço", "Nosso_Num", "Duns_Number", "STATUS", "BAIRRO", "CIDADE", "CEP",
                        "ESTADO", "TRONCO", "CPOSTAL", "ENDCOB", "MUNICOB", "CEPCOB", "BAICOB", "UFCOB", "ENDENT",
                        "CEPENT", "BAIENT", "UFENT", "CIDENT", "Ativa", "TipoPJ", "TipoVENDA", "Filial", "Fabrica",
                        "OBSpj", "DataCad", "NFSerie", "NFSerieEDI", "BVQI", "Confere_carga", "NATO", "DataATO",
                        "RegimeFiscal", "ContaCRED", "ContaDEB", "ContaCRED_cp", "ContaDEB_cp", "ContaCRED_cm",
                        "ContaDEB_cm", "ContaCRED_cs", "ContaDEB_cs", "ContaCRED_vp", "ContaDEB_vp", "ContaCRED_vs",
                        "ContaDEB_vs", "Cancelado")
SELECT p.i,
       CASE WHEN p.i <= 1500 AND p.i % 4 <> 0 THEN 100000 + p.i * 3 END,
       CASE WHEN p.i % 13 <> 0 THEN 1 + p.i % 12 END,
       CASE WHEN p.i % 10 = 3 THEN 1 + (p.i / 10) % 5 END,
       CASE WHEN p.digitos IS NULL THEN NULL
            WHEN p.i % 300 IN (17, 155) THEN p.digitos
            WHEN p.tipo = 1 THEN substr(p.digitos, 1, 2) || '.' || substr(p.digitos, 3, 3) || '.' || substr(p.digitos, 6, 3)
                                 || '/' || substr(p.digitos, 9, 4) || '-' || substr(p.digitos, 13, 2)
            ELSE substr(p.digitos, 1, 3) || '.' || substr(p.digitos, 4, 3) || '.' || substr(p.digitos, 7, 3) || '-'
                 || substr(p.digitos, 10, 2) END,
       CASE WHEN p.tipo = 1 AND p.i % 3 <> 0 THEN CAST(1000000 + (p.i * 7919) % 9000000 AS text) END,
       CASE WHEN p.tipo = 1 AND p.loc = 35001 THEN printf('%d.%03d.%03d-%d', 1 + p.i % 9, (p.i * 37) % 1000, (p.i * 7919) % 1000, p.i % 10) END,
       CASE WHEN p.tipo = 1 AND p.i % 11 = 0 THEN 'ISENTO'
            WHEN p.tipo = 1 AND p.uf = 'SP' THEN printf('%03d.%03d.%03d.%03d', 100 + p.j % 900, (p.j * 7) % 1000, (p.j * 13) % 1000, (p.j * 17) % 1000)
            WHEN p.tipo = 1 THEN CAST(100000000 + (p.j * 104729) % 900000000 AS text)
            WHEN p.tipo = 2 AND p.i % 30 = 0 THEN 'ISENTO' END,
       CASE WHEN p.i % 500 = 123 AND p.marca IS NOT NULL THEN p.marca || ' ' ELSE p.marca END,
       p.razao,
       p.endereco,
       CASE WHEN p.tipo = 1 AND p.i % 4 IN (2, 3) AND p.i % 3 = 0 THEN 'CLI-' || printf('%06d', (p.i * 7919) % 1000000) END,
       CASE WHEN p.tipo = 1 AND p.i % 40 = 3 THEN printf('%02d-%03d-%04d', 10 + p.i % 90, (p.i * 7) % 1000, (p.i * 7919) % 10000) END,
       CASE WHEN p.i % 17 = 0 THEN 'INATIVO' WHEN p.i % 29 = 0 THEN 'BLOQUEADO' WHEN p.i % 37 = 5 THEN 'PROSPECT'
            WHEN p.i % 41 = 0 THEN NULL ELSE 'ATIVO' END,
       p.bairro,
       CASE WHEN p.i % 7 = 3 THEN p.cidade ELSE p.cidade_up END,
       p.cep,
       p.estado,
       CASE WHEN p.tipo <> 3 THEN p.ddd END,
       CASE WHEN p.tipo = 1 AND p.i % 60 = 1 THEN CAST(1000 + (p.i * 7) % 9000 AS text) END,
       -- billing
       CASE WHEN cob.k IS NOT NULL THEN (SELECT nome FROM rua WHERE k = (p.i * 23) % 30) || ', ' || (1 + (p.i * 31) % 1800) END,
       CASE WHEN cob.k IS NOT NULL THEN p.cidade_up END,
       CASE WHEN cob.k IS NOT NULL THEN printf('%05d-%03d', p.cep_ini + (p.i * 104729) % (p.cep_fim - p.cep_ini + 1), (p.i * 17) % 1000) END,
       cob.nome,
       CASE WHEN cob.k IS NOT NULL THEN p.uf END,
       -- delivery
       CASE WHEN ent.k IS NOT NULL THEN (SELECT nome FROM rua WHERE k = (p.i * 11) % 30) || ', ' || (100 + (p.i * 43) % 3000)
                                        || ' - Galpão ' || (1 + p.i % 4) END,
       CASE WHEN ent.k IS NOT NULL THEN printf('%05d-%03d', p.cep_ini + (p.i * 7907) % (p.cep_fim - p.cep_ini + 1), (p.i * 19) % 1000) END,
       ent.nome,
       CASE WHEN ent.k IS NOT NULL THEN p.uf END,
       CASE WHEN ent.k IS NOT NULL THEN p.cidade_up END,
       CASE WHEN p.i % 17 = 0 THEN 0 ELSE 1 END,
       p.tipo,
       CASE WHEN p.tipo = 2 THEN 3 WHEN p.i % 3 = 0 THEN 1 ELSE 2 END,
       CASE WHEN p.i % 50 = 11 THEN 1 ELSE 0 END,
       CASE WHEN p.setor = 'I' THEN CASE p.i % 3 WHEN 0 THEN 'MATRIZ' WHEN 1 THEN 'PLANTA ' || (1 + p.i % 4) ELSE 'UNIDADE INDUSTRIAL' END END,
       -- OBSpj: notes; JSON objects and arrays for some, texts that only look like JSON for others.
       CASE WHEN p.i % 100 = 21 THEN '{"limiteCredito": ' || (5000 + (p.i * 7) % 50 * 1000) || '.00, "bloqueado": '
                                     || CASE WHEN p.i % 200 = 21 THEN 'false' ELSE 'true' END
                                     || ', "observação": "Cliente desde ' || (2005 + p.i * 1825 / 365000) || '", "contatos": ["compras@'
                                     || p.dominio || '", "financeiro@' || p.dominio || '"]}'
            WHEN p.i % 100 = 46 THEN '["entrega somente pela manhã", "exige agendamento", ' || (p.i % 7) || ']'
            WHEN p.i % 100 = 71 THEN CASE (p.i / 100) % 3 WHEN 0 THEN '{cliente especial}' WHEN 1 THEN '[ver contrato'
                                                           ELSE '{"prazo": 30} {"prazo": 60}' END
            WHEN p.i % 10 = 4 THEN CASE (p.i / 10) % 4 WHEN 0 THEN 'Pagamento somente via boleto.'
                                                        WHEN 1 THEN 'Não aceita entrega após as 17h; portaria pela Rua lateral.'
                                                        WHEN 2 THEN 'Cliente antigo — condições especiais aprovadas pela diretoria.'
                                                        ELSE 'Enviar XML para o contador: ' || 'xml@' || p.dominio END END,
       strftime('%Y-%m-%d %H:%M:%S', '2005-01-03 08:00:00', '+' || (p.i * 1825 / 1000) || ' days', '+' || ((p.i * 7919) % 36000) || ' seconds')
           || CASE WHEN p.i % 11 = 0 THEN printf('.%03d', CAST(round(((p.i * 37) % 300) * 10 / 3.0) AS int)) ELSE '' END,
       CASE WHEN p.i % 9 = 0 THEN 1 END,
       CASE p.i % 90 WHEN 0 THEN '1' WHEN 45 THEN 'U' END,
       CASE WHEN p.tipo = 1 THEN CASE WHEN p.i % 19 = 0 THEN 1 ELSE 0 END END,
       CASE WHEN p.tipo = 1 THEN CASE WHEN p.i % 7 = 0 THEN 1 ELSE 0 END END,
       CASE WHEN p.i % 45 = 0 THEN 1000 + p.i END,
       CASE WHEN p.i % 45 = 0 THEN strftime('%Y-%m-%d 00:00:00', '2015-03-02', '+' || ((p.i * 7) % 3650) || ' days') END,
       CASE WHEN p.tipo = 1 THEN CASE WHEN p.j % 10 < 5 THEN 'SIMPLES NACIONAL' WHEN p.j % 10 < 8 THEN 'LUCRO PRESUMIDO'
                                      WHEN p.j % 10 = 8 THEN 'LUCRO REAL' ELSE 'MEI' END END,
       CASE WHEN p.tipo <> 2 AND p.i % 3 = 0 THEN 1120100 + p.i END,
       CASE WHEN p.tipo <> 2 AND p.i % 3 = 0 THEN 2110100 + p.i END,
       CASE WHEN p.i % 7 = 0 THEN 31100000 + p.i * 10 + 1 END,
       CASE WHEN p.i % 7 = 0 THEN 41100000 + p.i * 10 + 1 END,
       CASE WHEN p.i % 7 = 0 THEN 31100000 + p.i * 10 + 2 END,
       CASE WHEN p.i % 7 = 0 THEN 41100000 + p.i * 10 + 2 END,
       CASE WHEN p.i % 7 = 0 THEN 31100000 + p.i * 10 + 3 END,
       CASE WHEN p.i % 7 = 0 THEN 41100000 + p.i * 10 + 3 END,
       CASE WHEN p.i % 14 = 0 THEN 31200000 + p.i * 10 + 4 END,
       CASE WHEN p.i % 14 = 0 THEN 41200000 + p.i * 10 + 4 END,
       CASE WHEN p.i % 14 = 0 THEN 31200000 + p.i * 10 + 5 END,
       CASE WHEN p.i % 14 = 0 THEN 41200000 + p.i * 10 + 5 END,
       CASE WHEN p.i % 113 = 0 THEN 1 ELSE 0 END
FROM pessoa p
LEFT JOIN bairros_por_cidade bc ON bc.loc = p.loc
LEFT JOIN bairro cob ON p.i % 4 = 2 AND p.tipo <> 3 AND cob.loc = p.loc AND cob.k = (p.i * 29) % bc.n
LEFT JOIN bairro ent ON p.i % 5 = 3 AND p.tipo = 1 AND ent.loc = p.loc AND ent.k = (p.i * 7) % bc.n
ORDER BY p.i;

-- Purchasing and sales settings.
UPDATE "PessoaFJ" SET
    "FornecABC" = CASE WHEN p.tipo <> 2 AND p.i % 4 IN (2, 3) THEN CASE WHEN p.i % 10 < 2 THEN 'A' WHEN p.i % 10 < 5 THEN 'B' ELSE 'C' END END,
    "ClienteABC" = CASE WHEN NOT (p.tipo = 1 AND p.i % 4 = 3) THEN CASE WHEN p.i % 10 < 2 THEN 'A' WHEN p.i % 10 < 5 THEN 'B' ELSE 'C' END END,
    "NatOpeC" = CASE WHEN p.tipo <> 2 AND p.i % 4 IN (2, 3) THEN CASE WHEN p.setor = 'I' THEN 24 ELSE 25 END END,
    "NatOpeV" = CASE WHEN p.i % 11 = 5 THEN NULL WHEN p.setor = 'I' THEN 1 WHEN p.setor = 'S' THEN 21 ELSE 2 END,
    "IdBco" = CASE WHEN p.i % 3 = 0 THEN 1 + (p.i * 13) % 600 END,
    "IdTPgto" = 1 + p.i % 20,
    "IdTPgtoCC" = CASE WHEN p.i % 4 = 0 THEN 1 + p.i % 6 END,
    "IdTPgtoCD" = CASE WHEN p.i % 4 = 1 THEN 1 + p.i % 6 END,
    "PedeAE5" = CASE WHEN p.tipo = 1 THEN p.i % 2 ELSE 0 END,
    "PedeAE9" = 0,
    "IdFormaV" = 1 + p.i % 8,
    "IdFormaC" = CASE WHEN p.i % 4 IN (2, 3) THEN 1 + (p.i / 4) % 8 END
FROM pessoa p WHERE "PessoaFJ"."IdPess" = p.i;

-- Sales statistics: companies that buy from us and are active have figures; other parties in
-- Brazil zeros; parties abroad none. vb is the party's usual monthly value, qb its quantity.
UPDATE "PessoaFJ" SET
    "VDM4" = CASE WHEN s.ok THEN round(s.vb * 1.02, 2) WHEN s.br THEN 0 END,
    "QDM4" = CASE WHEN s.ok THEN s.qb * 4 WHEN s.br THEN 0 END,
    "Freq4m" = CASE WHEN s.ok THEN 1 + s.i % 12 WHEN s.br THEN 0 END,
    "QPMATR" = CASE WHEN s.ok THEN round(s.qb * 12.5, 0) WHEN s.br THEN 0 END,
    "QPM01" = CASE WHEN s.ok THEN round(s.qb * (0.5 + (s.i + 7) % 11 / 10.0), 1) WHEN s.br THEN 0 END,
    "QPM02" = CASE WHEN s.ok THEN round(s.qb * (0.5 + (s.i + 14) % 11 / 10.0), 1) WHEN s.br THEN 0 END,
    "QPM03" = CASE WHEN s.ok THEN round(s.qb * (0.5 + (s.i + 21) % 11 / 10.0), 1) WHEN s.br THEN 0 END,
    "QPM04" = CASE WHEN s.ok THEN round(s.qb * (0.5 + (s.i + 28) % 11 / 10.0), 1) WHEN s.br THEN 0 END,
    "QPM05" = CASE WHEN s.ok THEN round(s.qb * (0.5 + (s.i + 35) % 11 / 10.0), 1) WHEN s.br THEN 0 END,
    "QPM06" = CASE WHEN s.ok THEN round(s.qb * (0.5 + (s.i + 42) % 11 / 10.0), 1) WHEN s.br THEN 0 END,
    "QPM07" = CASE WHEN s.ok THEN round(s.qb * (0.5 + (s.i + 49) % 11 / 10.0), 1) WHEN s.br THEN 0 END,
    "QPM08" = CASE WHEN s.ok THEN round(s.qb * (0.5 + (s.i + 56) % 11 / 10.0), 1) WHEN s.br THEN 0 END,
    "QPM09" = CASE WHEN s.ok THEN round(s.qb * (0.5 + (s.i + 63) % 11 / 10.0), 1) WHEN s.br THEN 0 END,
    "QPM10" = CASE WHEN s.ok THEN round(s.qb * (0.5 + (s.i + 70) % 11 / 10.0), 1) WHEN s.br THEN 0 END,
    "QPM11" = CASE WHEN s.ok THEN round(s.qb * (0.5 + (s.i + 77) % 11 / 10.0), 1) WHEN s.br THEN 0 END,
    "QPM12" = CASE WHEN s.ok THEN round(s.qb * (0.5 + (s.i + 84) % 11 / 10.0), 1) WHEN s.br THEN 0 END,
    "VPS11" = CASE WHEN s.ok THEN round(s.vb * 0.35, 2) WHEN s.br THEN 0 END,
    "VPS12" = CASE WHEN s.ok THEN round(s.vb * 0.4, 2) WHEN s.br THEN 0 END,
    "VPS13" = CASE WHEN s.ok THEN round(s.vb * 0.45, 2) WHEN s.br THEN 0 END,
    "VPS14" = CASE WHEN s.ok THEN round(s.vb * 0.5, 2) WHEN s.br THEN 0 END,
    "VPS15" = CASE WHEN s.ok THEN round(s.vb * 0.55, 2) WHEN s.br THEN 0 END,
    "VPMATR" = CASE WHEN s.ok THEN round(s.vb * 12.6, 0) WHEN s.br THEN 0 END,
    "VPM01" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 7) % 11 / 10.0), 2) WHEN s.br THEN 0 END,
    "VPM02" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 14) % 11 / 10.0), 2) WHEN s.br THEN 0 END,
    "VPM03" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 21) % 11 / 10.0), 2) WHEN s.br THEN 0 END,
    "VPM04" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 28) % 11 / 10.0), 2) WHEN s.br THEN 0 END,
    "VPM05" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 35) % 11 / 10.0), 2) WHEN s.br THEN 0 END,
    "VPM06" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 42) % 11 / 10.0), 2) WHEN s.br THEN 0 END,
    "VPM07" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 49) % 11 / 10.0), 2) WHEN s.br THEN 0 END,
    "VPM08" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 56) % 11 / 10.0), 2) WHEN s.br THEN 0 END,
    "VPM09" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 63) % 11 / 10.0), 2) WHEN s.br THEN 0 END,
    "VPM10" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 70) % 11 / 10.0), 2) WHEN s.br THEN 0 END,
    "VPM11" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 77) % 11 / 10.0), 2) WHEN s.br THEN 0 END,
    "VPM12" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 84) % 11 / 10.0), 2) WHEN s.br THEN 0 END,
    "VPMATRliq" = CASE WHEN s.ok THEN round(s.vb * 12.6 * 0.97, 0) WHEN s.br THEN 0 END,
    "VPM01liq" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 7) % 11 / 10.0) * 0.97, 2) WHEN s.br THEN 0 END,
    "VPM02liq" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 14) % 11 / 10.0) * 0.97, 2) WHEN s.br THEN 0 END,
    "VPM03liq" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 21) % 11 / 10.0) * 0.97, 2) WHEN s.br THEN 0 END,
    "VPM04liq" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 28) % 11 / 10.0) * 0.97, 2) WHEN s.br THEN 0 END,
    "VPM05liq" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 35) % 11 / 10.0) * 0.97, 2) WHEN s.br THEN 0 END,
    "VPM06liq" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 42) % 11 / 10.0) * 0.97, 2) WHEN s.br THEN 0 END,
    "VPM07liq" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 49) % 11 / 10.0) * 0.97, 2) WHEN s.br THEN 0 END,
    "VPM08liq" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 56) % 11 / 10.0) * 0.97, 2) WHEN s.br THEN 0 END,
    "VPM09liq" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 63) % 11 / 10.0) * 0.97, 2) WHEN s.br THEN 0 END,
    "VPM10liq" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 70) % 11 / 10.0) * 0.97, 2) WHEN s.br THEN 0 END,
    "VPM11liq" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 77) % 11 / 10.0) * 0.97, 2) WHEN s.br THEN 0 END,
    "VPM12liq" = CASE WHEN s.ok THEN round(s.vb * (0.5 + (s.i + 84) % 11 / 10.0) * 0.97, 2) WHEN s.br THEN 0 END,
    "QVAno" = CASE WHEN s.ok THEN round(s.qb * 12, 0) WHEN s.br THEN 0 END,
    "PQVAno" = CASE WHEN s.ok THEN round(s.i * 13 % 1000 / 100.0, 2) WHEN s.br THEN 0 END
FROM (SELECT i, tipo = 1 AND i % 4 <> 3 AND i % 17 <> 0 AS ok, tipo <> 3 AS br,
             500 + (i * 7919) % 20000 AS vb, 1 + (i * 31) % 60 AS qb
      FROM pessoa) s
WHERE "PessoaFJ"."IdPess" = s.i;

-- Contacts, e-mail of the electronic invoices, notes.
UPDATE "PessoaFJ" SET
    "Paiz" = CASE WHEN p.tipo = 3 THEN x.pais WHEN p.i % 31 = 0 THEN NULL WHEN p.i % 31 = 15 THEN 'Brasil' ELSE 'BRASIL' END,
    "Fone" = CASE WHEN p.i % 43 = 0 THEN NULL
                  WHEN p.tipo = 3 THEN x.fone
                  WHEN p.tipo = 2 THEN printf('(%s) 9%04d-%04d', p.ddd, 6000 + (p.i * 13) % 4000, (p.i * 7919) % 10000)
                  ELSE printf('(%s) %d%03d-%04d', p.ddd, 2 + p.i % 4, (p.i * 7) % 1000, (p.i * 7919) % 10000) END,
    "Fax" = CASE WHEN p.tipo = 1 AND p.i % 15 = 1 THEN printf('(%s) %d%03d-%04d', p.ddd, 2 + p.i % 4, (p.i * 7) % 1000, (p.i * 7919 + 1) % 10000) END,
    "EmailC" = CASE WHEN p.i % 19 = 0 THEN NULL
                    WHEN p.i % 101 = 0 THEN upper('contato@' || p.dominio)
                    WHEN p.tipo = 1 THEN 'contato@' || p.dominio
                    WHEN p.tipo = 2 THEN p.ascii || '@' || p.dominio
                    ELSE 'sales@' || p.dominio END,
    "EmailE" = CASE WHEN p.tipo = 1 AND p.i % 2 = 0 THEN 'nfe@' || p.dominio END,
    "EmailCT" = CASE WHEN p.tipo = 1 AND p.i % 3 = 1 THEN 'financeiro@' || p.dominio END,
    "Site00" = CASE WHEN p.tipo = 1 AND p.i % 3 = 0 THEN 'www.' || p.dominio WHEN p.tipo = 3 THEN 'https://www.' || p.dominio END,
    "Tipo_QC" = p.i % 3,
    "CasasPUNF" = CASE WHEN p.i % 5 = 1 THEN 4 ELSE 2 END,
    "Estoca_ofs" = CASE WHEN p.setor = 'I' THEN 1 ELSE 0 END,
    "Baixar_estrutura" = CASE WHEN p.setor = 'I' AND p.i % 2 = 0 THEN 1 ELSE 0 END,
    "ICM_compra" = CASE WHEN p.estado = 'SP' THEN 18 WHEN p.estado IN ('MG', 'RJ', 'PR', 'SC', 'RS') THEN 12
                        WHEN p.estado = 'EX' THEN 4 WHEN p.estado IN (SELECT "Estado" FROM "Estados") THEN 7 END,
    "RespCad" = (SELECT nome FROM usuario WHERE k = (p.i / 37) % 8),
    "ObsFJ" = CASE WHEN p.i % 100 = 33 THEN '{"anotação": "Não enviar boleto pelo correio", "prioridade": ' || (1 + p.i % 3) || '}'
                   WHEN p.i % 100 = 83 THEN '  {"tags": ["atacado", "vip"], "desde": ' || (2005 + p.i * 1825 / 365000) || '}  '
                   WHEN p.i % 100 = 58 THEN ''
                   WHEN p.i % 50 = 8 THEN 'Ligar antes de entregar.' || char(13, 10) || 'Portão 2, falar com '
                                          || (SELECT nome FROM prenome WHERE k = (p.i * 3) % 40) || '.' END,
    "Ciclo_numped" = p.i % 4,
    "IBGE" = p.ibge,
    "Code_Transp" = CASE WHEN p.tipo = 1 AND p.i % 3 = 1 THEN 24 * (1 + p.i % 4) + 5 END,
    "Sim_CPF" = CASE WHEN p.tipo = 2 THEN 1 ELSE 0 END,
    "Complemento" = CASE p.i % 6 WHEN 0 THEN 'Sala ' || (100 + p.i % 900) WHEN 1 THEN 'Galpão ' || (1 + p.i % 5)
                                 WHEN 2 THEN 'Apto ' || (11 + p.i % 80) || ' Bloco B' WHEN 3 THEN 'Loja ' || (1 + p.i % 20) END,
    "CodeV_cfop" = CASE WHEN p.estado = 'SP' THEN 5102 WHEN p.estado = 'EX' THEN 7102
                        WHEN p.estado IN (SELECT "Estado" FROM "Estados") THEN 6102 END,
    "CodeC_cfop" = CASE WHEN p.estado = 'SP' THEN 1102 WHEN p.estado = 'EX' THEN 3102
                        WHEN p.estado IN (SELECT "Estado" FROM "Estados") THEN 2102 END,
    "NFe_email00" = CASE WHEN p.tipo = 1 AND p.i % 2 = 0 THEN 'xml@' || p.dominio END,
    "NFe_assunto" = CASE WHEN p.tipo = 1 AND p.i % 2 = 0 THEN substr('Nota Fiscal Eletrônica - ' || coalesce(p.marca, p.razao), 1, 100) END,
    "NFe_textopadrao" = CASE WHEN p.tipo = 1 AND p.i % 10 = 2 THEN 'Prezado cliente, segue em anexo o arquivo XML e o DANFE da NF-e emitida por '
                                                                    || p.razao || '. Em caso de dúvidas, responda a este e-mail.' END,
    "ContatoP" = CASE WHEN p.tipo <> 2 AND p.i % 9 <> 0 THEN (SELECT nome FROM prenome WHERE k = (p.i * 3) % 40) || ' '
                                                             || (SELECT nome FROM sobrenome WHERE k = (p.i * 5) % 36) END,
    "ContatoM" = CASE WHEN p.tipo = 1 AND p.i % 3 = 0 THEN (SELECT nome FROM prenome WHERE k = (p.i * 7 + 1) % 40) || ' ('
                                                           || CASE p.i % 4 WHEN 0 THEN 'compras' WHEN 1 THEN 'financeiro'
                                                                           WHEN 2 THEN 'fiscal' ELSE 'logística' END || ')' END,
    "Sim_mala" = p.i % 2,
    "BACEN" = CASE WHEN p.tipo = 3 THEN x.bacen WHEN p.i % 31 <> 0 THEN 1058 END,
    "Sim_SdoN" = CASE WHEN p.i % 8 = 0 THEN 1 ELSE 0 END,
    "NFe_AMP" = CASE WHEN p.estado = 'RJ' THEN 2 WHEN p.estado IN ('AL', 'BA', 'PI') THEN 1 ELSE 0 END,
    "OPs_estrutura" = CASE WHEN p.setor = 'I' THEN 1 + p.i % 2 ELSE 0 END
FROM pessoa p JOIN exterior x ON x.k = p.ext
WHERE "PessoaFJ"."IdPess" = p.i;

-- Electronic invoices: mail account, certificate and fiscal regime; the companies' only.
UPDATE "PessoaFJ" SET
    "NFe_CNAE" = CASE WHEN p.i % 12 <> 5 THEN p.cnae END,
    "NFe_Versao" = CASE WHEN p.i % 40 = 7 THEN '3.10' ELSE '4.00' END,
    "NFe_HostSmtp" = CASE p.i % 4 WHEN 0 THEN 'smtp.gmail.com' WHEN 1 THEN 'smtp.office365.com' WHEN 2 THEN 'smtp.' || p.dominio
                                  ELSE 'smtps.uol.com.br' END,
    "NFe_HostMainMail" = 'nfe@' || p.dominio,
    "NFe_HostPass" = CASE WHEN p.i % 8 <> 0 THEN 'HostPass-' || p.i || '-Zx9!' END,
    "Org_Almox" = CASE WHEN p.setor = 'I' THEN 1 ELSE 0 END,
    "Ciclo_Ofs" = CASE WHEN p.setor = 'I' THEN 1 + p.i % 3 ELSE 0 END,
    "Estoca_ofsfilhos" = 0,
    "Restr_fatMsg00" = CASE WHEN "STATUS" = 'BLOQUEADO' THEN 'Cliente com títulos vencidos há mais de 30 dias: consultar o financeiro antes de faturar.' END,
    "Restr_fatFlag00" = CASE WHEN "STATUS" = 'BLOQUEADO' THEN 1 ELSE 0 END,
    "InscritoIE" = CASE WHEN "InscriçãoEST" <> 'ISENTO' THEN 1 ELSE 0 END,
    "NFe_tpAmb" = CASE WHEN p.i % 50 = 1 THEN 2 ELSE 1 END,
    "NFe_DanfeOrient" = CASE WHEN p.i % 9 = 0 THEN 2 ELSE 1 END,
    "NFe_tpCertificado" = CASE WHEN p.i % 6 = 0 THEN NULL WHEN p.i % 4 = 0 THEN 3 ELSE 1 END,
    "NFe_NomeCertificado" = CASE WHEN p.i % 6 <> 0 THEN p.ascii || ':' || p.digitos END,
    "NFe_CertificadoPass" = CASE WHEN p.i % 6 <> 0 THEN 'CertPass-' || p.i || '-Qw7#' END,
    "MKP" = 30 + (p.i * 7) % 90,
    "ObsJF" = CASE p.i % 100 WHEN 58 THEN '{}' WHEN 96 THEN 'Prazo {a combinar}'
                             WHEN 9 THEN '[{"vencimento": "2024-03-01", "valor": 1500.5}, {"vencimento": "2024-04-01", "valor": 1499.5}]' END,
    "Suframa" = CASE WHEN p.uf = 'AM' AND p.i % 2 = 1 THEN CAST(200000000 + (p.i * 7919) % 100000000 AS text) END,
    "SIPI_pmp" = 0,
    "BaixarNFe_filhos" = 0,
    "NFe_RegimeFiscal" = CASE WHEN "RegimeFiscal" IN ('SIMPLES NACIONAL', 'MEI') THEN 1 ELSE 3 END,
    "IdSeg" = p.ramo + 1,
    "EqualVarnoque" = 0,
    "Nfe_aCredSN" = CASE WHEN "RegimeFiscal" = 'SIMPLES NACIONAL' THEN CASE p.i % 4 WHEN 0 THEN 1.25 WHEN 1 THEN 2.56 WHEN 2 THEN 3.01 ELSE 3.95 END
                         ELSE 0 END,
    "NFe_HostPort01" = CASE p.i % 4 WHEN 3 THEN 465 WHEN 2 THEN CASE WHEN p.i % 8 = 2 THEN 25 ELSE 587 END ELSE 587 END,
    "NFe_HostTLS" = CASE WHEN p.i % 4 = 3 OR p.i % 8 = 2 THEN 0 ELSE 1 END,
    "NFe_HostSSL" = CASE WHEN p.i % 4 = 3 THEN 1 ELSE 0 END,
    "NFe_FreteIPI" = p.i % 2,
    "NFe_VersaoXML" = CASE WHEN p.i % 40 = 7 THEN 3 ELSE 4 END,
    "NFe_GerenteXML" = CASE WHEN p.i % 5 = 1 THEN 1 ELSE 0 END,
    "NFe_VeraoHora" = 0
FROM pessoa p
WHERE "PessoaFJ"."IdPess" = p.i AND p.tipo = 1;

-- Roles, withholding and credit rates, sales-floor settings.
UPDATE "PessoaFJ" SET
    "IdVendedor" = CASE WHEN NOT (p.tipo = 1 AND p.i % 4 = 3) AND p.i % 7 <> 0 THEN 50 * (1 + (p.i * 7) % 79) END,
    "Comissao" = CASE WHEN (p.tipo = 2 AND p.i % 50 = 0) OR (p.tipo = 1 AND p.i % 97 = 2)
                      THEN CASE p.i % 4 WHEN 0 THEN 1.5 WHEN 1 THEN 2.5 WHEN 2 THEN 3 ELSE 5 END END,
    "Ok_Cliente" = CASE WHEN p.tipo = 1 AND p.i % 4 = 3 THEN 0 ELSE 1 END,
    "Ok_Forne" = CASE WHEN p.tipo <> 2 AND p.i % 4 IN (2, 3) THEN 1 ELSE 0 END,
    "Ok_Transp" = CASE WHEN p.tipo = 1 AND p.ramo = 5 THEN 1 ELSE 0 END,
    "Ok_Repres" = CASE WHEN p.tipo = 1 AND p.i % 97 = 2 THEN 1 ELSE 0 END,
    "Ok_Vend" = CASE WHEN p.tipo = 2 AND p.i % 50 = 0 THEN 1 ELSE 0 END,
    "Ok_Compra" = CASE WHEN p.tipo = 2 AND p.i % 61 = 0 THEN 1 ELSE 0 END,
    "NFe_TpFrete" = CASE p.i % 4 WHEN 0 THEN 0 WHEN 1 THEN 1 WHEN 2 THEN 9 ELSE 2 END,
    "P_PIS" = CASE WHEN p.setor = 'S' THEN 0.65 WHEN p.tipo = 1 THEN 0 END,
    "P_COFINS" = CASE WHEN p.setor = 'S' THEN 3 WHEN p.tipo = 1 THEN 0 END,
    "P_ISS" = CASE WHEN p.setor = 'S' THEN 2 + p.i % 4 WHEN p.tipo = 1 THEN 0 END,
    "P_INSS" = CASE WHEN p.ramo = 8 AND p.tipo = 1 THEN 11 WHEN p.tipo = 1 THEN 0 END,
    "P_CSL" = CASE WHEN p.setor = 'S' THEN 1 WHEN p.tipo = 1 THEN 0 END,
    "P_IR" = CASE WHEN p.setor = 'S' THEN 1.5 WHEN p.tipo = 1 THEN 0 END,
    "P_PISPASEP" = CASE WHEN p.setor = 'S' THEN 0.65 WHEN p.tipo = 1 THEN 0 END,
    "IdBcoD" = CASE WHEN p.i % 3 = 1 THEN 1 + (p.i * 17) % 600 END,
    "Credita_PIS" = CASE WHEN "RegimeFiscal" = 'LUCRO REAL' THEN 1 WHEN p.tipo = 1 THEN 0 END,
    "Credita_COFINS" = CASE WHEN "RegimeFiscal" = 'LUCRO REAL' THEN 1 WHEN p.tipo = 1 THEN 0 END,
    "CreditaP_PIS" = CASE WHEN "RegimeFiscal" = 'LUCRO REAL' THEN 1.65 WHEN p.tipo = 1 THEN 0 END,
    "CreditaP_COFINS" = CASE WHEN "RegimeFiscal" = 'LUCRO REAL' THEN 7.6 WHEN p.tipo = 1 THEN 0 END,
    "Pdv_PreviaComanda" = 0,
    "Tipo_Imagem" = p.i % 2,
    "TravaP" = CASE WHEN p.i % 12 = 0 THEN 1 ELSE 0 END,
    "TipoTAXA" = p.i % 3,
    "PDV_LinhasFinais" = 3 + p.i % 6,
    "Ok_Montadora" = CASE WHEN p.setor = 'I' AND p.i % 29 = 0 THEN 1 ELSE 0 END,
    "Exige_Compras" = CASE WHEN p.i % 10 = 0 THEN 1 ELSE 0 END,
    "Exige_Diretoria" = CASE WHEN p.i % 25 = 0 THEN 1 ELSE 0 END,
    "ExnItemPed" = CASE WHEN p.i % 6 = 1 THEN 1 ELSE 0 END,
    "TnItemPed" = CASE WHEN p.i % 6 = 2 THEN 1 ELSE 0 END,
    "EqualBASE" = CASE WHEN p.i % 20 = 3 THEN 1 ELSE 0 END,
    "PDesc" = CASE p.i % 5 WHEN 0 THEN 0 WHEN 1 THEN 2.5 WHEN 2 THEN 5 WHEN 3 THEN 7.5 ELSE 10 END,
    "Sim_CFinal" = CASE WHEN p.tipo = 2 THEN 1 ELSE 0 END,
    "Ok_Func" = CASE WHEN p.tipo = 2 AND p.i % 45 = 0 THEN 1 ELSE 0 END,
    "Ok_pPilha" = CASE WHEN p.i % 33 = 0 THEN 1 ELSE 0 END,
    "AutoExecute" = CASE WHEN p.tipo = 1 AND p.i % 10 = 1 THEN 1 ELSE 0 END,
    "AutoTimer" = CASE WHEN p.tipo = 1 AND p.i % 10 = 1 THEN CASE p.i % 3 WHEN 0 THEN 15 WHEN 1 THEN 30 ELSE 60 END END,
    "Sim_CPFAuto" = CASE WHEN p.tipo = 2 AND p.i % 20 = 0 THEN 1 ELSE 0 END,
    "CNPJ_Auto" = CASE WHEN p.tipo = 1 AND p.i % 10 = 1 THEN "CNPJ" END,
    "ultNSU" = CASE WHEN p.tipo = 1 AND p.i % 10 = 1 THEN (p.i * 7919) % 1000000 END,
    "ultDataNSU" = CASE WHEN p.tipo = 1 AND p.i % 10 = 1
                        THEN strftime('%Y-%m-%d %H:%M:%S', '2025-01-02 06:00:00', '+' || ((p.i * 7919) % 31536000) || ' seconds') END,
    "MaiorNSU" = CASE WHEN p.tipo = 1 AND p.i % 10 = 1 THEN (p.i * 7919) % 1000000 + p.i % 500 END,
    "Sim_DELJIT" = CASE WHEN p.setor = 'I' AND p.i % 29 = 0 THEN 1 ELSE 0 END,
    "Sim_DELFOR" = CASE WHEN p.setor = 'I' AND p.i % 29 = 0 THEN 1 ELSE 0 END,
    "Sim_Excel" = CASE WHEN p.i % 7 = 2 THEN 1 ELSE 0 END,
    "Sim_Manual" = CASE WHEN p.i % 7 = 3 THEN 1 ELSE 0 END,
    "arb_ACAB" = CASE WHEN p.setor = 'I' THEN 1.5 ELSE 0 END,
    "arb_ELAB" = CASE WHEN p.setor = 'I' THEN 2.75 ELSE 0 END,
    "mat_Modo" = CASE WHEN p.setor = 'I' THEN 1 + p.i % 2 ELSE 0 END,
    "IdCChain" = CASE WHEN p.i % 200 = 17 THEN 1 + p.i % 9 END,
    "IdPedF" = CASE WHEN p.i % 150 = 31 THEN 70000 + p.i END,
    "pCOMPRAS" = CASE WHEN p.tipo <> 2 AND p.i % 4 IN (2, 3) THEN CASE p.i % 3 WHEN 0 THEN 'PADRAO' WHEN 1 THEN '30/60/90' ELSE '28 DDL' END END,
    "CNPJ_serie" = CASE WHEN p.tipo = 1 AND p.i % 9 = 0 THEN 1 END
FROM pessoa p
WHERE "PessoaFJ"."IdPess" = p.i;

-- The accountant of one company in twenty.
UPDATE "PessoaFJ" SET
    "Contador_Nome" = c.nome,
    "Contador_Email" = c.email,
    "Contador_Cpf" = substr(cpf.digitos, 1, 3) || '.' || substr(cpf.digitos, 4, 3) || '.' || substr(cpf.digitos, 7, 3) || '-' || substr(cpf.digitos, 10, 2),
    "Contador_CRC" = c.crc,
    "Contador_NIRE" = printf('%02d%09d', coalesce((SELECT "CodigoIBGE" FROM "Estados" WHERE "Estado" = p.estado), 35), (p.i * 7919) % 1000000000),
    "Contador_TA" = 1 + (p.i / 20) % 30,
    "Contador_UF" = c.uf,
    "Contador_Validade" = strftime('%Y-%m-%d 23:59:59', '2025-06-30', '+' || ((p.i * 37) % 730) || ' days'),
    "Contador_Frase" = 'Reconhecemos a exatidão do presente balanço patrimonial e da demonstração do resultado do exercício.',
    "Contador_Responsavel" = "ContatoP",
    "Contador_RespFuncao" = CASE p.i % 3 WHEN 0 THEN 'Sócio-administrador' WHEN 1 THEN 'Diretor presidente' ELSE 'Administrador' END,
    "Contador_CNPJ" = substr(cnpj.digitos, 1, 2) || '.' || substr(cnpj.digitos, 3, 3) || '.' || substr(cnpj.digitos, 6, 3) || '/'
                      || substr(cnpj.digitos, 9, 4) || '-' || substr(cnpj.digitos, 13, 2),
    "IdCNT" = c.k + 1
FROM pessoa p
JOIN contador c ON c.k = (p.i / 20) % 8
JOIN numero cpf ON cpf.chave = -100 - c.k
JOIN numero cnpj ON cnpj.chave = -200 - c.k
WHERE "PessoaFJ"."IdPess" = p.i AND p.tipo = 1 AND p.i % 20 = 1;

DROP VIEW digito_verificador;
DROP TABLE dv;
DROP TABLE posicao;
DROP TABLE numero;
DROP TABLE pessoa;
DROP TABLE bairros_por_cidade;
DROP TABLE bairro;
DROP TABLE cidade_sp;
DROP TABLE cidade;
DROP TABLE contador;
DROP TABLE usuario;
DROP TABLE exterior;
DROP TABLE cidade_sp_info;
DROP TABLE uf_info;
DROP TABLE rua;
DROP TABLE sobrenome;
DROP TABLE prenome;
DROP TABLE sufixo;
DROP TABLE fantasia;
DROP TABLE ramo;
