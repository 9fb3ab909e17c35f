-- Neighbourhoods of every municipality in "Localidades".
--
-- Three sources, in this order of IdBairro:
--   1. the postal import: real neighbourhood names typed in per city (with zone and, where the city
--      has more than one, district), a "Centro" for every city that lacks one, and further names
--      composed from common prefixes ("Jardim", "Vila", ...) and names ("São José", "das Flores", ...),
--      picked per city by arithmetic on the city number;
--   2. a few neighbourhoods that users added by hand later (no BAI_NU_SEQUENCIAL, odd spellings).
-- Cities imported from one source keep the mixed case of their names ("Moinhos de Vento"); the
-- others are stored in upper case ("JARDIM PAULISTA"), as the postal file has them.

-- Cities whose import kept mixed case, and how many composed names each city gets.
CREATE TEMP TABLE perfil (loc int PRIMARY KEY, compostos int NOT NULL, misto int NOT NULL);
INSERT INTO perfil (loc, compostos, misto)
SELECT "LOC_NU_SEQUENCIAL",
       CASE WHEN "LOC_NU_SEQUENCIAL" IN (35001, 33001, 31001, 29001, 23001, 53001, 41001, 13001, 26001,
                                         43001, 15001, 52001) THEN 110
            WHEN "LOC_NU_SEQUENCIAL" % 1000 = 1 THEN 50
            ELSE 14 END,
       CASE WHEN "LOC_NU_SEQUENCIAL" IN (43001, 43002, 26001, 53001, 13001, 28001, 14001, 35002, 42003)
            THEN 1 ELSE 0 END
FROM "Localidades";

