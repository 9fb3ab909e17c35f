-- The ERP tables the service publishes, and the tables around them, as SQLite tables.
--
-- Every column is declared with the SQL Server type the ERP database uses, exactly as its DBA wrote
-- it, because the service reads the declared type to decide how a value goes out in JSON. Values are
-- stored the way the data layer expects them (see demo/README.md): bit as 0/1, dates and times as
-- ISO text, uniqueidentifier as text, money/decimal/float/real as REAL, image as BLOB, char(n) and
-- nchar(n) padded with blanks to n. SQLite's grammar takes no "(max)", so those types are written
-- in brackets, [varchar(max)]; SQLite reports the declared type without them.
--
-- Foreign keys have no ON DELETE action, as in the ERP: deleting a row that another row still refers
-- to fails with SQLite's "FOREIGN KEY constraint failed" (the service turns foreign keys on).
-- (PessoaFJ, Notas and NatFiscal are added with the resources that read them.)
PRAGMA foreign_keys = ON;

-- Federative units, in IBGE order, and "EX" for parties abroad. "Estado" is the abbreviation (UF) that
-- addresses store. GNT is the state's operation group, the first digit of a fiscal operation code (CFOP)
-- for an incoming invoice: 1 within the company's own state (SP), 2 other states, 3 abroad; an
-- outgoing invoice adds 4 (5, 6, 7).
CREATE TABLE "Estados" (
    "IdEstado" int NOT NULL PRIMARY KEY,
    "Estado" char(2) NOT NULL UNIQUE,
    "NomeEstado" varchar(40) NOT NULL,
    "CodigoIBGE" int NOT NULL UNIQUE, -- 99 for "EX", as electronic invoices code abroad
    "Regiao" varchar(15) NOT NULL,
    "Capital" varchar(40),
    "GNT" tinyint NOT NULL
);

-- Municipalities, numbered like the postal (DNE) import: UF's IBGE code * 1000 + sequence.
CREATE TABLE "Localidades" (
    "LOC_NU_SEQUENCIAL" int NOT NULL PRIMARY KEY,
    "UFE_SG" char(2) NOT NULL REFERENCES "Estados" ("Estado"),
    "LOC_NO" varchar(72) NOT NULL,
    "LOC_IN_TIPO_LOC" char(1) NOT NULL, -- 'M' municipality
    "CodigoIBGE" int
);

-- Neighbourhoods (resource /bairros). IdBairro is the ERP's own key; BAI_NU_SEQUENCIAL is the postal
-- import's number and is NULL for neighbourhoods that users added by hand.
CREATE TABLE "Bairros" (
    "BAI_NU_SEQUENCIAL" int,
    "UFE_SG" char(2) NOT NULL REFERENCES "Estados" ("Estado"),
    "LOC_NU_SEQUENCIAL" int REFERENCES "Localidades" ("LOC_NU_SEQUENCIAL"),
    "BAI_NO" varchar(72) NOT NULL,
    "BAI_NO_ABREV" varchar(36),
    "NUM_DISTRITO" int,
    "NOME_DISTRITO" varchar(72),
    "ZONA_DISTRITO" varchar(30),
    "IdBairro" int NOT NULL PRIMARY KEY
);
CREATE INDEX "IX_Bairros_Localidade" ON "Bairros" ("LOC_NU_SEQUENCIAL");

-- Bank accounts (resource /bancos): bank, branch, account and check digits, billing (boleto) and
-- payment settings, balances. The columns after DARF_Code were added by later ERP versions.
CREATE TABLE "Bancos" (
    "IdBanco" int NOT NULL PRIMARY KEY,
    "Banco" char(3),
    "NomeBanco" varchar(60),
    "Agência" varchar(10),
    "Conta" varchar(15),
    "Dac_Banco" char(1),
    "Carteira" char(3),
    "Dac_Agência" char(1),
    "Dac_AgConta" char(1),
    "Pre_multa_dia" varchar(60),
    "Pos_multa_dia" varchar(40),
    "Obs_Line2" varchar(80),
    "Obs_Line3" varchar(80),
    "Obs_Line4" varchar(80),
    "multa_dia" real,
    "Reduzido_confirp" varchar(10),
    "BLayOut" varchar(10),
    "Cd_portador" varchar(3),
    "Tipo_conta" varchar(2),
    "Rateio" bit NOT NULL DEFAULT 0,
    "Prefixo_rateio" varchar(10),
    "Cd_historico" varchar(6),
    "Cd_tipo_de_paga" varchar(3),
    "Ativa" bit NOT NULL DEFAULT 1,
    "Obs" text,
    "CodigoEmpresa" varchar(4),
    "SerieCheque" varchar(5),
    "SaldoAtualConta" real,
    "SaldoConta" real,
    "SaldoAplicacao" real,
    "Tipo_portador" tinyint,
    "Hist_Notas" varchar(80),
    "Hist_NFs" varchar(80),
    "CodigoTransmissao" varchar(20),
    "Complemento" varchar(20),
    "Convenio" varchar(20),
    "DiasPosVcto" int,
    "DiaVCTO" tinyint,
    "ValorMenor" real,
    "BaseMenor" real,
    "Base_VCTO" tinyint,
    "DARF_Code" varchar(4),
    "Sigla" nchar(10),
    "DataAbertura" date,
    "UltimaConciliacao" datetime,
    "HoraCorte" time,
    "ProximoFechamento" smalldatetime,
    "LimiteCredito" money,
    "TarifaBoleto" smallmoney,
    "TaxaJurosMes" decimal(10, 5),
    "NossoNumeroAtual" bigint,
    "Configuracao" [varchar(max)],
    "GuidConta" uniqueidentifier,
    "AtualizadoEm" datetime2(3)
);

