/*
 * Pins down the UTF-8 and UTF-16 helpers at their edges: where valid UTF-8 ends, how each encoded
 * width is written, and which surrogates lack a partner.
 */
#include "utf.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

// The prefix ends before the first bad sequence, never inside it: "a\xE2\x82" gives 1, because
// both bytes of the cut character are dropped.
TEST(ValidUtf8Prefix, StopsAtFirstInvalidOrCutSequence) {
  struct Case {
    std::string bytes;
    std::size_t prefix;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\xC3\xA9", 3},
      {"\xE2\x82\xAC", 3},
      {"\xF0\x9F\x98\x80", 4},
      {"a\xE2\x82", 1},          // cut by the end
      {"a\xC0\x80", 1},          // overlong
      {"a\xE0\x9F\xBF", 1},      // overlong three-byte form
      {"a\xED\xA0\x80", 1},      // surrogate code point
      {"a\xF4\x90\x80\x80", 1},  // above U+10FFFF
      {"a\xF5\x80\x80\x80", 1},
      {"a\x80", 1},
      {"\xC3\xA9\xFF", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valid_utf8_prefix(c.bytes), c.prefix) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf16ToUtf8, EncodesEveryWidth) {
  const View16 text = u"a\u00E9\u20AC\U0001F600";
  // Three bytes per UTF-16 unit is the worst case, as a surrogate pair spends two units on four
  // bytes. The five units here yield 1 + 2 + 3 + 4 = 10 bytes.
  char out[3 * 5];
  const std::size_t n = utf16_to_utf8(text, out);
  EXPECT_EQ(std::string(out, n), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(UnpairedSurrogate, FoundWhereverItStands) {
  const char16_t hi = 0xD83D, lo = 0xDE00;
  EXPECT_FALSE(has_unpaired_surrogate(u"plain"));
  EXPECT_FALSE(has_unpaired_surrogate(Text16{hi, lo}));
  EXPECT_TRUE(has_unpaired_surrogate(Text16{u'a', hi}));
  EXPECT_TRUE(has_unpaired_surrogate(Text16{lo, u'a'}));
  EXPECT_TRUE(has_unpaired_surrogate(Text16{hi, u'a', lo}));
  // The first two units form a pair, which leaves the second low surrogate alone.
  EXPECT_TRUE(has_unpaired_surrogate(Text16{hi, lo, lo}));
}

}  // namespace
}  // namespace quorvel
