// A secret read for one use (a password from the settings file or standard input) is overwritten with
// zeros when its holder goes out of scope, so that it does not linger in freed memory.
#pragma once

#include <string>

namespace text {

struct WipeOnExit {
    explicit WipeOnExit(std::string& held) : secret(held) {}
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit() {
        volatile char* p = secret.data();
        for (std::size_t i = 0; i < secret.size(); ++i)
            p[i] = 0;
    }
    std::string& secret;
};

} // namespace text