-- Bank statement entries; every account with entries cannot be deleted.
CREATE TABLE "Lancamento" (
    "IdLancamento" int NOT NULL PRIMARY KEY,
    "IdBanco" int NOT NULL REFERENCES "Bancos" ("IdBanco"),
    "DataLancamento" date NOT NULL,
    "Tipo" char(1) NOT NULL, -- 'C' credit, 'D' debit
    "Valor" money NOT NULL,
    "Historico" varchar(120),
    "Documento" varchar(20),
    "Conciliado" bit NOT NULL DEFAULT 0,
    "CriadoEm" datetime NOT NULL
);
CREATE INDEX "IX_Lancamento_Banco" ON "Lancamento" ("IdBanco");

-- Addresses (billing, delivery, branches); every neighbourhood with an address cannot be deleted.
CREATE TABLE "Endereco" (
    "IdEndereco" int NOT NULL PRIMARY KEY,
    "TipoEndereco" varchar(20) NOT NULL,
    "Logradouro" varchar(100) NOT NULL,
    "Numero" varchar(10),
    "Complemento" varchar(60),
    "CEP" char(8),
    "IdBairro" int NOT NULL REFERENCES "Bairros" ("IdBairro"),
    "Latitude" float,
    "Longitude" float,
    "CadastradoEm" datetime NOT NULL
);
CREATE INDEX "IX_Endereco_Bairro" ON "Endereco" ("IdBairro");

-- Equipment categories (resource /categeqp).
CREATE TABLE "CategEQP" (
    "IdCatEQP" int NOT NULL PRIMARY KEY,
    "GrupoEQP" varchar(40),
    "Descrição" nvarchar(200),
    "VidaUtilMeses" smallint,
    "TaxaDepreciacao" decimal(5, 2),
    "Ativo" bit NOT NULL DEFAULT 1,
    "CriadoEm" datetime2,
    "Icone" image
);

-- Equipment models (resource /modelo), each in one category.
CREATE TABLE "Modelo" (
    "IdMDL" int NOT NULL PRIMARY KEY,
    "OrdemMDL" tinyint,
    "NomeMDL" varchar(60),
    "TipoMDL" tinyint, -- 1 equipment, 2 accessory, 3 spare part
    "IdCatEQP" int REFERENCES "CategEQP" ("IdCatEQP"),
    "Fabricante" varchar(40),
    "PrecoBase" money,
    "Peso" float,
    "GarantiaMeses" smallint,
    "LancadoEm" date,
    "Ativo" bit NOT NULL DEFAULT 1,
    "Especificacao" [nvarchar(max)],
    "CadastradoEm" datetime
);
CREATE INDEX "IX_Modelo_Categoria" ON "Modelo" ("IdCatEQP");

-- The company's equipment (asset register). A unit without a model still has a category.
CREATE TABLE "Equipamento" (
    "IdEQP" int NOT NULL PRIMARY KEY,
    "IdCatEQP" int NOT NULL REFERENCES "CategEQP" ("IdCatEQP"),
    "IdMDL" int REFERENCES "Modelo" ("IdMDL"),
    "NumeroSerie" varchar(30),
    "Patrimonio" char(10),
    "DataAquisicao" date,
    "ValorAquisicao" money,
    "Localizacao" nvarchar(100),
    "Ativo" bit NOT NULL DEFAULT 1,
    "GarantiaAte" date,
    "UltimaManutencao" datetime
);
CREATE INDEX "IX_Equipamento_Categoria" ON "Equipamento" ("IdCatEQP");
CREATE INDEX "IX_Equipamento_Modelo" ON "Equipamento" ("IdMDL");
