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

-- Persons and companies (resource /pessoafj): customers, suppliers, carriers, representatives,
-- sellers and employees. Tax identifiers, the main, billing (COB) and delivery (ENT) addresses,
-- contacts, fiscal and accounting settings, sales statistics, electronic-invoice (NFe_) settings and
-- the person's accountant (Contador_). TipoPJ: 1 company, 2 natural person, 3 abroad. CNPJ holds the
-- CNPJ of a company or the CPF of a natural person, formatted as typed. NFe_HostPass and
-- NFe_CertificadoPass are the stored passwords of the outgoing-mail account and of the digital
-- certificate; the service never sends them.
CREATE TABLE "PessoaFJ" (
    "IdPess" int NOT NULL PRIMARY KEY,
    "IdOld" int,
    "IdGrupo" int,
    "IdModelo" int,
    "CNPJ" varchar(18),
    "InscriçãoM" varchar(20),
    "InscriçãoCCM" varchar(20),
    "InscriçãoEST" varchar(20),
    "MARCA" varchar(60),
    "Razão" varchar(100),
    "Endereço" varchar(100),
    "Nosso_Num" varchar(20),
    "Duns_Number" varchar(11),
    "STATUS" varchar(20),
    "BAIRRO" varchar(72),
    "CIDADE" varchar(72),
    "CEP" varchar(9),
    "ESTADO" char(2),
    "TRONCO" varchar(4),
    "CPOSTAL" varchar(10),
    "ENDCOB" varchar(100),
    "MUNICOB" varchar(72),
    "CEPCOB" varchar(9),
    "BAICOB" varchar(72),
    "UFCOB" char(2),
    "ENDENT" varchar(100),
    "CEPENT" varchar(9),
    "BAIENT" varchar(72),
    "UFENT" char(2),
    "CIDENT" varchar(72),
    "Ativa" bit NOT NULL DEFAULT 1,
    "TipoPJ" smallint,
    "TipoVENDA" smallint,
    "Filial" bit NOT NULL DEFAULT 0,
    "Fabrica" varchar(30),
    "OBSpj" [varchar(max)],
    "DataCad" datetime,
    "NFSerie" int,
    "NFSerieEDI" varchar(3),
    "BVQI" bit,
    "Confere_carga" bit,
    "NATO" int,
    "DataATO" datetime,
    "RegimeFiscal" varchar(30),
    "ContaCRED" int,
    "ContaDEB" int,
    "ContaCRED_cp" int,
    "ContaDEB_cp" int,
    "ContaCRED_cm" int,
    "ContaDEB_cm" int,
    "ContaCRED_cs" int,
    "ContaDEB_cs" int,
    "ContaCRED_vp" int,
    "ContaDEB_vp" int,
    "ContaCRED_vs" int,
    "ContaDEB_vs" int,
    "Cancelado" bit NOT NULL DEFAULT 0,
    "FornecABC" char(1),
    "ClienteABC" char(1),
    "NatOpeC" smallint,
    "NatOpeV" smallint,
    "IdBco" int,
    "IdTPgto" int,
    "IdTPgtoCC" int,
    "IdTPgtoCD" int,
    "PedeAE5" int,
    "PedeAE9" int,
    "IdFormaV" int,
    "IdFormaC" int,
    -- Sales statistics, refreshed each night: the last four months (DM4), quantities (Q) and values
    -- (V) per month of the current year, before (MATR) and net of returns (liq).
    "VDM4" real,
    "QDM4" int,
    "Freq4m" int,
    "QPMATR" real,
    "QPM01" real,
    "QPM02" real,
    "QPM03" real,
    "QPM04" real,
    "QPM05" real,
    "QPM06" real,
    "QPM07" real,
    "QPM08" real,
    "QPM09" real,
    "QPM10" real,
    "QPM11" real,
    "QPM12" real,
    "VPS11" real,
    "VPS12" real,
    "VPS13" real,
    "VPS14" real,
    "VPS15" real,
    "VPMATR" real,
    "VPM01" real,
    "VPM02" real,
    "VPM03" real,
    "VPM04" real,
    "VPM05" real,
    "VPM06" real,
    "VPM07" real,
    "VPM08" real,
    "VPM09" real,
    "VPM10" real,
    "VPM11" real,
    "VPM12" real,
    "VPMATRliq" real,
    "VPM01liq" real,
    "VPM02liq" real,
    "VPM03liq" real,
    "VPM04liq" real,
    "VPM05liq" real,
    "VPM06liq" real,
    "VPM07liq" real,
    "VPM08liq" real,
    "VPM09liq" real,
    "VPM10liq" real,
    "VPM11liq" real,
    "VPM12liq" real,
    "QVAno" real,
    "PQVAno" real,
    "Paiz" varchar(40),
    "Fone" varchar(20),
    "Fax" varchar(20),
    "EmailC" varchar(100),
    "EmailE" varchar(100),
    "EmailCT" varchar(100),
    "Site00" varchar(100),
    "Tipo_QC" tinyint,
    "CasasPUNF" tinyint,
    "Estoca_ofs" tinyint,
    "Baixar_estrutura" tinyint,
    "ICM_compra" real,
    "RespCad" varchar(30),
    "ObsFJ" text,
    "Ciclo_numped" tinyint,
    "IBGE" varchar(7),
    "Code_Transp" int,
    "Sim_CPF" bit,
    "Complemento" varchar(60),
    "CodeV_cfop" smallint,
    "CodeC_cfop" smallint,
    "NFe_email00" varchar(100),
    "NFe_assunto" varchar(100),
    "NFe_textopadrao" varchar(500),
    "ContatoP" varchar(60),
    "ContatoM" varchar(60),
    "Sim_mala" bit,
    "BACEN" int,
    "Sim_SdoN" tinyint,
    "NFe_AMP" real,
    "OPs_estrutura" tinyint,
    "NFe_CNAE" varchar(7),
    "NFe_Versao" varchar(6),
    "NFe_HostSmtp" varchar(100),
    "NFe_HostMainMail" varchar(100),
    "NFe_HostPass" varchar(50),
    "Org_Almox" tinyint,
    "Ciclo_Ofs" tinyint,
    "Estoca_ofsfilhos" tinyint,
    "Restr_fatMsg00" varchar(200),
    "Restr_fatFlag00" tinyint,
    "InscritoIE" bit,
    "NFe_tpAmb" tinyint, -- 1 production, 2 homologation
    "NFe_DanfeOrient" tinyint, -- 1 portrait, 2 landscape
    "NFe_tpCertificado" tinyint, -- 1 A1 (file), 3 A3 (token)
    "NFe_NomeCertificado" varchar(200),
    "MKP" int,
    "ObsJF" [nvarchar(max)],
    "Suframa" varchar(12),
    "SIPI_pmp" int,
    "IdVendedor" int,
    "Comissao" real,
    "BaixarNFe_filhos" int,
    "NFe_RegimeFiscal" tinyint, -- CRT: 1 Simples Nacional, 2 above its limit, 3 normal
    "IdSeg" int,
    "EqualVarnoque" bit,
    "Nfe_aCredSN" real,
    "Ok_Cliente" bit,
    "Ok_Forne" bit,
    "Ok_Transp" bit,
    "Ok_Repres" bit,
    "Ok_Vend" bit,
    "Ok_Compra" bit,
    "NFe_TpFrete" tinyint,
    -- Withholding and credit rates, in percent.
    "P_PIS" real,
    "P_COFINS" real,
    "P_ISS" real,
    "P_INSS" real,
    "P_CSL" real,
    "P_IR" real,
    "P_PISPASEP" real,
    "IdBcoD" int,
    "Credita_PIS" bit,
    "Credita_COFINS" bit,
    "CreditaP_PIS" real,
    "CreditaP_COFINS" real,
    "Pdv_PreviaComanda" int,
    "Tipo_Imagem" tinyint,
    "TravaP" tinyint,
    "TipoTAXA" tinyint,
    "NFe_HostPort01" int,
    "PDV_LinhasFinais" int,
    "Ok_Montadora" bit,
    "Exige_Compras" tinyint,
    "Exige_Diretoria" tinyint,
    "NFe_FreteIPI" tinyint,
    "NFe_VersaoXML" tinyint,
    "NFe_GerenteXML" tinyint,
    "ExnItemPed" tinyint,
    "TnItemPed" tinyint,
    "NFe_VeraoHora" int,
    "EqualBASE" tinyint,
    "PDesc" real,
    "Sim_CFinal" bit,
    "Ok_Func" bit,
    "Contador_Nome" varchar(60),
    "Contador_Email" varchar(100),
    "Contador_Cpf" varchar(14),
    "Contador_CRC" varchar(20),
    "Contador_NIRE" varchar(11),
    "Contador_TA" int,
    "Contador_UF" char(2),
    "Contador_Validade" datetime,
    "Contador_Frase" varchar(200),
    "Contador_Responsavel" varchar(60),
    "Contador_RespFuncao" varchar(40),
    "Contador_CNPJ" varchar(18),
    "Ok_pPilha" tinyint,
    "IdCNT" int,
    "NFe_CertificadoPass" varchar(50),
    "ultNSU" int,
    "ultDataNSU" datetime,
    "AutoExecute" tinyint,
    "AutoTimer" int,
    "Sim_CPFAuto" tinyint,
    "CNPJ_Auto" varchar(18),
    "Sim_DELJIT" tinyint,
    "Sim_DELFOR" tinyint,
    "Sim_Excel" tinyint,
    "Sim_Manual" tinyint,
    "arb_ACAB" real,
    "arb_ELAB" real,
    "mat_Modo" tinyint,
    "IdCChain" int,
    "IdPedF" int,
    "MaiorNSU" int,
    "NFe_HostTLS" tinyint,
    "NFe_HostSSL" tinyint,
    "pCOMPRAS" varchar(20),
    "CNPJ_serie" int
);
CREATE INDEX "IX_PessoaFJ_CNPJ" ON "PessoaFJ" ("CNPJ");

