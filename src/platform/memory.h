// The allocator, where the system's differs: the service frees answers of megabytes at a time and wants
// that memory back in the system once a burst is over.
#pragma once

namespace platform {

// Called once per process before serving: large answers are to come from the allocator's arenas rather
// than from a fresh mapping each (whose pages fault in, zeroed, on every answer), with few arenas (eight)
// and small tops, so that give_back_free_memory() reaches nearly all that was freed. Later calls do
// nothing.
void tune_allocator_for_large_answers();

// Returns memory that was freed to the allocator to the system, where the allocator keeps it otherwise.
void give_back_free_memory();

} // namespace platform
