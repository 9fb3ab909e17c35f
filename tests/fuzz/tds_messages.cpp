// The scripted TDS server's reading of client messages (PRELOGIN, LOGIN7, SQL batch, RPC): a malformed
// message must end in tds::ProtocolError, never in a read past its end. The first byte is the packet type,
// the rest the message payload.
#include "tds/tds_server.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view payload(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0]) {
        case 0x12:
            tds::prelogin_summary(payload);
            break;
        case 0x10:
            tds::parse_login(payload);
            break;
        default:
            tds::parse_request(data[0], payload);
            break;
        }
    } catch (const tds::ProtocolError&) {
    }
    return 0;
}
