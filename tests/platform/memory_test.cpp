// The allocator's tuning and the giving back of freed memory, where glibc keeps freed memory: a block of
// an answer's size comes from an arena, not from a mapping of its own, and once freed it stays resident
// with the allocator until give_back_free_memory() returns it to the system.
#include "platform/memory.h"
#include "support/sanitizers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr bool kGlibcAllocates = !testing_support::kAddressSanitizer;

// This process's resident bytes (the second field of /proc/self/statm, in pages).
std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Read and written through this, the block cannot be optimised away with its malloc and free.
char* volatile block;

TEST(AllocatorMemory, LargeBlockComesFromAnArenaAndGoesBackWhenAsked) {
    if (!kGlibcAllocates) GTEST_SKIP() << "AddressSanitizer's allocator serves this build";
    platform::tune_allocator_for_large_answers();
    constexpr std::size_t size = 24 * 1024 * 1024; // megabytes, as a large answer's body
    const std::size_t mapped_before = mallinfo2().hblkhd;
    block = static_cast<char*>(std::malloc(size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mallinfo2().hblkhd, mapped_before) << "the block was given a mapping of its own";
    // A block placed after this one keeps it from being the arena's top, which free() itself trims: the
    // freed block is then memory that only a give-back returns. Blocks taken from free room below come
    // first, so a few tries may be needed.
    std::vector<void*> taken;
    while (taken.size() < 64) {
        taken.push_back(std::malloc(256 * 1024));
        if (taken.back() > static_cast<void*>(block + size)) break;
    }
    ASSERT_GT(taken.back(), static_cast<void*>(block + size)) << "no block above the large one";
    std::memset(block, 1, size);
    std::free(block);
    const std::size_t freed = resident_bytes();
    platform::give_back_free_memory();
    const std::size_t given_back = resident_bytes();
    for (void* p : taken)
        std::free(p);
    EXPECT_GE(freed, given_back + size / 2)
        << "resident after the free: " << freed << " bytes; after the give-back: " << given_back;
}

} // namespace
#endif