-- Typed-in names: one row per city and zone (or district); names separated by '|'.
-- distrito_num NULL: the municipality's seat (district 1, named after the city); 0: no district.
CREATE TEMP TABLE digitado (
    grupo INTEGER PRIMARY KEY,
    loc int NOT NULL,
    zona text,
    distrito_num int,
    distrito text,
    nomes text NOT NULL
);
INSERT INTO digitado (loc, zona, distrito_num, distrito, nomes) VALUES
-- Rondônia
(11001, NULL, NULL, NULL, 'Centro|Olaria|Nossa Senhora das Graças|Embratel|Agenor de Carvalho|Industrial|Pedrinhas|Caiari|São Cristóvão|Arigolândia|Tancredo Neves|Costa e Silva|Nova Porto Velho|Flodoaldo Pontes Pinto|Lagoa|São João Bosco|Cohab|Liberdade|Mato Grosso|Igarapé|Tupi|Areal|Baixa União|Triângulo|Aponiã'),
(11001, 'Rural', 2, 'Jaci-Paraná', 'Jaci-Paraná'),
(11001, 'Rural', 3, 'Calama', 'Calama'),
(11002, NULL, NULL, NULL, 'Centro|Nova Brasília|Urupá|Jardim dos Migrantes|Dois de Abril|Casa Preta|Jardim Aurélio Bernardi|São Bernardo|Primavera|Novo Ji-Paraná'),
(11003, NULL, NULL, NULL, 'Setor 01|Setor 02|Setor 03|Setor 05|Setor Institucional|Jardim Jorge Teixeira|Marechal Rondon'),
(11004, NULL, NULL, NULL, 'Centro|Jardim América|Cristo Rei|Bodanese|Jardim Eldorado|Embratel'),
(11005, NULL, NULL, NULL, 'Centro|Princesa Isabel|Village do Sol|Jardim Clodoaldo|Novo Cacoal|Josino Brito'),
-- Acre
(12001, NULL, NULL, NULL, 'Centro|Bosque|Aviário|Jardim Europa|Cadeia Velha|Abraão Alab|Estação Experimental|Conjunto Tucumã|Vila Ivonete|Cidade Nova|Base|Bahia Nova|Cerâmica|Tropical|Floresta|Isaura Parente|Sobral|Palheiral|Placas|Volta Seca|Seis de Agosto|Habitasa|Defesa Civil|Calafate'),
(12002, NULL, NULL, NULL, 'Centro|Aeroporto Velho|Cruzeirinho|João Alves|Miritizal|Telégrafo|Formoso|Nossa Senhora das Graças|Várzea'),
(12003, NULL, NULL, NULL, 'Centro|Bom Sucesso|Cidade Nova|Segundo Distrito|Pista'),
-- Amazonas
(13001, 'Centro-Sul', NULL, NULL, 'Adrianópolis|Aleixo|Chapada|Flores|Parque 10 de Novembro|Nossa Senhora das Graças|São Geraldo'),
(13001, 'Sul', NULL, NULL, 'Centro|Educandos|Cachoeirinha|Praça 14 de Janeiro|Raiz|Japiim|Distrito Industrial I|Betânia|São Francisco|Petrópolis|Santa Luzia'),
(13001, 'Norte', NULL, NULL, 'Cidade Nova|Novo Aleixo|Colônia Santo Antônio|Monte das Oliveiras|Santa Etelvina'),
(13001, 'Leste', NULL, NULL, 'Coroado|Zumbi dos Palmares|São José Operário|Tancredo Neves|Jorge Teixeira|Armando Mendes|Gilberto Mestrinho'),
(13001, 'Oeste', NULL, NULL, 'Ponta Negra|Compensa|São Jorge|Santo Antônio|Tarumã|Vila da Prata|Glória|São Raimundo'),
(13001, 'Centro-Oeste', NULL, NULL, 'Alvorada|Dom Pedro|Planalto|Redenção|Da Paz'),
(13002, NULL, NULL, NULL, 'Centro|Palmares|Francesa|São José Operário|Santa Clara|Itaúna|Djard Vieira|São Benedito'),
(13003, NULL, NULL, NULL, 'Centro|Colônia|Iraci|Jauary|Mamoud Amed|Pedreiras|Prainha'),
(13004, NULL, NULL, NULL, 'Centro|Terra Preta|Aparecida|Correnteza|Liberdade|São José'),
-- Roraima
(14001, NULL, NULL, NULL, 'Centro|São Francisco|Canarinho|Aparecida|Mecejana|São Vicente|Caçari|Paraviana|Cauamé|Pricumã|Liberdade|Buritis|Caranã|Cinturão Verde|Asa Branca|Jardim Floresta|Tancredo Neves|Pintolândia|Senador Hélio Campos|Jóquei Clube|Treze de Setembro|Calungá|Cambará|Dr. Sílvio Botelho|Santa Tereza'),
(14002, NULL, NULL, NULL, 'Centro|Cidade Nova|Suellen|Novo Brasil'),
(14003, NULL, NULL, NULL, 'Centro|São Pedro|São José|Nossa Senhora do Livramento'),
-- Pará
(15001, 'Centro', NULL, NULL, 'Nazaré|Umarizal|Batista Campos|Reduto|Campina|Cidade Velha|São Brás|Jurunas|Guamá|Cremação|Condor|Marco|Pedreira|Telégrafo|Sacramenta|Fátima|Canudos|Terra Firme|Montese|Souza|Marambaia|Curió-Utinga|Val-de-Cans|Barreiro'),
(15001, 'Icoaraci', 2, 'Icoaraci', 'Ponta Grossa|Cruzeiro|Agulha|Campina de Icoaraci|Paracuri'),
(15001, 'Mosqueiro', 3, 'Mosqueiro', 'Vila|Chapéu Virado|Farol|Murubira|Ariramba|Baía do Sol'),
(15002, NULL, NULL, NULL, 'Centro|Cidade Nova|Coqueiro|Guanabara|Águas Lindas|Jiboia Branca|Icuí-Guajará|Maguari|Atalaia|Curuçambá|Distrito Industrial|Levilândia'),
(15003, NULL, NULL, NULL, 'Centro|Aldeia|Santa Clara|Prainha|Aparecida|Fátima|Liberdade|Maracanã|Santíssimo|Laguinho|Caranazal|Jardim Santarém'),
(15003, 'Rural', 2, 'Alter do Chão', 'Alter do Chão'),
(15004, NULL, NULL, NULL, 'Velha Marabá|Nova Marabá|Cidade Nova|São Félix|Morada Nova|Independência|Liberdade'),
(15005, NULL, NULL, NULL, 'Centro|Nova Olinda|Jaderlândia|Estrela|Imperador|Pirapora|Ianetama'),
(15006, NULL, NULL, NULL, 'Centro|Cidade Nova|Rio Verde|Beira Rio|Liberdade|União|Primavera|Da Paz|Cidade Jardim'),
-- Amapá
(16001, NULL, NULL, NULL, 'Central|Trem|Laguinho|Buritizal|Santa Rita|Jesus de Nazaré|Perpétuo Socorro|Pacoval|Beirol|Santa Inês|Novo Horizonte|Jardim Felicidade|Zerão|Congós|Universidade|Alvorada|Infraero|Cidade Nova|Muca|Pedrinhas|Jardim Marco Zero|Renascer|Brasil Novo|Açaí|Marabaixo'),
(16001, 'Rural', 2, 'Fazendinha', 'Fazendinha'),
(16002, NULL, NULL, NULL, 'Centro|Fonte Nova|Paraíso|Nova Brasília|Provedor|Hospitalidade|Remédios|Vila Amazonas|Área Portuária'),
(16003, NULL, NULL, NULL, 'Centro|Agreste|Malvinas|Mirilândia|Prosperidade'),
(16004, NULL, NULL, NULL, 'Centro|Universidade|Nova Conquista|Infraero|Paraíso'),
-- Tocantins
(17001, NULL, NULL, NULL, 'Plano Diretor Sul|Plano Diretor Norte|Taquaralto|Jardim Aureny I|Jardim Aureny II|Jardim Aureny III|Jardim Aureny IV|Setor Bela Vista|Setor Santa Fé|Setor Morada do Sol|Jardim Taquari|Setor Sul|Setor Santa Bárbara|Setor Lago Sul|Graciosa|Setor Universitário'),
(17001, 'Rural', 2, 'Taquaruçu', 'Taquaruçu'),
(17001, 'Rural', 3, 'Buritirana', 'Buritirana'),
(17002, NULL, NULL, NULL, 'Centro|Setor Brasil|Jardim Goiás|São João|Setor Anhanguera|Setor Central|Setor Couto Magalhães|Jardim Filadélfia|Setor Noroeste|Bairro JK'),
(17003, NULL, NULL, NULL, 'Centro|Setor Central|Jardim Tropical|Setor Aeroporto|Parque das Acácias|Vila Íris|Casego'),
(17004, NULL, NULL, NULL, 'Centro|Setor Aeroporto|Jardim Brasília|Vila Nova|Nova Capital'),
(17004, 'Expansão Urbana', 2, 'Luzimangues', 'Luzimangues'),
-- Maranhão
(21001, NULL, NULL, NULL, 'Renascença|Calhau|Ponta d''Areia|São Francisco|Centro|Cohama|Cohab Anil|Turu|Olho d''Água|Vinhais|Ponta do Farol|Jardim Renascença|Praia Grande|Bequimão|Cohatrac|Anjo da Guarda|Vila Palmeira|Monte Castelo|Liberdade|Desterro|Madre Deus|Fátima|João Paulo|Angelim|Cohajap|Jardim Eldorado'),
(21002, NULL, NULL, NULL, 'Centro|Bacuri|Nova Imperatriz|Juçara|Maranhão Novo|Vila Lobão|Santa Rita|Parque do Buriti|Vila Nova|Mercadinho|Três Poderes'),
(21003, NULL, NULL, NULL, 'Centro|Araçagy|Maiobão|Cohatrac IV|Panaquatira|Vila Sarney Filho'),
(21004, NULL, NULL, NULL, 'Centro|Parque Piauí|São Benedito|Formosa|Parque Alvorada'),
(21005, NULL, NULL, NULL, 'Centro|Volta Redonda|Cangalheiro|Ponte|Trizidela|Seriema'),
-- Piauí
(22001, 'Centro', NULL, NULL, 'Centro|Ilhotas|Cabral|Piçarra|Frei Serafim'),
(22001, 'Leste', NULL, NULL, 'Jóquei|Fátima|São Cristóvão|Horto|Noivos|Ininga|Morada do Sol|Uruguai|Santa Isabel|Planalto|Satélite|Cidade Jardim|Vale Quem Tem|Samapi'),
(22001, 'Norte', NULL, NULL, 'Mocambinho|Buenos Aires|Santa Maria da Codipi|Poti Velho|Matinha|Aeroporto|Primavera|Alto Alegre|Mafrense'),
(22001, 'Sul', NULL, NULL, 'Vermelha|Cristo Rei|Lourival Parente|Parque Piauí|Angelim|Promorar|Saci|Bela Vista|Esplanada'),
(22001, 'Sudeste', NULL, NULL, 'Dirceu Arcoverde|Itararé|Renascença|Gurupi|Novo Horizonte'),
(22002, NULL, NULL, NULL, 'Centro|São José|Pindorama|Piauí|Frei Higino|Rodoviária|Reis Veloso|Nossa Senhora de Fátima|Dirceu Arcoverde|Catanduvas'),
(22003, NULL, NULL, NULL, 'Centro|Bomba|Junco|Catavento|Paroquial|Canto da Várzea'),
(22004, NULL, NULL, NULL, 'Centro|Manguinha|Irapuá|Tibério Nunes|Caixa d''Água'),
-- Ceará
(23001, 'Centro', NULL, NULL, 'Centro|Benfica|Fátima|José Bonifácio|Jacarecanga|Farias Brito'),
(23001, 'Litoral', NULL, NULL, 'Aldeota|Meireles|Mucuripe|Praia de Iracema|Varjota|Papicu|Praia do Futuro|Vicente Pinzón|Cais do Porto|Barra do Ceará|Pirambu'),
(23001, 'Zona Sul', NULL, NULL, 'Cocó|Dionísio Torres|Joaquim Távora|Cambeba|Edson Queiroz|Messejana|Cidade dos Funcionários|Guararapes|Água Fria|Sapiranga|Lagoa Redonda|José de Alencar|Parque Manibura'),
(23001, 'Zona Oeste', NULL, NULL, 'Parangaba|Montese|Antônio Bezerra|Conjunto Ceará|Bom Jardim|Granja Portugal|Henrique Jorge|João XXIII|Álvaro Weyne|Quintino Cunha|Vila Velha'),
(23002, NULL, NULL, NULL, 'Centro|Icaraí|Cumbuco|Tabapuá|Jurema|Parque Soledade|Araturi'),
(23003, NULL, NULL, NULL, 'Centro|Triângulo|Lagoa Seca|Pirajá|Salesianos|Romeirão|Franciscanos|São Miguel|Limoeiro'),
(23004, NULL, NULL, NULL, 'Centro|Derby|Junco|Campo dos Velhos|Dom Expedito|Sumaré|Pedrinhas|Alto da Brasília|Padre Palhano'),
(23005, NULL, NULL, NULL, 'Centro|Jereissati I|Jereissati II|Pajuçara|Acaracuzinho|Timbó|Novo Maracanaú'),
(23006, NULL, NULL, NULL, 'Centro|Pimenta|Seminário|Vila Alta|Muriti|São Miguel|Grangeiro'),
-- Rio Grande do Norte
(24001, 'Leste', NULL, NULL, 'Petrópolis|Tirol|Cidade Alta|Ribeira|Alecrim|Barro Vermelho|Lagoa Seca|Areia Preta|Rocas|Santos Reis|Mãe Luíza|Praia do Meio'),
(24001, 'Sul', NULL, NULL, 'Ponta Negra|Lagoa Nova|Capim Macio|Candelária|Neópolis|Nova Descoberta|Pitimbu'),
(24001, 'Oeste', NULL, NULL, 'Planalto|Quintas|Cidade da Esperança|Felipe Camarão|Bom Pastor|Nordeste|Dix-Sept Rosado'),
(24001, 'Norte', NULL, NULL, 'Potengi|Redinha|Lagoa Azul|Pajuçara|Igapó|Nossa Senhora da Apresentação|Salinas'),
(24002, NULL, NULL, NULL, 'Centro|Nova Betânia|Alto de São Manoel|Abolição|Santo Antônio|Aeroporto|Doze Anos|Bom Jardim|Alto da Conceição|Barrocas|Costa e Silva|Planalto Treze de Maio'),
(24003, NULL, NULL, NULL, 'Centro|Nova Parnamirim|Emaús|Cohabinal|Cajupiranga|Monte Castelo|Parque das Nações'),
(24004, NULL, NULL, NULL, 'Centro|Paraíba|Penedo|Boa Passagem|Barra Nova|Castelo Branco'),
-- Paraíba
(25001, NULL, NULL, NULL, 'Tambaú|Manaíra|Cabo Branco|Bessa|Miramar|Altiplano Cabo Branco|Centro|Torre|Tambauzinho|Brisamar|Bancários|Mangabeira|Cristo Redentor|Jaguaribe|Expedicionários|Valentina de Figueiredo|Água Fria|Jardim Oceania|Castelo Branco|Varadouro|Jardim Cidade Universitária|Geisel|José Américo|Cruz das Armas|Oitizeiro|Roger|Tambiá|Treze de Maio|Estados'),
(25002, NULL, NULL, NULL, 'Centro|Prata|Catolé|Alto Branco|Bodocongó|Liberdade|Mirante|Palmeira|José Pinheiro|Malvinas|Bela Vista|Jardim Paulistano|Santa Rosa|Cruzeiro|Universitário'),
(25002, 'Rural', 2, 'Galante', 'Galante'),
(25002, 'Rural', 3, 'São José da Mata', 'São José da Mata'),
(25003, NULL, NULL, NULL, 'Centro|Várzea Nova|Tibiri|Marcos Moura|Heitel Santiago'),
(25004, NULL, NULL, NULL, 'Centro|Jatobá|Belo Horizonte|Salgadinho|Noé Trajano|Brasília|São Sebastião'),
-- Pernambuco
(26001, 'Zona Sul', 0, NULL, 'Boa Viagem|Pina|Imbiribeira|Ipsep|Ibura|Jordão|Brasília Teimosa'),
(26001, 'Centro', 0, NULL, 'Boa Vista|Santo Antônio|São José|Recife|Soledade|Coelhos|Ilha do Leite|Paissandu|Santo Amaro'),
(26001, 'Zona Norte', 0, NULL, 'Graças|Aflitos|Espinheiro|Casa Forte|Parnamirim|Poço da Panela|Casa Amarela|Tamarineira|Encruzilhada|Rosarinho|Jaqueira|Campo Grande|Água Fria|Hipódromo|Torreão|Apipucos|Monteiro'),
(26001, 'Zona Oeste', 0, NULL, 'Torre|Madalena|Derby|Várzea|Cordeiro|Afogados|Iputinga|Zumbi|Cidade Universitária|Engenho do Meio|San Martin|Caxangá'),
(26002, NULL, NULL, NULL, 'Piedade|Candeias|Barra de Jangada|Prazeres|Cavaleiro|Jardim Jordão|Curado|Centro|Muribeca|Socorro|Vila Rica|Sucupira'),
(26003, NULL, NULL, NULL, 'Carmo|Varadouro|Bairro Novo|Casa Caiada|Rio Doce|Jardim Atlântico|Amparo|Bonsucesso|Ouro Preto|Peixinhos|Amaro Branco|Fragoso|Jardim Brasil|Guadalupe|Águas Compridas'),
(26004, NULL, NULL, NULL, 'Centro|Maurício de Nassau|Universitário|Indianópolis|Boa Vista|Divinópolis|Salgado|Petrópolis|Nova Caruaru|Vassoural|Kennedy|São Francisco'),
(26005, NULL, NULL, NULL, 'Centro|Areia Branca|Vila Eduardo|Atrás da Banca|Jardim Maravilha|Gercino Coelho|Cohab Massangano|José e Maria|Dom Avelar|Vila Mocó|Jardim Amazonas'),
(26006, NULL, NULL, NULL, 'Centro|Janga|Pau Amarelo|Maranguape I|Maranguape II|Paratibe|Jardim Paulista|Conceição|Nossa Senhora do Ó|Arthur Lundgren I'),
-- Alagoas
(27001, 'Parte Baixa', NULL, NULL, 'Ponta Verde|Pajuçara|Jatiúca|Cruz das Almas|Mangabeiras|Centro|Jaraguá|Poço|Ponta da Terra|Stella Maris|Guaxuma|Garça Torta|Riacho Doce|Ipioca|Trapiche da Barra|Levada|Prado'),
(27001, 'Parte Alta', NULL, NULL, 'Farol|Tabuleiro do Martins|Serraria|Gruta de Lourdes|Pinheiro|Benedito Bentes|Jacintinho|Feitosa|Antares|Cidade Universitária|Clima Bom'),
(27002, NULL, NULL, NULL, 'Centro|Baixa Grande|Brasília|Cacimbas|Primavera|Eldorado|Santa Edwiges|Ouro Preto|Caititus|Planalto|Jardim Esperança'),
(27003, NULL, NULL, NULL, 'Centro|São Cristóvão|Juca Sampaio|Cafurna|Vila Maria'),
(27004, NULL, NULL, NULL, 'Centro|Santa Luzia|Dom Constantino|Senhor do Bonfim|Santo Antônio'),
-- Sergipe
(28001, NULL, NULL, NULL, 'Atalaia|Coroa do Meio|Jardins|Grageru|Treze de Julho|Salgado Filho|São José|Centro|Siqueira Campos|Farolândia|Luzia|Inácio Barbosa|Suíssa|Getúlio Vargas|Cirurgia|Ponto Novo|Industrial|Santo Antônio|Aeroporto|Santa Maria|Jabotiana|Zona de Expansão|América|Bugio|Dezoito do Forte|Cidade Nova|Olaria|Lamarão|Soledade|Santos Dumont'),
(28002, NULL, NULL, NULL, 'Conjunto Marcos Freire I|Conjunto Marcos Freire II|Conjunto João Alves|Taiçoca|Parque dos Faróis|Piabeta|Centro'),
(28003, NULL, NULL, NULL, 'Centro|Novo Horizonte|Exposição|Cidade Nova|Jardim Campo Novo'),
(28004, NULL, NULL, NULL, 'Centro|Marianga|São Cristóvão|Porto|Serrano|Queimadas'),
-- Bahia
(29001, 'Centro Histórico', NULL, NULL, 'Pelourinho|Comércio|Nazaré|Santo Antônio|Barris|Campo Grande|Dois de Julho|Saúde|Tororó'),
(29001, 'Orla Atlântica', NULL, NULL, 'Barra|Ondina|Rio Vermelho|Pituba|Amaralina|Costa Azul|Armação|Jardim Armação|Patamares|Piatã|Itapuã|Stella Maris|Jaguaribe|Boca do Rio|Imbuí'),
(29001, 'Miolo', NULL, NULL, 'Itaigara|Caminho das Árvores|Graça|Vitória|Canela|Garcia|Federação|Brotas|Cabula|Paralela|Liberdade|Pernambués|Stiep'),
(29001, 'Cidade Baixa', NULL, NULL, 'Bonfim|Ribeira|Calçada|Uruguai|Lobato|Paripe|Periperi|Plataforma|Itapagipe'),
(29002, NULL, NULL, NULL, 'Centro|Kalilândia|Santa Mônica|Ponto Central|Capuchinhos|Brasília|Cidade Nova|Tomba|Sobradinho|Mangabeira|Queimadinha|Muchila|Caseb|Campo Limpo|SIM|Papagaio|Jardim Acácia'),
(29002, 'Rural', 2, 'Maria Quitéria', 'Maria Quitéria'),
(29002, 'Rural', 3, 'Humildes', 'Humildes'),
(29002, 'Rural', 4, 'Jaguara', 'Jaguara'),
(29003, NULL, NULL, NULL, 'Centro|Candeias|Recreio|Brasil|Alto Maron|Boa Vista|Patagônia|Jurema|Primavera|Ibirapuera'),
(29004, NULL, NULL, NULL, 'Centro|Gleba A|Gleba B|Gleba C|Gleba E|Jardim Limoeiro|Phoc I|Phoc II|Parque Verde|Verde Horizonte'),
(29004, 'Orla', 2, 'Abrantes', 'Abrantes|Jauá|Arembepe|Barra do Jacuípe|Guarajuba'),
(29004, 'Orla', 3, 'Monte Gordo', 'Monte Gordo'),
(29005, NULL, NULL, NULL, 'Centro|Pontal|Cidade Nova|Malhado|Nossa Senhora da Vitória|Conquista|Banco da Vitória|São Francisco|Hernani Sá|Teotônio Vilela'),
(29005, 'Orla', 2, 'Olivença', 'Olivença'),
(29006, NULL, NULL, NULL, 'Centro|Santo Antônio|Castelo Branco|Alto da Maravilha|Jardim Vitória|Country Club|Dom José Rodrigues|Piranga|Santa Maria Goretti|Angari'),
(29007, NULL, NULL, NULL, 'Centro|Cidade Histórica|Taperapuã|Mirante|Baianão|Cambolo'),
(29007, 'Orla', 2, 'Arraial d''Ajuda', 'Arraial d''Ajuda|Mucugê'),
(29007, 'Orla', 3, 'Trancoso', 'Trancoso'),
-- Minas Gerais
(31001, 'Centro-Sul', NULL, NULL, 'Savassi|Funcionários|Lourdes|Centro|Santo Agostinho|Serra|Sion|Anchieta|Cruzeiro|Mangabeiras|Belvedere|Santo Antônio|São Pedro|Cidade Jardim|Barro Preto|Carmo|São Bento|Santa Lúcia'),
(31001, 'Pampulha', NULL, NULL, 'Pampulha|Ouro Preto|Castelo|São Luiz|Bandeirantes|Itapoã|Santa Amélia|Jaraguá|Liberdade'),
(31001, 'Oeste', NULL, NULL, 'Buritis|Gutierrez|Prado|Estoril|Nova Suíça|Calafate|Salgado Filho|Havaí'),
(31001, 'Leste', NULL, NULL, 'Santa Efigênia|Floresta|Santa Tereza|Sagrada Família|Horto|Pompéia|Esplanada'),
(31001, 'Noroeste', NULL, NULL, 'Padre Eustáquio|Carlos Prates|Caiçara|Coração Eucarístico|Dom Cabral'),
(31001, 'Nordeste', NULL, NULL, 'Cidade Nova|União|Palmares|Ipiranga'),
(31001, 'Barreiro', NULL, NULL, 'Barreiro|Diamante|Milionários|Cardoso'),
(31001, 'Venda Nova', NULL, NULL, 'Venda Nova|Céu Azul|Mantiqueira|Piratininga'),
(31001, 'Norte', NULL, NULL, 'Tupi|Primeiro de Maio|Jaqueline|Floramar'),
(31002, NULL, NULL, NULL, 'Centro|Santa Mônica|Fundinho|Tabajaras|Martins|Umuarama|Jardim Karaíba|Saraiva|Tibery|Custódio Pereira|Lídice|Osvaldo Rezende|Brasil|Presidente Roosevelt|Granada|Morada da Colina|Jardim Patrícia|Luizote de Freitas|Planalto|Shopping Park'),
(31003, NULL, NULL, NULL, 'Eldorado|Centro|Industrial|Riacho das Pedras|Inconfidentes|Ressaca|Água Branca|Jardim Industrial|Cidade Industrial|Nacional|Petrolândia|Novo Progresso'),
(31004, NULL, NULL, NULL, 'Centro|São Mateus|Alto dos Passos|Cascatinha|Bom Pastor|Granbery|Santa Helena|São Pedro|Benfica|Manoel Honório|Santa Luzia|Passos|Mariano Procópio|Aeroporto|Cruzeiro do Sul|Costa Carvalho'),
(31004, 'Rural', 2, 'Torreões', 'Torreões'),
(31004, 'Rural', 3, 'Rosário de Minas', 'Rosário de Minas'),
(31004, 'Rural', 4, 'Sarandira', 'Sarandira'),
(31005, NULL, NULL, NULL, 'Centro|Angola|Ingá|Brasiléia|Jardim da Cidade|PTB|Citrolândia|Teresópolis|Alterosas|Jardim Teresópolis'),
(31006, NULL, NULL, NULL, 'Centro|Todos os Santos|Ibituruna|Major Prates|Melo|Cândida Câmara|Vila Guilhermina|Jardim São Luiz|Delfino Magalhães|Maracanã'),
(31007, NULL, NULL, NULL, 'Centro|Mercês|Abadia|São Benedito|Fabrício|Estados Unidos|Boa Vista|Santa Maria|Vila Olímpica|Parque das Américas'),
(31008, NULL, NULL, NULL, 'Centro|Grã-Duquesa|Vila Bretas|Esplanada|Santa Rita|Lourdes|São Pedro|Ilha dos Araújos|Santos Dumont|Vila Isa'),
(31009, NULL, NULL, NULL, 'Centro|Antônio Dias|Pilar|Rosário|Cabeças|Barra|Bauxita|Saramenha|Água Limpa|Padre Faria'),
(31009, 'Rural', 2, 'Cachoeira do Campo', 'Cachoeira do Campo'),
(31009, 'Rural', 3, 'Lavras Novas', 'Lavras Novas'),
(31009, 'Rural', 4, 'Santa Rita de Ouro Preto', 'Santa Rita de Ouro Preto'),
(31009, 'Rural', 5, 'Antônio Pereira', 'Antônio Pereira'),
(31009, 'Rural', 6, 'Amarantina', 'Amarantina'),
(31010, NULL, NULL, NULL, 'Centro|Jardim dos Estados|Jardim Quisisana|Jardim Cascatinha|Vila Cruz|São Benedito|Jardim Country Club|Santa Ângela|Vila Nova|Jardim Europa'),
-- Espírito Santo
(32001, NULL, NULL, NULL, 'Praia do Canto|Jardim da Penha|Jardim Camburi|Mata da Praia|Bento Ferreira|Enseada do Suá|Centro|Santa Lúcia|Praia do Suá|Santa Helena|Ilha do Boi|Ilha do Frade|Goiabeiras|Maruípe|Jucutuquara|Santo Antônio|Bela Vista|Consolação|República|Forte São João|Parque Moscoso|Fradinhos|Santa Cecília|Ilha de Santa Maria|Monte Belo|Antônio Honório|Segurança do Lar|Resistência|São Pedro'),
(32002, NULL, NULL, NULL, 'Praia da Costa|Itapuã|Itaparica|Centro|Glória|Praia de Itaparica|Coqueiral de Itaparica|Divino Espírito Santo|Ibes|Soteco|Cobilândia|Aribiri|Jockey de Itaparica|Barra do Jucu|Ponta da Fruta|Santa Inês|Boa Vista|Paul|Prainha'),
(32003, NULL, NULL, NULL, 'Laranjeiras|Jacaraípe|Serra Sede|Carapina|Manguinhos|Colina de Laranjeiras|Parque Residencial Laranjeiras|Feu Rosa|Novo Horizonte|Barcelona'),
(32003, 'Orla', 2, 'Nova Almeida', 'Nova Almeida'),
(32003, 'Rural', 3, 'Calogi', 'Calogi'),
(32004, NULL, NULL, NULL, 'Campo Grande|Itacibá|Jardim América|Alto Laje|Porto de Santana|Vila Capixaba|Itaquari|Nova Rosa da Penha|Flexal|Jardim Botânico'),
(32005, NULL, NULL, NULL, 'Centro|Independência|Aquidabã|Gilberto Machado|Ferroviários|Amarelo|Nossa Senhora Aparecida|Paraíso|Village da Luz|Basiléia'),
(32006, NULL, NULL, NULL, 'Centro|Três Barras|Shell|Interlagos|Aviso|Movelar|Araçá|Juparanã|Colina|Conceição'),
(32006, 'Orla', 2, 'Regência', 'Regência'),
-- Rio de Janeiro
(33001, 'Zona Sul', 0, NULL, 'Copacabana|Ipanema|Leblon|Botafogo|Flamengo|Laranjeiras|Catete|Glória|Urca|Leme|Gávea|Jardim Botânico|Lagoa|Humaitá|Cosme Velho|São Conrado|Rocinha|Vidigal'),
(33001, 'Centro', 0, NULL, 'Centro|Lapa|Santa Teresa|Saúde|Gamboa|Santo Cristo|Cidade Nova|Estácio|Rio Comprido'),
(33001, 'Zona Norte', 0, NULL, 'Tijuca|Vila Isabel|Maracanã|Grajaú|Méier|Engenho Novo|Madureira|Penha|Ilha do Governador|Bonsucesso|Ramos|Olaria|Irajá|Pavuna|Andaraí|Cachambi|Del Castilho|São Cristóvão|Vila da Penha|Vista Alegre|Piedade|Cascadura'),
(33001, 'Zona Oeste', 0, NULL, 'Barra da Tijuca|Recreio dos Bandeirantes|Jacarepaguá|Campo Grande|Bangu|Realengo|Santa Cruz|Guaratiba|Taquara|Freguesia (Jacarepaguá)|Vargem Grande|Vargem Pequena|Anil|Pechincha|Padre Miguel|Sepetiba'),
(33002, NULL, NULL, NULL, 'Icaraí|Ingá|Santa Rosa|São Francisco|Charitas|Centro|Boa Viagem|Gragoatá|Piratininga|Itaipu|Camboinhas|Fonseca|Barreto|Jurujuba|Vital Brazil|São Domingos|Pé Pequeno|Cubango|Engenhoca|Largo da Batalha|Maria Paula|Itacoatiara'),
(33003, NULL, NULL, NULL, 'Centro|Jardim Vinte e Cinco de Agosto|Gramacho|Olavo Bilac|Parque Lafayette|Vila São Luís'),
(33003, NULL, 2, 'Campos Elíseos', 'Campos Elíseos|Jardim Primavera'),
(33003, NULL, 3, 'Imbariê', 'Imbariê|Parada Angélica'),
(33003, 'Rural', 4, 'Xerém', 'Xerém'),
(33004, NULL, NULL, NULL, 'Centro|Moquetá|Vila Nova|Califórnia|Miguel Couto|Cabuçu|Austin|Comendador Soares|Rancho Novo|Posse'),
(33005, NULL, NULL, NULL, 'Centro|Alcântara|Porto da Pedra|Zé Garoto|Mutondo|Trindade|Paraíso|Rocha|Colubandê'),
(33005, NULL, 4, 'Neves', 'Neves|Porto Velho|Boa Vista'),
(33006, NULL, NULL, NULL, 'Centro|Quitandinha|Valparaíso|Bingen|Castelânia|Retiro|Mosela|Alto da Serra|Quarteirão Brasileiro|Coronel Veiga'),
(33006, NULL, 2, 'Cascatinha', 'Cascatinha|Corrêas'),
(33006, 'Serra', 3, 'Itaipava', 'Itaipava|Nogueira'),
(33006, 'Serra', 4, 'Pedro do Rio', 'Pedro do Rio'),
(33006, 'Serra', 5, 'Posse', 'Posse'),
(33007, NULL, NULL, NULL, 'Centro|Parque Tamandaré|Pelinca|Parque Califórnia|Turf Club|Flamboyant|Jockey Club|Guarus|Parque Leopoldina'),
(33008, NULL, NULL, NULL, 'Aterrado|Vila Santa Cecília|Centro|Laranjal|Retiro|Jardim Amália|Conforto|Sessenta|Niterói|Bela Vista'),
(33009, NULL, NULL, NULL, 'Centro|Passagem|Braga|Portinho|Palmeiras|Jardim Caiçara|Peró|Ogiva'),
(33009, 'Orla', 2, 'Tamoios', 'Tamoios|Unamar|Aquarius'),
-- São Paulo
(35001, 'Centro', 0, NULL, 'Sé|República|Bela Vista|Consolação|Liberdade|Bom Retiro|Cambuci|Santa Cecília'),
(35001, 'Zona Oeste', 0, NULL, 'Pinheiros|Vila Madalena|Jardim Paulista|Itaim Bibi|Perdizes|Lapa|Butantã|Morumbi|Pacaembu|Barra Funda|Água Branca|Vila Leopoldina|Jaguaré|Vila Sônia|Jardim Europa|Jardim América|Cerqueira César|Vila Olímpia|Alto de Pinheiros|Rio Pequeno|Raposo Tavares'),
(35001, 'Zona Sul', 0, NULL, 'Moema|Vila Mariana|Campo Belo|Brooklin Paulista|Saúde|Jabaquara|Ipiranga|Santo Amaro|Interlagos|Capão Redondo|Cidade Dutra|Grajaú|Parelheiros|Paraíso|Vila Nova Conceição|Chácara Santo Antônio|Aclimação|Campo Limpo|Jardim Ângela|Cursino|Socorro'),
(35001, 'Zona Leste', 0, NULL, 'Mooca|Tatuapé|Vila Prudente|Penha|Itaquera|Cidade Tiradentes|Brás|Belém|Água Rasa|São Miguel Paulista|Guaianases|Ermelino Matarazzo|Vila Formosa|Carrão|Aricanduva|São Mateus|Sapopemba|Vila Matilde|Cangaíba|Itaim Paulista'),
(35001, 'Zona Norte', 0, NULL, 'Santana|Freguesia do Ó|Casa Verde|Tucuruvi|Vila Guilherme|Vila Maria|Mandaqui|Jaçanã|Tremembé|Pirituba|Brasilândia|Limão|Cachoeirinha|Perus|Jaraguá|Vila Medeiros'),
(35002, NULL, NULL, NULL, 'Cambuí|Taquaral|Nova Campinas|Guanabara|Castelo|Bosque|Jardim Chapadão|Jardim Proença|Ponte Preta|Swift|Vila Industrial|Parque Prado|Botafogo|Jardim Flamboyant|Mansões Santo Antônio|Jardim das Paineiras|Vila Itapura|Jardim Nossa Senhora Auxiliadora|Parque Taquaral|Jardim Aurélia|Ouro Verde|Campo Grande|Vila União|Jardim Garcia|Parque Industrial'),
(35002, NULL, 2, 'Barão Geraldo', 'Barão Geraldo|Cidade Universitária|Real Parque|Vila Santa Isabel|Jardim Santa Genebra'),
(35002, NULL, 3, 'Sousas', 'Sousas|Jardim Conceição|Vila Santana'),
(35002, 'Rural', 4, 'Joaquim Egídio', 'Joaquim Egídio'),
(35002, NULL, 5, 'Nova Aparecida', 'Nova Aparecida'),
(35003, NULL, NULL, NULL, 'Gonzaga|Boqueirão|Ponta da Praia|Embaré|Aparecida|José Menino|Pompéia|Vila Mathias|Campo Grande|Marapé|Centro|Valongo|Macuco|Estuário|Vila Belmiro|Encruzilhada|Vila Nova|Paquetá|Areia Branca|Morro da Nova Cintra'),
(35004, NULL, NULL, NULL, 'Centro|Macedo|Vila Galvão|Gopoúva|Bonsucesso|Pimentas|Cumbica|Jardim Maia|Vila Augusta|Picanço|Taboão|Cocaia|Vila Rio de Janeiro|Jardim Presidente Dutra|Ponte Grande'),
(35005, NULL, NULL, NULL, 'Centro|Rudge Ramos|Nova Petrópolis|Baeta Neves|Assunção|Demarchi|Planalto|Jardim do Mar|Anchieta|Ferrazópolis|Alves Dias|Paulicéia|Taboão'),
(35005, 'Rural', 2, 'Riacho Grande', 'Riacho Grande'),
(35006, NULL, NULL, NULL, 'Centro|Jardim|Vila Assunção|Campestre|Vila Bastos|Bangu|Utinga|Parque das Nações|Vila Luzita|Paraíso|Santa Teresinha|Vila Gilda'),
(35006, 'Rural', 2, 'Paranapiacaba', 'Paranapiacaba'),
(35007, NULL, NULL, NULL, 'Centro|Vila Yara|Presidente Altino|Bela Vista|Jardim das Flores|Km 18|Rochdale|Quitaúna|Bonfim|Umuarama|Jardim Piratininga|Novo Osasco'),
(35008, NULL, NULL, NULL, 'Jardim Irajá|Alto da Boa Vista|Jardim Sumaré|Centro|Vila Seixas|Ribeirânia|Jardim Canadá|Nova Aliança|Jardim Botânico|Campos Elíseos|Ipiranga|Jardim América|Jardim Paulista|Vila Tibério|Lagoinha|Jardim Califórnia|Quintino Facci II'),
(35008, NULL, 2, 'Bonfim Paulista', 'Bonfim Paulista'),
(35009, NULL, NULL, NULL, 'Centro|Campolim|Jardim Vergueiro|Vila Hortência|Além Ponte|Jardim Santa Rosália|Éden|Wanel Ville|Vila Carvalho|Jardim Gonçalves'),
(35010, NULL, NULL, NULL, 'Centro|Jardim Aquarius|Vila Ema|Jardim Esplanada|Urbanova|Vila Adyana|Jardim Satélite|Bosque dos Eucaliptos|Parque Industrial|Jardim Paulista|Vila Industrial|Jardim das Indústrias'),
(35010, NULL, 2, 'Eugênio de Melo', 'Eugênio de Melo'),
(35010, 'Rural', 3, 'São Francisco Xavier', 'São Francisco Xavier'),
(35011, NULL, NULL, NULL, 'Centro|Anhangabaú|Vila Arens|Jardim Ana Maria|Eloy Chaves|Jardim Bonfiglioli|Vila Rami|Medeiros|Engordadouro|Ponte São João'),
(35012, NULL, NULL, NULL, 'Centro|Alto|Cidade Alta|São Dimas|Vila Rezende|Paulista|Nova Piracicaba|Jardim Europa|Santa Terezinha|Vila Monteiro'),
(35012, 'Rural', 2, 'Tupi', 'Tupi'),
(35012, 'Rural', 3, 'Ártemis', 'Ártemis'),
(35013, NULL, NULL, NULL, 'Centro|Vila Universitária|Jardim Estoril|Altos da Cidade|Vila Cardia|Jardim Europa|Vila Falcão|Parque Jardim Europa|Mary Dota|Jardim Colina'),
(35014, NULL, NULL, NULL, 'Centro|Boa Vista|Redentora|Vila Imperial|Jardim Europa|Higienópolis|Parque Industrial|Eldorado|Vila Maceno|Jardim Vivendas'),
(35015, NULL, NULL, NULL, 'Centro|Jardim Europa|Vila Linópolis|Cidade Nova|Jardim Pérola|Zona Industrial'),
(35016, NULL, NULL, NULL, 'Centro|Mogi Moderno|Vila Oliveira|Alto do Ipiranga|Socorro|Vila Industrial|Jardim Universo'),
(35016, NULL, 2, 'Brás Cubas', 'Brás Cubas'),
(35016, NULL, 3, 'Jundiapeba', 'Jundiapeba'),
(35016, NULL, 4, 'César de Souza', 'César de Souza'),
(35017, NULL, NULL, NULL, 'Centro|Jardim Bongiovani|Vila Marcondes|Jardim Paulista|Vila Maristela|Parque Furquim|Jardim Aviação|Cidade Universitária'),
(35018, NULL, NULL, NULL, 'Centro|Cidade Nova|Estação|Jardim Petráglia|Vila Santa Cruz|São José|Jardim Consolação|Parque Progresso'),
(35019, NULL, NULL, NULL, 'Centro|Vila Prado|Jardim Paraíso|Cidade Jardim|Parque Arnold Schimidt|Santa Felícia|Jardim São Carlos|Vila Nery'),
(35019, 'Rural', 2, 'Água Vermelha', 'Água Vermelha'),
(35019, 'Rural', 3, 'Santa Eudóxia', 'Santa Eudóxia'),
(35020, NULL, NULL, NULL, 'Centro|Vila Xavier|Jardim Primavera|Carmo|Vila Harmonia|Santana|Fonte|Jardim Martinez'),
(35020, 'Rural', 2, 'Bueno de Andrada', 'Bueno de Andrada'),
-- Paraná
(41001, 'Matriz', NULL, NULL, 'Centro|Batel|Água Verde|Bigorrilho|Mercês|São Francisco|Alto da XV|Alto da Glória|Cabral|Juvevê|Ahú|Hugo Lange|Jardim Social|Cristo Rei|Rebouças|Centro Cívico|Jardim Botânico|Prado Velho|Bom Retiro|Vista Alegre'),
(41001, 'Portão', NULL, NULL, 'Portão|Seminário|Vila Izabel|Fazendinha|Novo Mundo|Capão Raso|Guaíra|Lindóia'),
(41001, 'Santa Felicidade', NULL, NULL, 'Santa Felicidade|Mossunguê|Campo Comprido|Cascatinha|São Braz|Butiatuvinha'),
(41001, 'Boqueirão', NULL, NULL, 'Boqueirão|Hauer|Xaxim|Alto Boqueirão'),
(41001, 'Cajuru', NULL, NULL, 'Cajuru|Uberaba|Capão da Imbuia|Tarumã|Jardim das Américas'),
(41001, 'Boa Vista', NULL, NULL, 'Boa Vista|Bacacheri|Bairro Alto|Tingui|Abranches|Barreirinha|Santa Cândida'),
(41001, 'Pinheirinho', NULL, NULL, 'Pinheirinho|Sítio Cercado|Fanny|Tatuquara|Campo de Santana'),
(41001, 'CIC', NULL, NULL, 'Cidade Industrial'),
(41002, NULL, NULL, NULL, 'Centro|Gleba Palhano|Jardim Higienópolis|Vila Ipiranga|Cinco Conjuntos|Bela Suíça|Jardim Quebec|Jardim Bandeirantes|Jardim Shangri-lá|Vila Nova|Lago Igapó|Aeroporto|Jardim do Sol|Parque das Indústrias'),
(41002, 'Rural', 2, 'Warta', 'Warta'),
(41002, 'Rural', 3, 'Paiquerê', 'Paiquerê'),
(41002, 'Rural', 4, 'Maravilha', 'Maravilha'),
(41002, 'Rural', 5, 'Irerê', 'Irerê'),
(41003, NULL, NULL, NULL, 'Zona 01|Zona 02|Zona 03|Zona 04|Zona 05|Zona 06|Zona 07|Zona 08|Jardim Alvorada|Vila Operária|Novo Centro|Jardim Universitário|Vila Morangueira|Parque das Grevíleas|Jardim Novo Horizonte'),
(41003, 'Rural', 2, 'Iguatemi', 'Iguatemi'),
(41003, 'Rural', 3, 'Floriano', 'Floriano'),
(41004, NULL, NULL, NULL, 'Centro|Uvaranas|Oficinas|Nova Rússia|Órfãs|Estrela|Jardim Carvalho|Colônia Dona Luiza|Boa Vista|Contorno|Ronda'),
(41004, 'Rural', 2, 'Itaiacoca', 'Itaiacoca'),
(41004, 'Rural', 3, 'Guaragi', 'Guaragi'),
(41004, 'Rural', 4, 'Piriquitos', 'Piriquitos'),
(41004, 'Rural', 5, 'Uvaia', 'Uvaia'),
(41005, NULL, NULL, NULL, 'Centro|Country|Neva|Cancelli|Cascavel Velho|Parque São Paulo|Alto Alegre|Santa Cruz|Brazmadeira'),
(41005, 'Rural', 2, 'Rio do Salto', 'Rio do Salto'),
(41005, 'Rural', 3, 'São João d''Oeste', 'São João d''Oeste'),
(41006, NULL, NULL, NULL, 'Centro|Vila A|Jardim Central|Porto Meira|Vila Yolanda|Jardim das Nações|Três Lagoas|Vila Portes|Jardim Lancaster|Parque Presidente|Morumbi|Vila C'),
(41007, NULL, NULL, NULL, 'Centro|Afonso Pena|Aristocrata|Boneca do Iguaçu|Cidade Jardim|Iná|Ouro Fino|Parque da Fonte|Pedro Moro|São Pedro'),
(41008, NULL, NULL, NULL, 'Centro|Batel|Trianon|Santa Cruz|Boqueirão|Primavera|Morro Alto|Bonsucesso'),
(41008, 'Rural', 2, 'Entre Rios', 'Entre Rios'),
-- Santa Catarina
(42001, 'Ilha - Centro', NULL, NULL, 'Centro|Trindade|Agronômica|Córrego Grande|Santa Mônica|Itacorubi|Saco dos Limões|Pantanal|Carvoeira|João Paulo|José Mendes|Saco Grande'),
(42001, 'Ilha - Norte', NULL, NULL, 'Jurerê|Jurerê Internacional|Canasvieiras|Ingleses do Rio Vermelho|Santinho|Cachoeira do Bom Jesus|Ponta das Canas|Santo Antônio de Lisboa|Ratones|Daniela'),
(42001, 'Ilha - Leste', NULL, NULL, 'Lagoa da Conceição|Barra da Lagoa|Costa da Lagoa'),
(42001, 'Ilha - Sul', NULL, NULL, 'Campeche|Rio Tavares|Ribeirão da Ilha|Pântano do Sul|Armação do Pântano do Sul|Tapera'),
(42001, 'Continente', NULL, NULL, 'Coqueiros|Estreito|Capoeiras|Balneário|Abraão|Jardim Atlântico|Itaguaçu|Bom Abrigo'),
(42002, NULL, NULL, NULL, 'Centro|América|Atiradores|Glória|Anita Garibaldi|Bucarein|Costa e Silva|Boa Vista|Iririú|Saguaçu|Floresta|Itaum|Aventureiro|Comasa|Vila Nova|Jardim Iririú|Boehmerwald|Bom Retiro|Santo Antônio'),
(42002, 'Rural', 2, 'Pirabeiraba', 'Pirabeiraba'),
(42003, NULL, NULL, NULL, 'Centro|Victor Konder|Vila Nova|Garcia|Itoupava Norte|Velha|Ponta Aguda|Fortaleza|Itoupava Seca|Escola Agrícola|Salto do Norte|Badenfurt|Água Verde|Ribeirão Fresco|Vorstadt|Jardim Blumenau|Bom Retiro|Itoupava Central|Progresso|Valparaíso'),
(42004, NULL, NULL, NULL, 'Kobrasol|Campinas|Barreiros|Centro|Forquilhinhas|Roçado|Serraria|Ipiranga|Jardim Cidade de Florianópolis|Praia Comprida'),
(42005, NULL, NULL, NULL, 'Centro|Presidente Médici|Efapi|Palmital|São Cristóvão|Passo dos Fortes|Jardim Itália|Maria Goretti|Saic'),
(42005, 'Rural', 2, 'Goio-Ên', 'Goio-Ên'),
(42006, NULL, NULL, NULL, 'Centro|Fazenda|Vila Operária|São João|Cordeiros|Cabeçudas|Praia Brava|São Vicente|Ressacada|Dom Bosco'),
(42007, NULL, NULL, NULL, 'Centro|Comerciário|Michel|Pio Corrêa|Próspera|Santa Bárbara|Pinheirinho|Vila Operária'),
(42007, NULL, 2, 'Rio Maina', 'Rio Maina'),
(42008, NULL, NULL, NULL, 'Centro|Pioneiros|Barra Sul|Nações|Ariribá|Praia dos Amores|Estaleiro|Taquaras|Laranjeiras|Barra|Vila Real|Nova Esperança'),
-- Rio Grande do Sul
(43001, 'Centro', NULL, NULL, 'Centro Histórico|Cidade Baixa|Bom Fim|Farroupilha|Praia de Belas'),
(43001, 'Zona Norte', NULL, NULL, 'Navegantes|São João|Passo d''Areia|Jardim Lindóia|Sarandi|Higienópolis|Cristo Redentor|Jardim São Pedro|Humaitá|Anchieta'),
(43001, 'Zona Leste', NULL, NULL, 'Moinhos de Vento|Petrópolis|Auxiliadora|Mont''Serrat|Rio Branco|Bela Vista|Três Figueiras|Chácara das Pedras|Boa Vista|Independência|Floresta|Partenon|Jardim Botânico|Jardim Carvalho|Lomba do Pinheiro|Bom Jesus'),
(43001, 'Zona Sul', NULL, NULL, 'Menino Deus|Azenha|Santana|Cristal|Tristeza|Ipanema|Cavalhada|Restinga|Teresópolis|Glória|Belém Novo|Vila Assunção|Camaquã|Hípica|Guarujá|Nonoai'),
(43002, NULL, NULL, NULL, 'Centro|São Pelegrino|Exposição|Madureira|Pio X|Panazzolo|Lourdes|Cinquentenário|Rio Branco|Sanvitto|Petrópolis|Cruzeiro|Santa Catarina|Kayser|Desvio Rizzo|Jardim América|Interlagos|Universitário|Bela Vista|Marechal Floriano'),
(43002, NULL, 2, 'Ana Rech', 'Ana Rech'),
(43002, 'Rural', 3, 'Criúva', 'Criúva'),
(43002, 'Rural', 4, 'Vila Seca', 'Vila Seca'),
(43002, 'Rural', 5, 'Vila Oliva', 'Vila Oliva'),
(43003, NULL, NULL, NULL, 'Centro|Três Vendas|Fragata|Areal|Laranjal|Porto|Simões Lopes|São Gonçalo|Navegantes|Barragem'),
(43004, NULL, NULL, NULL, 'Centro|Niterói|Mathias Velho|Harmonia|Marechal Rondon|Rio Branco|Igara|Estância Velha|São José|Nossa Senhora das Graças|Fátima|Guajuviras'),
(43005, NULL, NULL, NULL, 'Centro|Camobi|Nossa Senhora de Fátima|Nossa Senhora das Dores|Bonfim|Nossa Senhora de Lourdes|Patronato|Tancredo Neves|Urlândia|Itararé|Uglione|Medianeira'),
(43005, 'Rural', 2, 'Boca do Monte', 'Boca do Monte'),
(43005, 'Rural', 3, 'Arroio Grande', 'Arroio Grande'),
(43005, 'Rural', 4, 'Pains', 'Pains'),
(43005, 'Rural', 5, 'Santo Antão', 'Santo Antão'),
(43005, 'Rural', 6, 'Palma', 'Palma'),
(43006, NULL, NULL, NULL, 'Centro|Parque dos Anjos|Salgado Filho|Morada do Vale I|Morada do Vale II|Oriço|São Geraldo|Dom Feliciano|Bom Princípio|Passo das Pedras'),
(43007, NULL, NULL, NULL, 'Centro|Hamburgo Velho|Rio Branco|Canudos|Liberdade|Operário|Rondônia|Santo Afonso|Primavera|Ideal|Guarani|Vila Nova|Industrial'),
(43007, 'Rural', 2, 'Lomba Grande', 'Lomba Grande'),
(43008, NULL, NULL, NULL, 'Centro|Boqueirão|Vera Cruz|Petrópolis|São Cristóvão|Vila Rodrigues|Lucas Araújo|Vila Luíza|Santa Maria|Annes|Cruzeiro|Vergueiro'),
-- Mato Grosso do Sul
(50001, 'Centro', NULL, NULL, 'Centro|Amambaí|Cruzeiro|Glória|Jardim dos Estados|Itanhangá|São Francisco|São Bento|Monte Castelo|Cabreúva'),
(50001, 'Prosa', NULL, NULL, 'Chácara Cachoeira|Carandá Bosque|Santa Fé|Autonomista|Mata do Jacinto|Vilas Boas|Tiradentes|Vila Carvalho|Universitário'),
(50001, 'Anhanduizinho', NULL, NULL, 'Coophavila II|Moreninha|Aero Rancho|Tijuca|Rita Vieira|Jardim Paulista|Nova Lima|Pioneiros|Guanandi|Los Angeles|Coronel Antonino'),
(50002, NULL, NULL, NULL, 'Centro|Jardim América|Vila Planalto|Jardim Água Boa|Jardim Itaipu|Parque Alvorada|Jardim Flórida|Vila Industrial|Jardim Caramuru|Jardim Climax'),
(50002, 'Rural', 2, 'Itahum', 'Itahum'),
(50002, 'Rural', 3, 'Indápolis', 'Indápolis'),
(50002, 'Rural', 4, 'Panambi', 'Panambi'),
(50002, 'Rural', 5, 'Vila Formosa', 'Vila Formosa'),
(50003, NULL, NULL, NULL, 'Centro|Vila Nova|Jardim Alvorada|Santos Dumont|Vila Piloto|Interlagos|Lapa|Jardim Primaveril'),
(50004, NULL, NULL, NULL, 'Centro|Nova Corumbá|Aeroporto|Popular Velha|Popular Nova|Cristo Redentor|Dom Bosco|Universitário|Maria Leite|Cervejaria'),
(50004, 'Pantanal', 2, 'Albuquerque', 'Albuquerque'),
(50004, 'Pantanal', 3, 'Nhecolândia', 'Nhecolândia'),
-- Mato Grosso
(51001, 'Oeste', NULL, NULL, 'Centro Sul|Centro Norte|Goiabeiras|Duque de Caxias|Bosque da Saúde|Porto|Santa Rosa|Quilombo|Popular|Jardim Cuiabá'),
(51001, 'Leste', NULL, NULL, 'Jardim das Américas|Boa Esperança|Jardim Itália|Araés|Bandeirantes|Jardim Aclimação|Consil|Jardim Tropical'),
(51001, 'Sul', NULL, NULL, 'Coxipó|Pedra 90|Tijucal|São Gonçalo Beira Rio|Jardim Passaredo'),
(51001, 'Norte', NULL, NULL, 'CPA I|CPA II|CPA III|CPA IV|Morada do Ouro|Morada da Serra|Paiaguás'),
(51002, NULL, NULL, NULL, 'Centro|Cristo Rei|Jardim Glória|Ponte Nova|Água Limpa|Costa Verde|Jardim Imperial|Parque do Lago|Mapim|Capão Grande|Jardim dos Estados|Marajoara'),
(51003, NULL, NULL, NULL, 'Centro|Vila Aurora|Jardim Atlântico|Vila Operária|Jardim Guanabara|Cidade Alta|Parque Sagrada Família|Jardim Tropical|Vila Birigui|Jardim Primavera'),
(51004, NULL, NULL, NULL, 'Centro|Setor Comercial|Setor Residencial Norte|Setor Residencial Sul|Jardim Botânico|Jardim Imperial|Jardim das Oliveiras|Jardim Paraíso|Aquarela das Artes|Setor Industrial'),
-- Goiás
(52001, 'Região Central', NULL, NULL, 'Setor Central|Setor Sul|Setor Oeste|Setor Marista|Setor Bueno|Setor Aeroporto|Setor Pedro Ludovico|Setor Universitário|Setor Leste Universitário|Setor Leste Vila Nova|Jardim Goiás|Setor Coimbra|Nova Suíça|Setor Nova Vila|Alto da Glória'),
(52001, 'Região Sul', NULL, NULL, 'Jardim América|Setor dos Funcionários|Campinas|Vila Nova|Parque Amazônia|Jardim Europa|Setor Jaó|Setor Negrão de Lima|Jardim Atlântico|Setor Faiçalville'),
(52002, NULL, NULL, NULL, 'Centro|Setor Garavelo|Jardim Tiradentes|Vila Brasília|Cidade Livre|Parque Veiga Jardim|Jardim Luz|Setor Buriti Sereno|Papillon Park|Independência Mansões|Setor dos Afonsos|Cardoso'),
(52003, NULL, NULL, NULL, 'Centro|Jundiaí|Setor Central|Maracanã|Jardim Alexandrina|Vila Jaiara|Bairro de Lourdes|Anápolis City|Vila Góis|Jardim das Américas|Vila Santana|Recanto do Sol'),
(52003, 'Rural', 2, 'Souzânia', 'Souzânia'),
(52003, 'Rural', 3, 'Interlândia', 'Interlândia'),
(52003, 'Rural', 4, 'Goialândia', 'Goialândia'),
(52004, NULL, NULL, NULL, 'Centro|Setor Morada do Sol|Vila Borges|Jardim Goiás|Setor Pauzanes|Parque Bandeirante|Jardim Adriana|Vila Maria|Setor Universitário|Residencial Gameleira'),
-- Distrito Federal
(53001, 'Plano Piloto', 0, NULL, 'Asa Sul|Asa Norte|Lago Sul|Lago Norte|Sudoeste|Noroeste|Cruzeiro|Octogonal|Vila Planalto|Setor de Indústria e Abastecimento|Granja do Torto'),
(53001, 'Satélite', 0, NULL, 'Guará|Taguatinga|Ceilândia|Samambaia|Águas Claras|Vicente Pires|Sobradinho|Planaltina|Gama|Santa Maria|Recanto das Emas|Riacho Fundo|Núcleo Bandeirante|Candangolândia|Park Way|Jardim Botânico|São Sebastião|Paranoá|Itapoã|Brazlândia|SCIA/Estrutural|Varjão|Sobradinho II|Riacho Fundo II|Arniqueira|Sol Nascente/Pôr do Sol');

