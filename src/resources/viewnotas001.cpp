// The invoice overview: each invoice (Notas) with its party (PessoaFJ), the party's state (Estados) and
// its fiscal nature (NatFiscal), inner-joined, plus three computed columns; newest invoice number first.
// It has no key: its delete is always refused.
//
// The fiscal operation code CFOP is GNT (the state's operation group: 1 within the state, 2 other
// states, 3 abroad) plus 4 for an outgoing invoice (Saída = 1), a dot, and the nature's code.
// ERP installations keep GNT and Saída in different tables of the four (the direction of an invoice as
// often in NatFiscal as in Notas), so these two are named without a table and the database finds them;
// it refuses the selection only when a name is in none of the tables or in more than one.
#include "db/dialect.h"
#include "resources/resource.h"

namespace resources {
namespace {

struct Column {
    std::string_view table;
    std::string_view name;
};

// The columns in the order clients receive them; the three computed ones follow.
constexpr Column kColumns[] = {
    {"Notas", "IdNota"},       {"Notas", "NotaN\u00BA"},  {"Notas", "S\u00E9rie"},
    {"PessoaFJ", "IdPess"},    {"PessoaFJ", "MARCA"},     {"PessoaFJ", "Raz\u00E3o"},
    {"PessoaFJ", "TipoPJ"},    {"PessoaFJ", "ESTADO"},    {"Notas", "CriouNF"},
    {"Notas", "Emiss\u00E3o"}, {"Notas", "Cancelada"},    {"Notas", "Imprimiu"},
    {"Notas", "LiberaTOTAIS"}, {"PessoaFJ", "IdGrupo"},   {"NatFiscal", "C\u00F3digo"},
    {"Notas", "TotalNF"},      {"Notas", "TotalRemessa"}, {"Notas", "TotalIcms"},
    {"Notas", "TotalIpi"},     {"Notas", "NFe_chave"},    {"Notas", "NFe_Status"},
    {"Notas", "RespNF"},       {"Notas", "ListaLivroNF"}, {"Notas", "NFe_NumProtocolo"},
    {"NatFiscal", "CodNatF"}};

// The operation group and the direction of an invoice, in whichever joined table holds them.
constexpr std::string_view kGnt = "GNT";
constexpr std::string_view kSaida = "Sa\u00EDda";

constexpr std::string_view kFilters[] = {"NotaN\u00BA", "MARCA",       "Raz\u00E3o", "ESTADO",
                                         "C\u00F3digo", "NFe_chave",   "RespNF",     "NFe_NumProtocolo",
                                         "CFOP",        "NF_Cancelou", "NF_Imprimiu"};

// A column named without its table, which the database must find in exactly one of the joined tables.
// Brackets quote an identifier in both dialects; SQLite would take a double-quoted name that matches no
// column for a text literal, so a missing Saída would silently count every invoice as incoming, whereas
// a bracketed one is always a column reference and is refused when missing.
std::string unqualified(std::string_view name) {
    return db::sql_dialect(db::Dialect::sql_server).quote(name);
}

std::string select(const db::SqlDialect& d) {
    const auto q = [&d](std::string_view name) { return d.quote(name); };
    const auto col = [&](const Column& c) { return q(c.table) + "." + q(c.name); };
    // Text of at most 30 characters, as the code's parts are converted.
    const auto text30 = [&d](const std::string& e) { return d.text_of(e, 30); };
    const std::string concat(d.concatenation());
    const std::string sim = d.text_literal("Sim");

    std::string sql = "SELECT ";
    for (const auto& c : kColumns)
        sql += col(c) + " AS " + q(c.name) + ", ";
    const std::string group = std::string("(") + unqualified(kGnt) + " + CASE WHEN " + unqualified(kSaida) +
                              " = 1 THEN 4 ELSE 0 END)";
    sql += "RTRIM(" + text30(group) + concat + "'.'" + concat + "RTRIM(" +
           text30(col({"NatFiscal", "C\u00F3digo"})) + ")) AS " + q("CFOP") + ", ";
    sql += "CASE WHEN " + col({"Notas", "Cancelada"}) + " = 1 THEN " + sim + " END AS " + q("NF_Cancelou") +
           ", ";
    sql += "CASE WHEN " + col({"Notas", "Imprimiu"}) + " = 1 THEN " + sim + " END AS " + q("NF_Imprimiu");
    sql += " FROM " + q("Notas");
    sql += " INNER JOIN " + q("PessoaFJ") + " ON " + col({"Notas", "IdPess"}) + " = " +
           col({"PessoaFJ", "IdPess"});
    sql += " INNER JOIN " + q("Estados") + " ON " + col({"PessoaFJ", "ESTADO"}) + " = " +
           col({"Estados", "Estado"});
    sql += " INNER JOIN " + q("NatFiscal") + " ON " + col({"Notas", "CodNat"}) + " = " +
           col({"NatFiscal", "CodNatF"});
    return sql;
}

} // namespace

const Resource ViewNotas001{.name = "ViewNotas001",
                            .path = "/viewnotas001",
                            .table = "ViewNotas001",
                            .key = "",
                            .filters = kFilters,
                            .view = select,
                            .order_desc = "NotaN\u00BA",
                            .row_key = "IdNota"};

} // namespace resources
