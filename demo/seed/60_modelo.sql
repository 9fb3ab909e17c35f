-- Equipment models, by family: a family is one maker's product line in one category, and its
-- variants become models named "<line> <variant>". IdMDL follows the order of the families and
-- variants below; OrdemMDL numbers the models within their category.
-- Especificacao holds JSON objects and arrays for most models, and for some plain text, text that
-- only looks like JSON, an empty text or NULL.

CREATE TEMP TABLE familia (
    f INTEGER PRIMARY KEY, cat int NOT NULL, tipo int NOT NULL, fabricante text NOT NULL,
    linha text NOT NULL, variantes text NOT NULL, preco real NOT NULL, peso real, garantia int
);
INSERT INTO familia (cat, tipo, fabricante, linha, variantes, preco, peso, garantia) VALUES
    (1, 1, 'HP', 'HP LASERJET PRO', 'M404DN|M404DW|M428FDW|M428FDN|4003DW|4103FDW', 2899.90, 8.56, 12),
    (1, 1, 'HP', 'HP LASERJET ENTERPRISE', 'M507DN|M611DN|M406DN', 6499.00, 14.2, 12),
    (1, 1, 'Epson', 'EPSON ECOTANK', 'L3250|L3150|L4260|L6191|L14150|M1120|M2170', 1199.00, 3.9, 12),
    (1, 1, 'Brother', 'BROTHER', 'HL-L2350DW|DCP-L2540DW|MFC-L2750DW|HL-L5102DW|MFC-L5902DW|DCP-T520W', 1599.00, 7.2, 12),
    (1, 1, 'Canon', 'CANON IMAGECLASS', 'MF445DW|LBP226DW|MF264DW', 2199.00, 12.1, 12),
    (1, 1, 'Lexmark', 'LEXMARK', 'MS431DN|MX431ADN|B2236DW', 2599.00, 12.5, 12),
    (1, 1, 'Kyocera', 'KYOCERA ECOSYS', 'M2040DN|P3145DN|M3655IDN', 3999.00, 15.0, 12),
    (1, 3, 'HP', 'TONER HP', 'CF258A|CF259X|W1330A|CF226A', 499.90, 0.9, 3),
    (2, 1, 'Zebra', 'ZEBRA', 'ZD220|ZD230|ZT230|GC420T|ZD421|ZT411', 1899.00, 2.2, 12),
    (2, 1, 'Elgin', 'ELGIN', 'L42 PRO|i9|L42 PRO FULL|i8', 1299.00, 1.8, 12),
    (2, 1, 'Argox', 'ARGOX', 'OS-214 PLUS|OS-2140|iX4-250', 1599.00, 2.5, 12),
    (2, 1, 'Bematech', 'BEMATECH', 'MP-4200 TH|MP-100S TH|MP-2800 TH', 899.00, 1.6, 12),
    (2, 1, 'Epson', 'EPSON', 'TM-T20X|TM-T88VII|TM-T20III', 1099.00, 1.7, 12),
    (2, 3, 'Zebra', 'RIBBON ZEBRA', 'CERA 110X74|MISTO 110X300|RESINA 110X74', 59.90, 0.3, NULL),
    (3, 1, 'Bematech', 'BEMATECH', 'MP-4000 TH FI|MP-2100 TH FI', 2499.00, 2.8, 12),
    (3, 1, 'Daruma', 'DARUMA', 'FS700|FS800i|DR800', 2299.00, 2.6, 12),
    (3, 1, 'Sweda', 'SWEDA', 'ST200|ST120', 2199.00, 2.7, 12),
    (4, 1, 'Dell', 'DELL LATITUDE', '3420|3440|5420|5440|7420|7440|3540', 5299.00, 1.59, 36),
    (4, 1, 'Dell', 'DELL INSPIRON 15', '3520|3530|5530', 3599.00, 1.65, 12),
    (4, 1, 'Lenovo', 'LENOVO THINKPAD', 'E14 GEN 2|E14 GEN 4|T14 GEN 3|L14 GEN 2|X1 CARBON GEN 10|E15 GEN 4', 5899.00, 1.64, 36),
    (4, 1, 'Lenovo', 'LENOVO IDEAPAD', '3 15ITL6|1 15AMN7|SLIM 3i', 2999.00, 1.65, 12),
    (4, 1, 'HP', 'HP PROBOOK', '440 G8|440 G9|450 G8|450 G9|445 G9', 4999.00, 1.74, 12),
    (4, 1, 'HP', 'HP ELITEBOOK', '840 G8|840 G9|640 G9', 7999.00, 1.35, 36),
    (4, 1, 'Apple', 'APPLE MACBOOK AIR', 'M1 13"|M2 13,6"|M3 15"', 9499.00, 1.24, 12),
    (4, 1, 'Positivo', 'POSITIVO MASTER', 'N2140|N3140|N4340', 3299.00, 1.8, 12),
    (4, 1, 'Asus', 'ASUS VIVOBOOK', '15 X1500EA|15 X515JA|GO 15', 2799.00, 1.8, 12),
    (4, 2, 'Dell', 'DOCK DELL', 'WD19S|WD22TB4|D6000', 1599.00, 0.55, 12),
    (5, 1, 'Dell', 'DELL OPTIPLEX', '3080 SFF|3090 MICRO|5090 SFF|7090 TORRE|3000 MT|7010 SFF', 4599.00, 5.2, 36),
    (5, 1, 'HP', 'HP PRODESK', '400 G7 SFF|400 G9 MINI|600 G6 SFF', 4299.00, 4.9, 12),
    (5, 1, 'Lenovo', 'LENOVO THINKCENTRE', 'M70S|M75Q GEN 2|M90T|NEO 50S', 4399.00, 5.0, 36),
    (5, 1, 'Positivo', 'POSITIVO MASTER', 'D3400|D570|C8500', 2999.00, 4.2, 12),
    (6, 1, 'Dell', 'DELL POWEREDGE', 'R740|R650|R750|T140|T340|T150|R250', 28999.00, 28.0, 36),
    (6, 1, 'HPE', 'HPE PROLIANT', 'DL380 GEN10|DL360 GEN10|ML30 GEN10|ML110 GEN10|DL380 GEN11|DL20 GEN10 PLUS', 32999.00, 30.5, 36),
    (6, 1, 'Lenovo', 'LENOVO THINKSYSTEM', 'SR650|SR630|ST50|ST250', 25999.00, 26.0, 36),
    (6, 3, 'Dell', 'DISCO DELL', '1.2TB SAS 10K|2.4TB SAS 10K|480GB SSD SATA|960GB SSD SATA', 1899.00, 0.2, 36),
    (7, 1, 'Dell', 'DELL', 'P2422H|E2222H|P2722H|SE2422H|U2722D', 1299.00, 4.6, 36),
    (7, 1, 'LG', 'LG', '24MK430H|27UL500|22MN430M|29WP500|24MP400', 899.00, 3.4, 12),
    (7, 1, 'Samsung', 'SAMSUNG', 'LS24R350|LF22T350|LS27A600|LC24F390', 999.00, 3.1, 12),
    (7, 1, 'AOC', 'AOC', '24B1H|22B1HS|27B2H|24G2', 799.00, 3.0, 12),
    (7, 1, 'Philips', 'PHILIPS', '243V7QDSB|221V8|273V7', 849.00, 3.3, 12),
    (8, 1, 'Intelbras', 'INTELBRAS', 'VHD 1120 B G6|VHD 3220 D|VHD 1220 B FULL HD|VHD 3130 B', 189.00, 0.35, 36),
    (8, 1, 'Hikvision', 'HIKVISION', 'DS-2CE16D0T-ITPF|DS-2CE56D0T-IRPF|DS-2CE16H0T', 159.00, 0.3, 24),
    (8, 2, 'Intelbras', 'DVR INTELBRAS', 'MHDX 1104|MHDX 1108|MHDX 3116', 599.00, 1.1, 24),
    (9, 1, 'TP-Link', 'TP-LINK ARCHER', 'C6|C80|AX10|AX23|C50', 299.00, 0.45, 36),
    (9, 1, 'Mikrotik', 'MIKROTIK', 'HAP AC2|RB750GR3|RB4011IGS+RM|CCR2004-16G-2S+|HEX S', 699.00, 0.4, 12),
    (9, 1, 'D-Link', 'D-LINK', 'DIR-615|DIR-842|DIR-3040', 199.00, 0.3, 12),
    (9, 1, 'Intelbras', 'INTELBRAS', 'RF 1200|W5-1200F|RG 1200', 249.00, 0.35, 12),
    (9, 1, 'Cisco', 'CISCO', 'ISR 1111-4P|ISR 4331|RV340', 4999.00, 2.5, 12),
    (10, 1, 'Cisco', 'CISCO CATALYST', '2960-X 24TS|2960-X 48FPS|9200L-24T-4G|1000-24T-4G-L|9300-48P', 8999.00, 4.3, 12),
    (10, 1, 'TP-Link', 'TP-LINK', 'TL-SG1024D|TL-SG108|TL-SG3428|TL-SF1016D', 499.00, 1.2, 36),
    (10, 1, 'HPE', 'HPE ARUBA', '2530-24G|2930F-48G|1930-24G|6100-24G', 5999.00, 3.2, 12),
    (10, 1, 'Intelbras', 'INTELBRAS', 'SG 2404 MR|SG 1002 MR|S3028G-B', 899.00, 2.0, 12),
    (10, 1, 'Ubiquiti', 'UBIQUITI UNIFI', 'USW-24|USW-24-POE|USW-LITE-8-POE|USW-PRO-48', 2599.00, 3.0, 12),
    (11, 1, 'Ubiquiti', 'UBIQUITI UNIFI', 'U6 LITE|UAP-AC-LITE|U6 PRO|U6+|UAP-AC-LR', 899.00, 0.3, 12),
    (11, 1, 'TP-Link', 'TP-LINK OMADA', 'EAP225|EAP245|EAP610|EAP670', 599.00, 0.35, 36),
    (11, 1, 'Intelbras', 'INTELBRAS', 'AP 1250 AC|AP 360|AP 3000 AX', 549.00, 0.3, 12),
    (11, 1, 'Aruba', 'ARUBA INSTANT ON', 'AP22|AP11|AP25', 1199.00, 0.45, 12),
    (12, 1, 'Fortinet', 'FORTINET FORTIGATE', '40F|60F|80F|100F|200F', 5999.00, 1.0, 12),
    (12, 1, 'SonicWall', 'SONICWALL', 'TZ270|TZ370|TZ470|NSA 2700', 6999.00, 1.2, 12),
    (12, 1, 'Sophos', 'SOPHOS XGS', '87|107|2100|3100', 7999.00, 1.4, 12),
    (12, 1, 'Netgate', 'NETGATE PFSENSE+', '4100|6100|2100', 5499.00, 1.3, 12),
    (13, 1, 'SMS', 'SMS', 'NET 4+ 1500VA|NET 4+ 700VA|SINUS DOUBLE 3KVA|MANAGER III 1400VA', 1199.00, 12.5, 12),
    (13, 1, 'APC', 'APC', 'SMART-UPS 1500VA|BACK-UPS 600VA|SMART-UPS SRT 3000VA|BACK-UPS BZ1500', 2899.00, 17.0, 24),
    (13, 1, 'Ragtech', 'RAGTECH', 'EASY PRO 1200VA|NEO 1000VA|SENIUM 3200VA', 1099.00, 11.0, 12),
    (13, 1, 'Intelbras', 'INTELBRAS', 'XNB 720VA|XNB 1200VA|ATTIV 1500VA', 699.00, 9.0, 12),
    (13, 3, 'Unipower', 'BATERIA UNIPOWER', 'UP1270 12V 7AH|UP12180 12V 18AH', 129.00, 2.1, 6),
    (14, 1, 'SMS', 'SMS REVOLUTION SPEEDY', '500VA|1000VA|1500VA', 229.00, 3.0, 12),
    (14, 1, 'Ragtech', 'RAGTECH NEO', '500VA|1000VA', 199.00, 2.8, 12),
    (15, 1, 'Samsung', 'SAMSUNG GALAXY TAB', 'A8|A9+|S6 LITE|S9 FE|ACTIVE4 PRO', 1499.00, 0.5, 12),
    (15, 1, 'Apple', 'APPLE IPAD', '9ª GERAÇÃO|10ª GERAÇÃO|AIR 5ª GERAÇÃO', 3499.00, 0.49, 12),
    (15, 1, 'Lenovo', 'LENOVO TAB', 'M10|M10 PLUS 3ª GERAÇÃO|P11', 1199.00, 0.46, 12),
    (16, 1, 'Samsung', 'SAMSUNG GALAXY', 'A54|A34|A15|S23|S23 FE|XCOVER 6 PRO', 1899.00, 0.2, 12),
    (16, 1, 'Motorola', 'MOTOROLA', 'MOTO G84|MOTO G54|EDGE 40|MOTO E22', 1499.00, 0.18, 12),
    (16, 1, 'Apple', 'APPLE IPHONE', '13|14|15|SE 3ª GERAÇÃO', 4999.00, 0.17, 12),
    (16, 1, 'Xiaomi', 'XIAOMI REDMI NOTE', '12|13|12 PRO', 1399.00, 0.19, 12),
    (17, 1, 'Epson', 'EPSON POWERLITE', 'X49|E20|W52+|L200F', 3299.00, 2.7, 24),
    (17, 1, 'BenQ', 'BENQ', 'MS560|MX560|MH560', 2999.00, 2.3, 12),
    (17, 1, 'Optoma', 'OPTOMA', 'S400|X400|W400', 2899.00, 2.6, 12),
    (18, 1, 'Fujitsu', 'FUJITSU', 'FI-7160|FI-7260|FI-8170|SP-1130N', 5999.00, 4.2, 12),
    (18, 1, 'Epson', 'EPSON WORKFORCE', 'DS-530 II|DS-770 II|ES-500W II', 3599.00, 3.7, 12),
    (18, 1, 'Brother', 'BROTHER', 'ADS-2200|ADS-4300N|ADS-1200', 1999.00, 2.6, 12),
    (19, 1, 'Honeywell', 'HONEYWELL', 'VOYAGER 1250G|VOYAGER 1450G|XENON 1950G|ORBIT 7190G', 599.00, 0.2, 60),
    (19, 1, 'Zebra', 'ZEBRA', 'DS2208|LI2208|DS4608|DS9308', 699.00, 0.16, 60),
    (19, 1, 'Elgin', 'ELGIN', 'EL250|FLASH LASER|EL1D', 299.00, 0.17, 12),
    (19, 1, 'Bematech', 'BEMATECH', 'I-200|S-500|I-3200', 249.00, 0.18, 12),
    (20, 1, 'Zebra', 'ZEBRA', 'MC3300|TC21|TC26|TC52|MC9300', 6999.00, 0.52, 12),
    (20, 1, 'Honeywell', 'HONEYWELL', 'CT40|EDA51|CK65|CT30 XP', 5999.00, 0.42, 12),
    (20, 1, 'Datalogic', 'DATALOGIC', 'MEMOR 10|MEMOR 11|SKORPIO X5', 5499.00, 0.38, 12),
    (21, 1, 'Toledo', 'TOLEDO', 'PRIX 3 FIT|PRIX 4 UNO|PRIX 5 PLUS|2098', 1899.00, 4.0, 12),
    (21, 1, 'Filizola', 'FILIZOLA', 'PLATINA 15|CS 15|BP 15', 1499.00, 3.5, 12),
    (21, 1, 'Urano', 'URANO', 'POP-S|US 31/2 POP-S|UDC 30000/5', 1299.00, 3.8, 12),
    (21, 1, 'Elgin', 'ELGIN', 'DP-15|DP-30 PLUS|SA-110', 999.00, 3.6, 12),
    (22, 1, 'Henry', 'HENRY', 'PRISMA SF ADVANCED R2|ORION 6|HEXA ADVANCED', 2899.00, 1.9, 12),
    (22, 1, 'Control iD', 'CONTROL ID', 'IDCLASS|IDCLASS 671|IDFLEX|IDFACE', 2499.00, 1.6, 12),
    (22, 1, 'Dimep', 'DIMEP', 'PRINTPOINT III|PRINTPOINT LI|KAIROS', 2699.00, 1.8, 12),
    (22, 1, 'Topdata', 'TOPDATA', 'INNER REP PLUS|INNER REP 671', 2399.00, 1.7, 12),
    (23, 1, 'Ingenico', 'INGENICO', 'MOVE/5000|APOS A8|DX8000', 899.00, 0.35, 12),
    (23, 1, 'Gertec', 'GERTEC', 'GPOS700|GPOS720|MP35P', 999.00, 0.38, 12),
    (23, 1, 'PAX', 'PAX', 'A920|A930|D195|A910', 1099.00, 0.33, 12),
    (24, 1, 'Gertec', 'GERTEC', 'PPC930|PPC920|MOBI PIN 10', 499.00, 0.3, 12),
    (24, 1, 'Ingenico', 'INGENICO', 'LANE 3000|IPP320|LINK/2500', 599.00, 0.32, 12),
    (24, 1, 'PAX', 'PAX', 'D180|D188|SP30', 549.00, 0.28, 12),
    (25, 1, 'Synology', 'SYNOLOGY', 'DS220+|DS920+|RS1221+|DS1522+|DS224+', 3999.00, 2.2, 24),
    (25, 1, 'QNAP', 'QNAP', 'TS-253D|TS-464|TS-873A|TS-h1290FX', 4299.00, 2.4, 24),
    (25, 1, 'Western Digital', 'WD MY CLOUD', 'EX2 ULTRA|PR4100|EX4100', 2999.00, 2.5, 24),
    (26, 1, 'Grandstream', 'GRANDSTREAM', 'GXP1610|GXP2130|GRP2612P|GXP1625|WP810', 299.00, 0.8, 12),
    (26, 1, 'Yealink', 'YEALINK', 'T31P|T46U|T43U|T54W|W73P', 449.00, 0.9, 12),
    (26, 1, 'Intelbras', 'INTELBRAS', 'TIP 125I|TIP 635G|V3001', 249.00, 0.7, 12),
    (26, 1, 'Cisco', 'CISCO', 'CP-7821|CP-8841|CP-7841', 1299.00, 1.0, 12),
    (27, 2, 'Jabra', 'JABRA', 'EVOLVE 20|EVOLVE 40|EVOLVE2 30|BIZ 1100', 299.00, 0.1, 24),
    (27, 2, 'Logitech', 'LOGITECH', 'H390|H540|ZONE WIRED', 199.00, 0.2, 24),
    (27, 2, 'Plantronics', 'PLANTRONICS BLACKWIRE', 'C3220|C5220|3325', 349.00, 0.15, 24),
    (27, 2, 'Intelbras', 'INTELBRAS', 'CHS 55|CHS 60|HSB 50', 129.00, 0.12, 12),
    (28, 2, 'Logitech', 'LOGITECH', 'C920|C270|BRIO 4K|C925E|MEETUP', 399.00, 0.16, 24),
    (28, 2, 'Microsoft', 'MICROSOFT LIFECAM', 'HD-3000|STUDIO|CINEMA', 249.00, 0.1, 12),
    (29, 1, 'Brother', 'BROTHER', 'PT-D210|QL-800|PT-E110|QL-1100', 399.00, 0.5, 12),
    (29, 1, 'Dymo', 'DYMO', 'LABELMANAGER 160|LABELWRITER 550|LABELMANAGER 280', 349.00, 0.45, 12),
    (29, 3, 'Brother', 'FITA BROTHER', 'TZE-231 12MM|TZE-241 18MM|DK-11201', 89.90, 0.05, NULL),
    (30, 1, 'Intelbras', 'Intelbras', 'VIP 1230 B G4|VIP 3230 D SL|iM5 SC|iM3 C|Mibo iC3', 329.00, 0.4, 36),
    (30, 1, 'Hikvision', 'Hikvision', 'DS-2CD1023G0E-I|DS-2CD2143G2-I|DS-2CD1123G0E-I', 399.00, 0.45, 24),
    (30, 1, 'TP-Link', 'TP-Link Tapo', 'C200|C310|C500|C100', 229.00, 0.3, 12);