-- Prefixes and names that compose the rest of each city's neighbourhoods.
CREATE TEMP TABLE prefixo (p int PRIMARY KEY, nome text NOT NULL);
INSERT INTO prefixo VALUES
    (0, 'Jardim'), (1, 'Vila'), (2, 'Parque'), (3, 'Conjunto'), (4, 'Residencial'),
    (5, 'Loteamento'), (6, 'Núcleo Habitacional'), (7, 'Chácara'), (8, 'Setor');
CREATE TEMP TABLE nome_base (m int PRIMARY KEY, nome text NOT NULL);
INSERT INTO nome_base VALUES
    (0, 'São José'), (1, 'Santa Maria'), (2, 'Esperança'), (3, 'Primavera'), (4, 'das Flores'),
    (5, 'América'), (6, 'Bela Vista'), (7, 'Boa Esperança'), (8, 'Nova Esperança'), (9, 'Santo Antônio'),
    (10, 'São Francisco'), (11, 'São João'), (12, 'São Pedro'), (13, 'Santa Luzia'), (14, 'Santa Rita'),
    (15, 'Alvorada'), (16, 'Ipanema'), (17, 'Imperial'), (18, 'dos Ipês'), (19, 'das Palmeiras'),
    (20, 'das Acácias'), (21, 'dos Pinheiros'), (22, 'Primeiro de Maio'), (23, 'Sete de Setembro'),
    (24, 'Independência'), (25, 'São Cristóvão'), (26, 'Santa Cecília'), (27, 'Santa Terezinha'),
    (28, 'Nossa Senhora Aparecida'), (29, 'Nossa Senhora de Fátima'), (30, 'Paulista'), (31, 'Europa'),
    (32, 'Califórnia'), (33, 'Petrópolis'), (34, 'Planalto'), (35, 'Anhanguera'), (36, 'Tropical'),
    (37, 'Universitário'), (38, 'Aeroporto'), (39, 'Industrial'), (40, 'Iguaçu'), (41, 'Monte Castelo'),
    (42, 'Bom Jesus'), (43, 'Bom Retiro'), (44, 'Campo Belo'), (45, 'Vista Alegre'), (46, 'Morada do Sol'),
    (47, 'Recanto dos Pássaros'), (48, 'Água Branca'), (49, 'Sol Nascente'), (50, 'Santa Cruz'),
    (51, 'Tiradentes'), (52, 'Garcia d''Ávila'), (53, 'São Luiz'), (54, 'Vera Cruz'), (55, 'Colina Verde'),
    (56, 'Novo Horizonte'), (57, 'Laranjeiras'), (58, 'das Orquídeas'), (59, 'Itamaraty');

