// The one invoice-overview row that both backends' tests expect, byte for byte, for the same invoice
// (number 000123: a sale within the state, printed, not cancelled).
#pragma once

namespace testing_resources {

inline constexpr const char* kInvoice123Json =
    R"([{"idnota":1,"notan\u00BA":"000123","s\u00E9rie":1,"idpess":7,"marca":"ACME",)"
    R"("raz\u00E3o":"Acme Ind\u00FAstria Ltda","tipopj":1,"estado":"SP","criounf":"2024-03-05T10:00:00.000Z",)"
    R"("emiss\u00E3o":"2024-03-05T14:07:09.123Z","cancelada":false,"imprimiu":true,"liberatotais":true,)"
    R"("idgrupo":3,"c\u00F3digo":"102","totalnf":1500.5,"totalremessa":0,"totalicms":270.09,"totalipi":10,)"
    R"("nfeChave":"35240312345678000199550010000001231000001234","nfeStatus":100,"respnf":"maria",)"
    R"("listalivronf":true,"nfeNumprotocolo":"135240000000001","codnatf":102,"cfop":"5.102",)"
    R"("nfCancelou":null,"nfImprimiu":"Sim"}])";

} // namespace testing_resources