-- Every variant of every family, in order.
CREATE TEMP TABLE modelo_base AS
WITH RECURSIVE partes (f, ordem, resto, variante) AS (
    SELECT f, 0, variantes || '|', NULL FROM familia
    UNION ALL
    SELECT f, ordem + 1, substr(resto, instr(resto, '|') + 1), substr(resto, 1, instr(resto, '|') - 1)
    FROM partes WHERE resto <> ''
)
SELECT row_number() OVER (ORDER BY p.f, p.ordem) AS id, p.f, p.ordem, p.variante, fa.*
FROM partes p JOIN familia fa ON fa.f = p.f
WHERE p.variante IS NOT NULL;

INSERT INTO "Modelo" ("IdMDL", "OrdemMDL", "NomeMDL", "TipoMDL", "IdCatEQP", "Fabricante", "PrecoBase", "Peso",
                      "GarantiaMeses", "LancadoEm", "Ativo", "Especificacao", "CadastradoEm")
SELECT m.id,
       row_number() OVER (PARTITION BY m.cat ORDER BY m.id),
       m.linha || ' ' || m.variante,
       m.tipo,
       m.cat,
       m.fabricante,
       round(m.preco * (1 + (m.ordem % 5) * 0.15) + (m.id % 3) * 0.05, 2),
       CASE WHEN m.id % 17 = 0 THEN NULL ELSE round(m.peso * (1 + (m.ordem % 4) * 0.1), 3) END,
       m.garantia,
       date('2015-01-01', '+' || ((m.id * 977) % 3300) || ' days'),
       CASE WHEN m.id % 13 = 0 THEN 0 ELSE 1 END,
       CASE m.id % 10
           WHEN 0 THEN printf('{"fabricante": "%s", "garantiaMeses": %s, "voltagem": "%s", "certificações": ["ANATEL", "INMETRO"], "dimensõesCm": {"largura": %d.5, "altura": %d, "profundidade": %d.25}}',
                              m.fabricante, coalesce(m.garantia, 'null'), CASE m.id % 3 WHEN 0 THEN 'bivolt' WHEN 1 THEN '110V' ELSE '220V' END,
                              10 + m.id % 40, 5 + m.id % 30, 8 + m.id % 20)
           WHEN 1 THEN printf('["%s", "%s", "garantia %s meses"]', m.linha, m.variante, coalesce(m.garantia, 0))
           WHEN 2 THEN printf('{"codigoNCM": "8471.30.12", "pesoKg": %s, "ativo": %s, "acessórios": []}',
                              m.peso, CASE WHEN m.id % 2 = 0 THEN 'true' ELSE 'false' END)
           WHEN 3 THEN 'Ver manual do fabricante / ficha técnica no portal.'
           WHEN 4 THEN NULL
           WHEN 5 THEN printf('  [{"item": "fonte", "qtd": 1}, {"item": "cabo USB", "qtd": 2}, {"item": "guia rápido", "qtd": 1.0}]  ')
           WHEN 6 THEN '{sem json}'
           WHEN 7 THEN '[incompleto'
           WHEN 8 THEN printf('{"portas": %d, "velocidades": [10, 100, 1000], "poe": %s, "consumoW": 1.50e1}',
                              4 + m.id % 44, CASE WHEN m.id % 4 = 0 THEN 'true' ELSE 'null' END)
           ELSE ''
       END,
       strftime('%Y-%m-%d %H:%M:%f', '2016-01-04 08:00:00', printf('+%d.%03d seconds', m.id * 86399, (m.id * 37) % 1000))
FROM modelo_base m
ORDER BY m.id;

-- Edge values for OrdemMDL (tinyint bounds) and prices with and without cents.
UPDATE "Modelo" SET "OrdemMDL" = 0, "PrecoBase" = 10.00 WHERE "IdMDL" = 2;
UPDATE "Modelo" SET "OrdemMDL" = 255, "PrecoBase" = 10.50 WHERE "IdMDL" = 4;
UPDATE "Modelo" SET "PrecoBase" = 0.01, "Peso" = 0.00001 WHERE "IdMDL" = 6;
UPDATE "Modelo" SET "NomeMDL" = NULL, "TipoMDL" = NULL, "Especificacao" = '{"observação": "modelo sem nome — importação antiga"}'
WHERE "IdMDL" = 8;

DROP TABLE modelo_base;
DROP TABLE familia;