-- Every candidate neighbourhood in mixed case: origem 1 typed in, 2 "Centro", 3 composed, 4 by hand.
CREATE TEMP TABLE candidato (
    loc int NOT NULL, origem int NOT NULL, ordem int NOT NULL, nome text NOT NULL,
    zona text, distrito_num int, distrito text, nu_sequencial int
);

WITH RECURSIVE partes (grupo, ordem, resto, nome) AS (
    SELECT grupo, 0, nomes || '|', NULL FROM digitado
    UNION ALL
    SELECT grupo, ordem + 1, substr(resto, instr(resto, '|') + 1), substr(resto, 1, instr(resto, '|') - 1)
    FROM partes WHERE resto <> ''
)
INSERT INTO candidato (loc, origem, ordem, nome, zona, distrito_num, distrito)
SELECT d.loc, 1, d.grupo * 100 + p.ordem, p.nome, d.zona,
       CASE WHEN d.distrito_num IS NULL THEN 1 WHEN d.distrito_num = 0 THEN NULL ELSE d.distrito_num END,
       CASE WHEN d.distrito_num IS NULL THEN l."LOC_NO" WHEN d.distrito_num = 0 THEN NULL ELSE d.distrito END
FROM partes p
JOIN digitado d ON d.grupo = p.grupo
JOIN "Localidades" l ON l."LOC_NU_SEQUENCIAL" = d.loc
WHERE p.nome IS NOT NULL
ORDER BY d.loc, d.grupo, p.ordem;

