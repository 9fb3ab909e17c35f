// The allocator on Windows; see memory.h. The process heap returns large freed blocks to the system by
// itself: nothing to tune, nothing to give back.
#include "platform/memory.h"

namespace platform {

void tune_allocator_for_large_answers() {}

void give_back_free_memory() {}

} // namespace platform
