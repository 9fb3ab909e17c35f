// Member keys made from column names.
#include "json/keys.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonKeys, ColumnNameToKey) {
    struct Case {
        const char* name;
        const char* key;
    } cases[] = {
        {"IdBairro", "idbairro"},
        {"UFE_SG", "ufeSg"},
        {"NFe_NumProtocolo", "nfeNumprotocolo"},
        {"NFe_chave", "nfeChave"},
        {"Nota\xC2\xBA", "nota\xC2\xBA"},                       // NotaNº
        {"Raz\xC3\xA3o", "raz\xC3\xA3o"},                       // Razão
        {"DESCRI\xC3\x87\xC3\x83O", "descri\xC3\x87\xC3\x83o"}, // DESCRIÇÃO: only ASCII letters change
        {"A__B", "a_b"},
        {"Nome Fantasia", "nomefantasia"},
        {"Nome _fantasia", "nomeFantasia"}, // blanks go first, so the underscore reaches the letter
        {"_id", "Id"},
        {"COD_", "cod"},
        {"a_1b", "a1b"},
        {"X_\xC3\xA9Y", "x\xC3\xA9y"}, // a non-ASCII character after an underscore is copied unchanged
        {"A___B", "a_B"},              // the third underscore acts again
        {"A____B", "a__b"},
        {"ABC123", "abc123"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::member_key(c.name), c.key) << "column " << c.name;
}

TEST(JsonKeys, NamesThatLeaveNothingGiveEmptyKeys) {
    EXPECT_EQ(json::member_key(""), "");
    EXPECT_EQ(json::member_key("   "), "");
    EXPECT_EQ(json::member_key("_"), "");
    EXPECT_EQ(json::member_key(" _ "), "");
}

} // namespace