-- A "Centro" wherever the typed-in names lack one (not in planned cities, nor where the centre has
-- another name: Porto Alegre's "Centro Histórico", Macapá's "Central").
INSERT INTO candidato (loc, origem, ordem, nome, zona, distrito_num, distrito)
SELECT l."LOC_NU_SEQUENCIAL", 2, 0, 'Centro', NULL, 1, l."LOC_NO"
FROM "Localidades" l
WHERE l."LOC_NU_SEQUENCIAL" NOT IN (43001, 16001, 17001, 53001)
  AND NOT EXISTS (SELECT 1 FROM candidato c WHERE c.loc = l."LOC_NU_SEQUENCIAL" AND c.nome = 'Centro')
ORDER BY l."LOC_NU_SEQUENCIAL";

-- The urban zones each city's typed-in names use, numbered from 0 (districts and rural areas
-- left out), and how many there are.
CREATE TEMP TABLE zona_cidade (loc int NOT NULL, k int NOT NULL, zona text NOT NULL, PRIMARY KEY (loc, k));
INSERT INTO zona_cidade (loc, k, zona)
SELECT loc, row_number() OVER (PARTITION BY loc ORDER BY min(grupo)) - 1, zona
FROM digitado
WHERE zona IS NOT NULL AND distrito_num IS NOT 2 AND distrito_num IS NOT 3
  AND zona NOT IN ('Rural', 'Orla', 'Serra', 'Pantanal', 'Expansão Urbana')
