// The invoice overview: each invoice (Notas) with its party (PessoaFJ), the party's state (Estados) and
// its fiscal nature (NatFiscal), inner-joined, plus three computed columns; newest invoice number first.
// It has no key: its delete is always refused.
//
// The fiscal operation code CFOP is GNT (the state's operation group: 1 within the state, 2 other
// states, 3 abroad) plus 4 for an outgoing invoice (Saída = 1), a dot, and the nature's code.
// ERP installations keep GNT and Saída in different tables of the four (the direction of an invoice as
// often in NatFiscal as in Notas), so these two are named without a table and the database finds them;
// it refuses the selection only when a name is in none of the tables or in more than one.
#include "db/selection.h"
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

// The selection: the columns above under their own names, the three computed ones, the four tables joined.
db::Selection selection() {
    using namespace db::sql;
    db::Selection s{"Notas",
                    {{"PessoaFJ", column("Notas", "IdPess"), column("PessoaFJ", "IdPess")},
                     {"Estados", column("PessoaFJ", "ESTADO"), column("Estados", "Estado")},
                     {"NatFiscal", column("Notas", "CodNat"), column("NatFiscal", "CodNatF")}},
                    {}};
    for (const auto& c : kColumns)
        s.columns.push_back({column(c.table, c.name), c.name});
    // The operation group plus 4 for an outgoing invoice, and the nature's code, each as text of at most
    // 30 characters, as the code's parts are converted.
    const auto group =
        sum(loose_column(kGnt), when_equal(loose_column(kSaida), integer(1), integer(4), integer(0)));
    s.columns.push_back(
        {trimmed_end(concatenation(
             {as_text(group, 30), text("."), trimmed_end(as_text(column("NatFiscal", "C\u00F3digo"), 30))})),
         "CFOP"});
    s.columns.push_back(
        {when_equal(column("Notas", "Cancelada"), integer(1), national_text("Sim")), "NF_Cancelou"});
    s.columns.push_back(
        {when_equal(column("Notas", "Imprimiu"), integer(1), national_text("Sim")), "NF_Imprimiu"});
    return s;
}

const db::Selection kSelection = selection();

} // namespace

const Resource ViewNotas001{.name = "ViewNotas001",
                            .path = "/viewnotas001",
                            .table = "ViewNotas001",
                            .key = "",
                            .filters = kFilters,
                            .view = &kSelection,
                            .order_desc = "NotaN\u00BA",
                            .row_key = "IdNota"};

} // namespace resources
