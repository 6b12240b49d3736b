// Zero-filled memory for the engine's big tables. On Linux the block is
// aligned to and advised for transparent huge pages, which spares the search
// most of its address-translation misses; elsewhere it is a plain allocation.
#pragma once

#include <cstddef>

namespace altai {

// A zero-filled block of bytes, or nullptr when memory is short. Pages never
// touched cost no memory.
void* allocate_large(size_t bytes);
// Gives back a block of allocate_large with the same size.
void free_large(void* block, size_t bytes);

}  // namespace altai