GROUP BY loc, zona;

-- Composed names: the i-th of the 540 prefix/name pairs is taken when (i * 257 + loc * 131) mod 540
-- falls below the city's quota (257 is prime to 540, so that walks every pair once). A composed name
-- that the city already has is left out. The zone is one of the city's typed-in zones, or for a city
-- without zones follows from the prefix; every sixth has no district.
INSERT INTO candidato (loc, origem, ordem, nome, zona, distrito_num, distrito)
SELECT f.loc, 3, ((x.p * 60 + n.m) * 257 + f.loc * 131) % 540,
       x.nome || ' ' || n.nome,
       CASE WHEN z.n IS NOT NULL
                THEN (SELECT zona FROM zona_cidade c WHERE c.loc = f.loc AND c.k = (x.p * 60 + n.m) % z.n)
            WHEN (x.p * 60 + n.m) % 7 = 0 THEN NULL
            WHEN x.p = 7 THEN 'Rural'
            WHEN x.p IN (4, 5) THEN 'Expansão Urbana'
            ELSE 'Urbana' END,
       CASE WHEN (x.p * 60 + n.m) % 6 = 0 THEN NULL ELSE 1 END,
       CASE WHEN (x.p * 60 + n.m) % 6 = 0 THEN NULL ELSE l."LOC_NO" END
