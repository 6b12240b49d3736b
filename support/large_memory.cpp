#include "support/large_memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace altai {

#if defined(__linux__)

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
size_t rounded(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace

void* allocate_large(size_t bytes) {
  const size_t size = rounded(bytes);
  // Map one huge page more than needed and cut the block to a huge-page boundary.
  void* map = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (map == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(map);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(map, aligned - start);
  const uintptr_t end = aligned + size;
  const uintptr_t map_end = start + size + kHugePage;
  if (map_end > end) munmap(reinterpret_cast<void*>(end), map_end - end);
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(block, size, MADV_HUGEPAGE);  // a hint: without huge pages the block still works
#endif
  return block;
}

void free_large(void* block, size_t bytes) {
  if (block != nullptr) munmap(block, rounded(bytes));
}

#else

void* allocate_large(size_t bytes) { return std::calloc(bytes, 1); }
void free_large(void* block, size_t) { std::free(block); }

#endif

}  // namespace altai
