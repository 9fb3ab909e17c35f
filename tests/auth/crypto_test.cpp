// The prepared HMAC-SHA256 against RFC 4231's test vectors, and from several threads at once.
#include "auth/crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Writes the high half of each byte first, in lowercase, so the text can be compared directly with
// the published digests.
std::string hex(const auth::Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char byte : digest) {
        // The byte 0x5b gives '5' (0x5b >> 4 is 5), then 'b' (0x5b & 15 is 11). Being unsigned, a
        // byte from 0x80 up cannot give a negative index.
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

TEST(Hmac, GivesTheStandardDigests) {
    // RFC 4231, test cases 2 and 6 (a key longer than SHA-256's block).
    const auth::Hmac jefe("Jefe");
    EXPECT_EQ(hex(jefe("what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(hex(jefe("what do ya want for nothing?")), hex(jefe("what do ya want for nothing?")))
        << "the prepared key is not changed by a digest";
    // 131 bytes exceed the 64-byte block, so HMAC hashes this key first, a step the four-byte
    // "Jefe" never needs.
    const auth::Hmac long_key(std::string(131, '\xaa'));
    EXPECT_EQ(hex(long_key("Test Using Larger Than Block-Size Key - Hash Key First")),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");

    std::vector<std::thread> threads;
    // Sized before any thread starts: each thread keeps a reference to its own element, so only
    // `jefe` is shared.
    std::vector<std::string> results(4);
    for (auto& result : results)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                result = hex(jefe("what do ya want for nothing?"));
        });
    // Joining makes the threads' last writes visible to the checks below.
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

} // namespace
