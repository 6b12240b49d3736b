// FNV-1a, the 32-bit checksum of the program's own binary data files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace altai {

inline constexpr uint32_t kFnv1aStart = 2166136261u;

// The checksum of n bytes at p, continuing from h (kFnv1aStart for a fresh one),
// so that a file may be checked in pieces.
inline uint32_t fnv1a(const void* p, size_t n, uint32_t h = kFnv1aStart) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) {
    h ^= b[i];
    h *= 16777619u;
  }
  return h;
}

}  // namespace altai