FROM perfil f
JOIN "Localidades" l ON l."LOC_NU_SEQUENCIAL" = f.loc
LEFT JOIN (SELECT loc, count(*) AS n FROM zona_cidade GROUP BY loc) z ON z.loc = f.loc
JOIN prefixo x
JOIN nome_base n
WHERE ((x.p * 60 + n.m) * 257 + f.loc * 131) % 540 < f.compostos
  AND NOT EXISTS (SELECT 1 FROM candidato c WHERE c.loc = f.loc AND c.nome = x.nome || ' ' || n.nome)
ORDER BY f.loc, x.p, n.m;

-- Added by users over the years: no postal number, and spelt as they were typed.
INSERT INTO candidato (loc, origem, ordem, nome, zona, distrito_num, distrito) VALUES
    (29001, 4, 1, 'D''ÁVILA', NULL, NULL, NULL),
    (35002, 4, 2, 'vila nova esperança', NULL, 1, 'Campinas'),
    (35001, 4, 3, 'Condomínio Alphaville ', 'Zona Oeste', NULL, NULL),
    (33001, 4, 4, 'Morro do Vidigal (Comunidade)', 'Zona Sul', NULL, NULL),
    (31001, 4, 5, 'Bairro "Novo" Eldorado', NULL, NULL, NULL),
    (41001, 4, 6, 'Ecoville', 'Santa Felicidade', 1, 'Curitiba'),
    (23001, 4, 7, 'Conjunto Palmeiras / Jangurussu', 'Zona Sul', NULL, NULL),
    (53001, 4, 8, 'Setor Habitacional Tororó', 'Satélite', NULL, NULL),
    (26001, 4, 9, 'Boa Viagem ', 'Zona Sul', NULL, NULL),
    (43001, 4, 10, 'Jardim Itu-Sabará', 'Zona Norte', NULL, NULL);

