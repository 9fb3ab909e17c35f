// The scripted TDS server's reading of the client's messages; see tds_server.h. Kept apart from the
// server's sessions so that it builds and runs without a socket.
#include "tds/tds_server.h"

#include <algorithm>
#include <array>

namespace tds {
namespace {

// Packet types.
constexpr std::uint8_t kSqlBatch = 0x01;
constexpr std::uint8_t kRpc = 0x03;

// Ids 1 to 15 index the table, so 10 gives "sp_executesql"; an id past its end is still reported,
// 16 as "proc#16", instead of failing.
std::string rpc_name(std::uint16_t id) {
    static constexpr std::array<std::string_view, 16> names = {"",
                                                               "sp_cursor",
                                                               "sp_cursoropen",
                                                               "sp_cursorprepare",
                                                               "sp_cursorexecute",
                                                               "sp_cursorprepexec",
                                                               "sp_cursorunprepare",
                                                               "sp_cursorfetch",
                                                               "sp_cursoroption",
                                                               "sp_cursorclose",
                                                               "sp_executesql",
                                                               "sp_prepare",
                                                               "sp_execute",
                                                               "sp_prepexec",
                                                               "sp_prepexecrpc",
                                                               "sp_unprepare"};
    return id < names.size() ? std::string(names[id]) : "proc#" + std::to_string(id);
}

} // namespace

// Builds one line for the message record, such as "PRELOGIN VERSION ENCRYPTION=2": option names in
// the order the client sent them, with a value only for a one-byte ENCRYPTION.
std::string prelogin_summary(std::string_view payload) {
    static constexpr std::array<std::string_view, 9> names = {
        "VERSION", "ENCRYPTION", "INSTOPT", "THREADID", "MARS", "TRACEID", "FEDAUTHREQUIRED", "NONCEOPT", ""};
    std::string line = "PRELOGIN";
    Reader in(payload);
    // Option headers are five bytes each up to the terminator; the payload's size bounds them.
    while (!in.done()) {
        const std::uint8_t token = in.u8();
        if (token == 0xFF) break;
        const std::uint16_t offset = in.u16be(), length = in.u16be();
        line += ' ';
        // Appended piece by piece: GCC 12 misreports `"=" + std::string&&` (-Wrestrict).
        if (token < names.size() - 1)
            line += names[token];
        else
            line.append("option#").append(std::to_string(token));
        // The offset comes from the client, so it is checked against the payload before it is used
        // as an index.
        if (token == 0x01 && length == 1 && offset < payload.size())
            line.append("=").append(std::to_string(static_cast<unsigned char>(payload[offset])));
    }
    return line;
}

// Reads by fixed positions in the LOGIN7 message: from byte 36 on, each text has a four-byte entry
// giving its offset and its length in characters. The texts themselves lie elsewhere in the
// payload.
Login parse_login(std::string_view payload) {
    Reader in(payload);
    Login login;
    in.u32(); // length
    login.tds_version = in.u32();
    login.packet_size = in.u32();
    // TypeFlags, after the client's program version, process id, connection id and two option bytes.
    in.seek(26);
    login.read_only_intent = (in.u8() & 0x20) != 0;
    const auto field = [&](std::size_t at, bool scrambled = false) {
        in.seek(at);
        const std::uint16_t offset = in.u16(), chars = in.u16();
        // A second reader follows the offset. Lengths count UCS-2 characters, so a text of 3
        // characters takes 6 bytes.
        Reader text(payload);
        text.seek(offset);
        std::string bytes(text.take(std::size_t{chars} * 2));
        if (scrambled) {
            // Each byte went out with its nibbles swapped and then XOR 0xA5.
            for (auto& c : bytes) {
                // Undone in reverse order, XOR first and then the swap: 'a' (0x61) arrives as
                // 0xB3, 0xB3 ^ 0xA5 is 0x16, and swapping the nibbles gives 0x61 again.
                const auto b = static_cast<unsigned char>(static_cast<unsigned char>(c) ^ 0xA5);
                c = static_cast<char>(((b << 4) | (b >> 4)) & 0xFF);
            }
        }
        return Reader::utf8_of_ucs2(bytes);
    };
    login.host = field(36);
    login.user = field(40);
    login.password = field(44, true);
    login.app = field(48);
    login.server = field(52);
    login.library = field(60);
    login.language = field(64);
    login.database = field(68);
    return login;
}

namespace {

// Returns a reader placed just after the ALL_HEADERS block. The block's total length includes its
// own four bytes, so less than 4 is malformed, and more than the payload would put the seek past
// the end.
Reader skip_all_headers(std::string_view payload) {
    Reader in(payload);
    const std::uint32_t total = in.u32();
    if (total < 4 || total > payload.size()) throw ProtocolError("bad ALL_HEADERS");
    in.seek(total);
    return in;
}

Request parse_rpc(std::string_view payload) {
    Reader in = skip_all_headers(payload);
    Request request;
    const std::uint16_t name_length = in.u16();
    // A name length of 0xFFFF means that a numeric procedure id follows in place of a name.
    request.kind = name_length == 0xFFFF ? rpc_name(in.u16()) : in.ucs2(name_length);
    in.u16(); // option flags
    std::vector<Param> params;
    // Each parameter consumes bytes of the message, so the loop ends with it.
    while (!in.done()) {
        // Looks at the next byte without consuming it, since it is normally the length of the
        // parameter's name. The three values tested here mark another call in the same message and
        // must not be taken for a length.
        const std::uint8_t next = static_cast<std::uint8_t>(in.data()[in.position()]);
        if (next == 0xFF || next == 0xFE || next == 0x80)
            throw ProtocolError("batched RPC calls not supported");
        Param p;
        p.name = in.b_varchar();
        in.u8(); // status flags
        auto decoded = read_param_value(in);
        p.type = std::move(decoded.type);
        p.value = std::move(decoded.value);
        params.push_back(std::move(p));
    }
    // The first two parameters of sp_executesql are the statement and the parameter declarations.
    // They move to fields of their own, so that params holds just the statement's values.
    if (request.kind == "sp_executesql" && !params.empty()) {
        request.text = params[0].value.value_or("");
        if (params.size() > 1) request.declarations = params[1].value.value_or("");
        // With the statement alone there is one parameter; the min keeps the start of the range
        // from passing end().
        request.params.assign(params.begin() +
                                  std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(params.size())),
                              params.end());
    } else {
        // Other procedures keep their whole parameter list, and their text is left unset.
        request.params = std::move(params);
    }
    return request;
}

} // namespace

// Turns a whole message, its packets already joined, into a Request. Any type but a batch or an
// RPC throws ProtocolError, which the session records before it ends.
Request parse_request(std::uint8_t type, std::string_view payload) {
    if (type == kRpc) return parse_rpc(payload);
    if (type != kSqlBatch) throw ProtocolError("message type " + std::to_string(type) + " not understood");
    Reader in = skip_all_headers(payload);
    Request request;
    request.kind = "batch";
    request.text = Reader::utf8_of_ucs2(in.take(payload.size() - in.position()));
    return request;
}

} // namespace tds
