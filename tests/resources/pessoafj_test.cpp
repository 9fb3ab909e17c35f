// Persons and companies over HTTP: every text filter narrows the list, every other column of the table
// comes back, and the two stored passwords never leave the service, whatever the request.
#include "support/resource_fixture.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

using namespace testing_resources;

// The text columns that filter, in order, written out independently of the resource's declaration.
const std::vector<std::string> kFilterColumns = {"CNPJ",
                                                 "Inscri\xC3\xA7\xC3\xA3oM",
                                                 "Inscri\xC3\xA7\xC3\xA3oCCM",
                                                 "Inscri\xC3\xA7\xC3\xA3oEST",
                                                 "MARCA",
                                                 "Raz\xC3\xA3o",
                                                 "Endere\xC3\xA7o",
                                                 "Nosso_Num",
                                                 "Duns_Number",
                                                 "STATUS",
                                                 "BAIRRO",
                                                 "CIDADE",
                                                 "CEP",
                                                 "ESTADO",
                                                 "TRONCO",
                                                 "CPOSTAL",
                                                 "ENDCOB",
                                                 "MUNICOB",
                                                 "CEPCOB",
                                                 "BAICOB",
                                                 "UFCOB",
                                                 "ENDENT",
                                                 "CEPENT",
                                                 "BAIENT",
                                                 "UFENT",
                                                 "CIDENT",
                                                 "Fabrica",
                                                 "OBSpj",
                                                 "NFSerieEDI",
                                                 "RegimeFiscal",
                                                 "FornecABC",
                                                 "ClienteABC",
                                                 "Paiz",
                                                 "Fone",
                                                 "Fax",
                                                 "EmailC",
                                                 "EmailE",
                                                 "EmailCT",
                                                 "Site00",
                                                 "RespCad",
                                                 "ObsFJ",
                                                 "IBGE",
                                                 "Complemento",
                                                 "NFe_email00",
                                                 "NFe_assunto",
                                                 "NFe_textopadrao",
                                                 "ContatoP",
                                                 "ContatoM",
                                                 "NFe_CNAE",
                                                 "NFe_Versao",
                                                 "NFe_HostSmtp",
                                                 "NFe_HostMainMail",
                                                 "Restr_fatMsg00",
                                                 "NFe_NomeCertificado",
                                                 "ObsJF",
                                                 "Suframa",
                                                 "Contador_Nome",
                                                 "Contador_Email",
                                                 "Contador_Cpf",
                                                 "Contador_CRC",
                                                 "Contador_NIRE",
                                                 "Contador_UF",
                                                 "Contador_Frase",
                                                 "Contador_Responsavel",
                                                 "Contador_RespFuncao",
                                                 "Contador_CNPJ",
                                                 "CNPJ_Auto",
                                                 "pCOMPRAS"};

// The two values differ from each other and from the "x" and "v<k>" texts of the filter columns,
// so finding one in a body points to a password column. They mix upper and lower case, which is
// why expect_no_secret looks for them in the body as received and not in its lowercased copy.
constexpr const char* kHostSecret = "Hq7#segredo-do-smtp";
constexpr const char* kCertSecret = "Cz9!senha-do-certificado";