-- Fiscal natures of operation. "Código" holds the last three digits of the CFOP; its first digit comes
-- from the party's state and the invoice's direction (see Estados.GNT). CodNatF is the code invoices
-- refer to; the ERP never made it unique, and one code was registered twice.
CREATE TABLE "NatFiscal" (
    "IdNat" int NOT NULL PRIMARY KEY,
    "CodNatF" int NOT NULL,
    "Código" char(5),
    "Descricao" varchar(80) NOT NULL,
    "TipoNat" char(1) NOT NULL, -- 'S' outgoing, 'E' incoming
    "Ativa" bit NOT NULL DEFAULT 1
);
CREATE INDEX "IX_NatFiscal_CodNatF" ON "NatFiscal" ("CodNatF");

-- Invoices (read by the resource /viewnotas001). "NotaNº" is the number zero-padded to nine digits,
-- unique within a series. "Saída" is 1 for an outgoing invoice (sales, returns to suppliers), 0 for an
-- incoming one. IdPess and CodNat have no foreign key in the ERP: some invoices point at a person or a
-- nature that no longer exists.
CREATE TABLE "Notas" (
    "IdNota" int NOT NULL PRIMARY KEY,
    "NotaNº" varchar(9) NOT NULL,
    "Série" float NOT NULL,
    "IdPess" int,
    "CriouNF" datetime NOT NULL,
    "Emissão" datetime,
    "Cancelada" bit NOT NULL DEFAULT 0,
    "Imprimiu" bit NOT NULL DEFAULT 0,
    "LiberaTOTAIS" bit NOT NULL DEFAULT 1,
    "TotalNF" money,
    "TotalRemessa" money,
    "TotalIcms" money,
    "TotalIpi" money,
    "NFe_chave" varchar(44),
    "NFe_Status" int, -- 100 authorised, 101 cancelled, 110/302 denied, 204 rejected as duplicate
    "RespNF" varchar(30),
    "ListaLivroNF" bit NOT NULL DEFAULT 1,
    "NFe_NumProtocolo" varchar(20),
    "CodNat" int,
    "Saída" bit NOT NULL
);
CREATE INDEX "IX_Notas_Pessoa" ON "Notas" ("IdPess");
CREATE INDEX "IX_Notas_NotaN" ON "Notas" ("NotaNº");
