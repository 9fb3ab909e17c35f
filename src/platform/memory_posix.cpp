// The allocator on POSIX systems; see memory.h. Only glibc's keeps freed memory in a way that needs help;
// elsewhere both calls do nothing.
#include "platform/memory.h"

// A C library header before the test below: glibc's headers are what define __GLIBC__.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>

#include <mutex>
#endif

namespace platform {

void tune_allocator_for_large_answers() {
#ifdef __GLIBC__
    // A thread arena's top is only trimmed when it outgrows the threshold: tops kept small, arenas few.
    // Four: the I/O threads (one per core) allocate on every request and wait on each other's arena locks
    // when few are shared among many of them (on 15 cores a one-row lookup of 244 columns spends about a
    // sixth of its CPU on them), but every arena more keeps more memory after a burst of large answers than
    // trimming gives back: with eight, 300 gzip non-readers left 6 to 13 MB above idle (the memory test
    // allows 10), with four 2 to 5 MB.
    static std::once_flag tuned;
    std::call_once(tuned, [] {
        mallopt(M_ARENA_MAX, 4);
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
    });
#endif
}

void give_back_free_memory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace platform