// Row k (1-based) holds "v<k>" in filter column k and "x" in the others; both passwords are filled.
// `host` and `cert` name the password columns, to try other spellings of them.
std::string persons_table(const std::string& host = "NFe_HostPass",
                          const std::string& cert = "NFe_CertificadoPass") {
    // The columns are laid out as key, Ativa, TipoPJ, the filter columns in list order, the two
    // passwords, then ColunaNova. The INSERT statements below name no columns, so a change to this
    // order must be made in both places.
    std::string sql =
        "CREATE TABLE \"PessoaFJ\" (\"IdPess\" int NOT NULL PRIMARY KEY, \"Ativa\" bit, \"TipoPJ\" smallint";
    for (const auto& c : kFilterColumns)
        sql += ", \"" + c + "\" varchar(30)";
    sql += ", \"" + host + "\" varchar(40), \"" + cert + "\" varchar(40), \"ColunaNova\" datetime);\n";
    // There are as many rows as filter columns, 68 of each, so the "v" values lie on the diagonal
    // of a square. Row 2 reads 'x', 'v2', 'x' and so on, and a filter on column 2 for v2 can match
    // that row alone.
    for (std::size_t k = 1; k <= kFilterColumns.size(); ++k) {
        // TipoPJ takes k % 3, so it runs 1, 2, 0, 1 down the rows, while Ativa is 1 throughout.
        sql += "INSERT INTO \"PessoaFJ\" VALUES (" + std::to_string(k) + ", 1, " + std::to_string(k % 3);
        for (std::size_t c = 1; c <= kFilterColumns.size(); ++c)
            sql += c == k ? ", 'v" + std::to_string(k) + "'" : ", 'x'";
        sql += std::string(", '") + kHostSecret + "', '" + kCertSecret + "', '2024-03-05 14:07:09');\n";
    }
    // One note points at person 1, so the foreign key blocks deleting that row while the other
    // persons can go. The delete tests rely on this split: key 1 is the refused case, key 2 the
    // accepted one.
    sql += "CREATE TABLE \"Notas\" (\"IdNota\" int PRIMARY KEY, \"IdPess\" int REFERENCES \"PessoaFJ\" "
           "(\"IdPess\"));\n"
           "INSERT INTO \"Notas\" VALUES (1, 1);\n";
    return sql;
}

// Reduces a list answer to its keys, sorted so that comparisons do not depend on the order the
// service returns rows in. A 404 counts as an empty list, since that is how a filter without
// matches is answered. Another status than 200 records a failure with the body and still goes on
// to parse it; a body that is not JSON then throws and ends the test.
std::vector<std::int64_t> ids(const Answer& answer) {
    std::vector<std::int64_t> result;
    if (answer.status == 404) return result;
    EXPECT_EQ(answer.status, 200) << answer.body;
    const auto rows = boost::json::parse(answer.body);
    for (const auto& row : rows.as_array())
        result.push_back(row.at("idpess").as_int64());
    std::sort(result.begin(), result.end());
    return result;
}

// Escapes only the bytes above ASCII: the two UTF-8 bytes C3 A7 of a c with cedilla become %C3%A7.
// ASCII goes through unchanged, reserved characters such as & or % included, so this suits column
// names made of letters, digits and underscores but not arbitrary values.
std::string percent_encoded(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The loop variable must be unsigned: where char is signed, byte C3 would be negative, pass
    // the test for ASCII and go out unescaped.
    for (const unsigned char ch : name) {
        if (ch < 0x80)
            out += static_cast<char>(ch);
        else
            out += std::string("%") + hex[ch >> 4] + hex[ch & 15];
    }
    return out;
}

std::string lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which UTF-8 bytes would give where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// No answer may hold a stored secret, or a member keyed by a password column.
void expect_no_secret(const Answer& answer, const std::string& what) {
    const auto all = lower(answer.body);
    for (const char* secret : {kHostSecret, kCertSecret})
        EXPECT_EQ(answer.body.find(secret), std::string::npos) << what;
    // The keys are searched with their quotes, so they match a whole JSON name and not part of a
    // longer one. They have no underscore because the service drops it when it forms member names,
    // and lowercasing the body covers whatever capitals remain.
    for (const char* key : {"\"nfehostpass\"", "\"nfecertificadopass\""})
        EXPECT_EQ(all.find(key), std::string::npos) << what << ": " << answer.body.substr(0, 300);
}

// The value is sent as V<k> while the table stores v<k>, so the match must ignore case. A filter
// the service ignored would return all 68 rows, and one applied to the wrong column would find
// none; either differs from the single key expected.
TEST(Persons, EveryTextFilterNarrowsTheList) {
    ServiceWithDatabase db(persons_table().c_str());
    for (std::size_t k = 1; k <= kFilterColumns.size(); ++k) {
        const auto a =
            db.get("/pessoafj?" + percent_encoded(kFilterColumns[k - 1]) + "=V" + std::to_string(k));
        EXPECT_EQ(ids(a), std::vector<std::int64_t>{static_cast<std::int64_t>(k)}) << kFilterColumns[k - 1];
    }
}

