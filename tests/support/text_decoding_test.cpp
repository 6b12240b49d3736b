/*
 * Checks text decoding on raw bytes: strict UTF-8 validation, conversion that falls back to
 * Windows-1252, and splitting on mixed line ends.
 */
#include "support/text_decoding.h"

#include <gtest/gtest.h>

namespace altai::text {
namespace {

TEST(TextDecoding, Utf8Validity) {
  // Literals break before "ces" because a \x escape swallows every hex digit after it, c and e
  // included.
  struct Case {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"plain", true},         {"Pi\xC3\xA8" "ces", true},  {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true}, {"Pi\xE8" "ces", false},  {"\xC0\xAF", false},  // overlong
      {"\xED\xA0\x80", false},    // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE2\x82", false},          // cut short
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextDecoding, Windows1252Fallback) {
  // A lone E8 is invalid UTF-8, so 80 and 9C are also read as Windows-1252, giving U+20AC and
  // U+0153.
  EXPECT_EQ(to_utf8("Pi\xE8" "ces \x80 \x9C"), "Pi\xC3\xA8" "ces \xE2\x82\xAC \xC5\x93");
  EXPECT_EQ(to_utf8("\xEF\xBB\xBFok"), "ok");
  // Valid UTF-8 must pass unchanged, not be encoded twice.
  EXPECT_EQ(to_utf8("d\xC3\xA9j\xC3\xA0"), "d\xC3\xA9j\xC3\xA0");
}

TEST(TextDecoding, LineEnds) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_lines("a\r\nb\nc\rd"), (V{"a", "b", "c", "d"}));
  // Blank lines are kept, but a final line end adds no empty entry.
  EXPECT_EQ(split_lines("a\r\n\r\nb\r\n"), (V{"a", "", "b"}));
  EXPECT_EQ(split_lines("a\n\r\nb"), (V{"a", "", "b"}));  // LF, then CR LF
  EXPECT_EQ(split_lines("a\r\rb"), (V{"a", "", "b"}));
  EXPECT_EQ(split_lines(""), V{});
}

}  // namespace
}  // namespace altai::text
