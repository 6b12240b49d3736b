// The move record, stored as it is in the game file, and its texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace altai {

// Most pieces one capture can take that a Move record holds (17 squares and
// the terminator fill bytes 2-19).
inline constexpr int kMaxCaptured = 17;

// One move, 24 bytes, little-endian fields only as bytes.
struct Move {
  uint8_t from;                        // 0: origin square index 0..49
  uint8_t to;                          // 1: destination square index 0..49
  uint8_t captured[kMaxCaptured + 1];  // 2-19: captured squares in capture order, 0-terminated
  uint8_t captured_value;              // 20: sum of captured values (man 1, king 3)
  uint8_t extend;                      // 21: flag; the generator writes 0
  uint8_t reserved[2];                 // 22-23: never read
};
static_assert(sizeof(Move) == 24);
static_assert(offsetof(Move, captured) == 2 && offsetof(Move, captured_value) == 20 &&
              offsetof(Move, extend) == 21);

inline bool is_capture(const Move& m) { return m.captured[0] != 0; }
inline int captured_count(const Move& m) {
  int n = 0;
  while (n <= kMaxCaptured && m.captured[n] != 0) ++n;
  return n;
}
// Same from, to and captured string (compared as zero-terminated bytes).
inline bool same_move(const Move& a, const Move& b) {
  if (a.from != b.from || a.to != b.to) return false;
  for (int i = 0; i <= kMaxCaptured; ++i) {
    if (a.captured[i] != b.captured[i]) return false;
    if (a.captured[i] == 0) return true;
  }
  return true;
}
// Set of captured squares as a 64-bit mask (bit i = index i); bytes that are
// not squares (a damaged record) leave no bit.
inline uint64_t captured_set(const Move& m) {
  uint64_t set = 0;
  for (int i = 0; i <= kMaxCaptured && m.captured[i] != 0; ++i)
    if (m.captured[i] < 64) set |= uint64_t{1} << m.captured[i];
  return set;
}
// Same origin, destination and set of captured squares: the same resulting position.
inline bool same_result(const Move& a, const Move& b) {
  return a.from == b.from && a.to == b.to && captured_set(a) == captured_set(b);
}

// Two-digit square number with a leading zero: 05, 32.
std::string square_text(int square);
// "32-28" for a quiet move, "27x18" for a capture.
std::string move_text(const Move& m);

// Capture path: origin, each landing square between two captures, destination,
// then 255. Room for kMaxCaptured + 1 squares and the terminator.
inline constexpr int kPathSize = kMaxCaptured + 2;
inline constexpr uint8_t kPathEnd = 255;

}  // namespace altai