TEST(Persons, ListHoldsEveryColumnButThePasswords) {
    ServiceWithDatabase db(persons_table().c_str());
    const auto a = db.get("/pessoafj?CNPJ=v1");
    ASSERT_EQ(a.status, 200);
    const auto rows = boost::json::parse(a.body);
    const auto& row = rows.as_array().at(0).as_object();
    // The exact count, 68 + 4 = 72, fails both when a column is missing and when an extra one,
    // such as a password, slips in.
    EXPECT_EQ(row.size(), kFilterColumns.size() + 4); // key, Ativa, TipoPJ, the filters, ColunaNova
    // The stored text has a space between day and time and no fraction; the answer carries it in
    // ISO form, with T, milliseconds and Z.
    EXPECT_EQ(row.at("colunanova").as_string(), "2024-03-05T14:07:09.000Z");
    // The accented name comes back lowercased with its UTF-8 bytes intact. Row 1 holds "x" here
    // because its own value sits in the CNPJ column.
    EXPECT_EQ(row.at("raz\xC3\xA3o").as_string(), "x");
    expect_no_secret(a, "one row");
}

TEST(Persons, PasswordsNeverLeaveWhateverTheRequest) {
    ServiceWithDatabase db(persons_table().c_str());
    // The unfiltered list is the baseline for the check further down that password names narrow
    // nothing. Its size is checked first, because ids turns a 404 into an empty list and two empty
    // lists would compare equal.
    const auto everyone = ids(db.get("/pessoafj"));
    EXPECT_EQ(everyone.size(), kFilterColumns.size());
    const std::vector<std::string> targets = {"/pessoafj",
                                              "/pessoafj?CNPJ=*",
                                              "/pessoafj?CNPJ=nothing",
                                              std::string("/pessoafj?NFe_HostPass=") + kHostSecret,
                                              "/pessoafj?NFe_CertificadoPass=*",
                                              "/pessoafj?nfe_hostpass=x",
                                              "/pessoafj?NFe_HostPass=%zz"};
    for (const auto& target : targets)
        expect_no_secret(db.get(target), target);
    // The password names are no filters: they narrow nothing.
    EXPECT_EQ(ids(db.get("/pessoafj?NFe_HostPass=nothing&NFe_CertificadoPass=nothing")), everyone);
    // Deletes, refused or not, and the error paths.
    expect_no_secret(db.del("/pessoafj/1"), "refused delete");
    // This delete succeeds and removes a row, so it has to come after the comparison with the
    // baseline list.
    expect_no_secret(db.del("/pessoafj/2"), "delete");
    expect_no_secret(db.del("/pessoafj/abc"), "bad key");
}

TEST(Persons, PasswordColumnsWithheldInAnySpelling) {
    ServiceWithDatabase db(persons_table("nfe_hostpass", "NFE_CERTIFICADOPASS").c_str());
    const auto a = db.get("/pessoafj");
    // The status is checked as well because an error body without rows would pass the secret check
    // without showing anything about the columns.
    EXPECT_EQ(a.status, 200);
    expect_no_secret(a, "other spelling");
}

TEST(Persons, DeleteByKeyEchoesIt) {
    ServiceWithDatabase db(persons_table().c_str());
    // The key is echoed as the string "2" under the name IdPess, whereas lists give it as a number
    // under idpess.
    EXPECT_EQ(db.del("/pessoafj/2").body, R"({"IdPess":"2"})");
    // MARCA is the fifth filter column, so v5 finds row 5, which shows that the delete left other
    // persons in place.
    EXPECT_EQ(db.get("/pessoafj?MARCA=v5").status, 200);
    EXPECT_EQ(db.get("/pessoafj?CNPJ=v2").status, 404);
    // Person 1 is still referenced by the note, so the database refuses, and its own message
    // follows the service's prefix in the body.
    const auto refused = db.del("/pessoafj/1");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body, "Erro ao excluir PessoaFJ:FOREIGN KEY constraint failed");
}

} // namespace
