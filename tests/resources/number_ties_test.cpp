// Numbers halfway between two 15-digit values, as clients receive them from real and float columns:
// rounded away from zero on the exact binary value.
#include "support/resource_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_resources;

TEST(RowNumbers, HalfwayValuesRoundAwayFromZero) {
    ServiceWithDatabase db(R"(
CREATE TABLE "CategEQP" ("IdCatEQP" int NOT NULL PRIMARY KEY, "GrupoEQP" varchar(40), "Peso" real, "Fator" float);
INSERT INTO "CategEQP" VALUES (1, 'A', 1550.3, 1234567890123445), (2, 'B', -1697.3, 2.000000000000005),
  (3, 'C', 0.1, -999999999999999.5);
)");
    // 1550.3 and -1697.3 in single precision are 1550.300048828125 and -1697.300048828125; the float
    // 2.000000000000005 is in fact a little below the halfway point.
    EXPECT_EQ(db.get("/categeqp").body,
              R"([{"idcateqp":1,"grupoeqp":"A","peso":1550.30004882813,"fator":1.23456789012345E15},)"
              R"({"idcateqp":2,"grupoeqp":"B","peso":-1697.30004882813,"fator":2},)"
              R"({"idcateqp":3,"grupoeqp":"C","peso":0.100000001490116,"fator":-1E15}])");
}

} // namespace