-- Upper case as the postal file writes it (SQLite's upper() leaves accented letters alone).
CREATE TEMP VIEW maiusculo AS
SELECT c.*, p.misto,
       row_number() OVER (ORDER BY c.origem = 4, c.loc, c.origem, c.ordem) AS id
FROM candidato c JOIN perfil p ON p.loc = c.loc;

INSERT INTO "Bairros" ("BAI_NU_SEQUENCIAL", "UFE_SG", "LOC_NU_SEQUENCIAL", "BAI_NO", "BAI_NO_ABREV",
                       "NUM_DISTRITO", "NOME_DISTRITO", "ZONA_DISTRITO", "IdBairro")
SELECT CASE WHEN b.origem = 4 THEN NULL ELSE (b.id * 7919) % 60013 + 1 END,
       l."UFE_SG",
       b.loc,
       CASE WHEN b.misto = 1 OR b.origem = 4 THEN b.nome ELSE b.nome_up END,
       CASE WHEN b.origem = 4 OR b.id % 29 = 0 THEN NULL
            WHEN b.misto = 1 THEN b.abrev ELSE b.abrev_up END,
       b.distrito_num,
       CASE WHEN b.misto = 1 THEN b.distrito ELSE b.distrito_up END,
       CASE WHEN b.misto = 1 THEN b.zona ELSE b.zona_up END,
       b.id
FROM (
    SELECT m.*,
        upper(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(
            m.nome, 'á', 'Á'), 'à', 'À'), 'â', 'Â'), 'ã', 'Ã'), 'é', 'É'), 'ê', 'Ê'), 'í', 'Í'), 'ó', 'Ó'), 'ô', 'Ô'),
            'õ', 'Õ'), 'ú', 'Ú'), 'ü', 'Ü'), 'ç', 'Ç')) AS nome_up,
        upper(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(
            m.distrito, 'á', 'Á'), 'à', 'À'), 'â', 'Â'), 'ã', 'Ã'), 'é', 'É'), 'ê', 'Ê'), 'í', 'Í'), 'ó', 'Ó'), 'ô', 'Ô'),
            'õ', 'Õ'), 'ú', 'Ú'), 'ü', 'Ü'), 'ç', 'Ç')) AS distrito_up,
        upper(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(
            m.zona, 'á', 'Á'), 'à', 'À'), 'â', 'Â'), 'ã', 'Ã'), 'é', 'É'), 'ê', 'Ê'), 'í', 'Í'), 'ó', 'Ó'), 'ô', 'Ô'),
            'õ', 'Õ'), 'ú', 'Ú'), 'ü', 'Ü'), 'ç', 'Ç')) AS zona_up,
        a.abrev,
        upper(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(
            a.abrev, 'á', 'Á'), 'à', 'À'), 'â', 'Â'), 'ã', 'Ã'), 'é', 'É'), 'ê', 'Ê'), 'í', 'Í'), 'ó', 'Ó'), 'ô', 'Ô'),
            'õ', 'Õ'), 'ú', 'Ú'), 'ü', 'Ü'), 'ç', 'Ç')) AS abrev_up
    FROM maiusculo m
    -- The postal abbreviation: usual words shortened, cut to 36 characters.
    JOIN (SELECT id, substr(
              replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(
                  nome || ' ',
                  'Jardim ', 'Jd '), 'Vila ', 'Vl '), 'Parque ', 'Pq '), 'Conjunto Habitacional ', 'Cj Hab '),
                  'Conjunto ', 'Cj '), 'Residencial ', 'Res '), 'Loteamento ', 'Lot '), 'Núcleo Habitacional ', 'Nuc Hab '),
                  'Chácara ', 'Ch '), 'Setor ', 'St '), 'Santa ', 'Sta '), 'Santo ', 'Sto '), 'Nossa Senhora ', 'N Sra '),
                  'São ', 'S '),
              1, 36) AS abrev
          FROM maiusculo) a ON a.id = m.id
) b
JOIN "Localidades" l ON l."LOC_NU_SEQUENCIAL" = b.loc
ORDER BY b.id;

-- The abbreviation kept a trailing blank from the word replacement above.
UPDATE "Bairros" SET "BAI_NO_ABREV" = rtrim("BAI_NO_ABREV") WHERE "BAI_NO_ABREV" LIKE '% ';

DROP VIEW maiusculo;
DROP TABLE candidato;
DROP TABLE zona_cidade;
DROP TABLE nome_base;
DROP TABLE prefixo;
DROP TABLE digitado;
DROP TABLE perfil;
