// Large answer bodies kept for the next answers. A body of a few megabytes freed and allocated again
// comes back as fresh pages that the system faults in, zeroed, one by one while the answer is written
// into them; a body kept and reused is written into pages already in place. A few are kept (a bounded
// total), and all are freed once answers stop coming.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace http {

class BodyBuffers {
public:
    // An empty string with room for at least `bytes`: a kept one when one fits.
    std::string take(std::size_t bytes);
    // Keeps the string's storage for a later take() when it is large and there is room; frees it otherwise.
    void give_back(std::string&& body);
    // Frees everything kept when nothing was taken since the last call.
    enum class Idle { nothing_kept, freed, in_use };
    Idle release_if_idle();

    // Bodies smaller than this are not worth keeping; beyond `kMaxKept` bytes in all, none is kept.
    static constexpr std::size_t kMinKept = 256 * 1024;
    static constexpr std::size_t kMaxKept = 32 * 1024 * 1024;

private:
    std::mutex mutex_;
    std::vector<std::string> kept_;
    std::size_t kept_bytes_ = 0;
    bool taken_ = false;
};

} // namespace http
