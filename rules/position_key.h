// Key material of the position key: per square and piece code a 16-bit low
// word and a 32-bit high word. The key of a position is the exclusive-or of
// the words of every occupied square; the side to move is not part of it.
#pragma once

#include <array>
#include <cstdint>

namespace altai {

struct KeyWords {
  uint32_t low;   // 0..65535
  uint32_t high;
};

using KeyTable = std::array<std::array<KeyWords, 5>, 50>;  // [square][code], code 0 zero

// The fixed list of well-mixed 32-bit constants the words are drawn from
// (entry 0 is never drawn).
constexpr std::array<uint32_t, 401> make_key_constants() {
  std::array<uint32_t, 401> c{};
  uint64_t state = 0x414c544149ULL;  // fixed seed: the same keys in every run
  for (auto& v : c) {
    state += 0x9e3779b97f4a7c15ULL;  // splitmix64
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    v = static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
  }
  return c;
}

// Words drawn in order square 0..49, code 1..4, low then high: the i-th value
// is w rotated by i mod 8 as (w << s) | (w >> (8 - s)) over 32 bits, w the
// constant i + 1; a low word keeps its 16 low bits.
constexpr KeyTable make_key_table() {
  constexpr auto constants = make_key_constants();
  KeyTable t{};
  int i = 0;
  auto draw = [&]() {
    uint32_t w = constants[static_cast<size_t>(i + 1)];
    int s = i % 8;
    ++i;
    return (w << s) | (w >> (8 - s));
  };
  for (int sq = 0; sq < 50; ++sq)
    for (int code = 1; code <= 4; ++code) {
      t[sq][code].low = draw() & 0xffffu;
      t[sq][code].high = draw();
    }
  return t;
}

inline constexpr KeyTable key_table = make_key_table();

static_assert(key_table[0][0].low == 0 && key_table[0][0].high == 0);
static_assert(key_table[49][4].low <= 0xffffu);

}  // namespace altai
