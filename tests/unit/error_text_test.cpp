/*
 * Checks how an operating-system error code becomes readable text, with a scripted MessageFake
 * answering the system's message lookup. Each lookup test builds an ErrorText or a SystemMessage
 * from a code and a fake, then compares the finished text. SystemMessage covers the message
 * itself: trimming, conversion to UTF-8 and the fallback sentence; ErrorText adds the code as a
 * suffix and splits the line into parts. The fake must be fully set up before the text is built,
 * and its record of calls shows which code was looked up and where.
 */
#include "error_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fakes/message_fake.hpp"

namespace quorvel {
namespace {

constexpr std::uint32_t kMrMidNotFound = 317;  // what the system gives for a code it has no message for

MessageFake answering(View16 message) { return MessageFake::answering(message); }

// Copies the parts into owned strings but keeps their boundaries, which joined() loses.
std::vector<std::string> parts_of(const ErrorText& text) {
  return std::vector<std::string>(text.parts().begin(), text.parts().end());
}

std::string joined(const ErrorText& text) {
  std::string line;
  for (const std::string_view part : text.parts()) line += part;
  return line;
}

// Bit 28 (0x10000000) marks a code to be looked up in ntdll: with the module at hand the bit is
// cleared for the lookup and the flags gain 0x800, so 0xD0000135 is asked for as 0xC0000135.
// Without the module the code goes to the system's table whole. The suffix shows the code as
// given, as a signed number, while the fallback sentence shows the code looked up; hence the two
// different numbers in the failed-lookup row.
TEST(ErrorText, LooksUpTheCodeAndAppendsItUnchanged) {
  struct Case {
    const char* name;
    std::uint32_t code;
    bool has_ntdll;
    std::optional<View16> message;  // none: the lookup fails with kMrMidNotFound
    std::uint32_t flags;
    Handle module;
    std::uint32_t lookup_code;
    std::string text;
  } cases[] = {
      {"code 0", 0, false, u"The operation completed successfully.\r\n", 0x1200, kNullHandle, 0,
       "The operation completed successfully. (os error 0)"},
      {"code 2", 2, false, u"The system cannot find the file specified.\r\n", 0x1200, kNullHandle, 2,
       "The system cannot find the file specified. (os error 2)"},
      {"negative, bit 28 clear", 0x80070002, true, u"The system cannot find the file specified.\r\n",
       0x1200, kNullHandle, 0x80070002,
       "The system cannot find the file specified. (os error -2147024894)"},
      {"bit 28 set", 0x10000005, true, u"{Access Denied}\r\n", 0x1A00, MessageFake::kNtdll, 5,
       "{Access Denied} (os error 268435461)"},
      {"bit 28 set, failed lookup", 0xD0000135, true, std::nullopt, 0x1A00, MessageFake::kNtdll,
       0xC0000135,
       "OS Error -1073741515 (FormatMessageW() returned error 317) (os error -805306059)"},
      {"all bits set", 0xFFFFFFFF, true, std::nullopt, 0x1A00, MessageFake::kNtdll, 0xEFFFFFFF,
       "OS Error -268435457 (FormatMessageW() returned error 317) (os error -1)"},
      {"bit 28 set, no ntdll", 0x10000005, false, std::nullopt, 0x1200, kNullHandle, 0x10000005,
       "OS Error 268435461 (FormatMessageW() returned error 317) (os error 268435461)"},
      {"bit 28 set, invalid UTF-16", 0x10000005, true, u"Bad \xD800 text", 0x1A00,
       MessageFake::kNtdll, 5,
       "OS Error 5 (FormatMessageW() returned invalid UTF-16) (os error 268435461)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageFake api = c.message ? answering(*c.message) : MessageFake::failing(kMrMidNotFound);
    // Without this call ntdll_module() answers kNullHandle, which is what the "no ntdll" row
    // relies on.
    if (c.has_ntdll) api.with_ntdll();

    const ErrorText text(Error::os(c.code), api);

    EXPECT_EQ(joined(text), c.text);
    // Has to stop the test, since the next lines index calls[0]. Exactly one call also means that
    // a failed lookup in ntdll is not tried again in the system's table.
    ASSERT_EQ(api.calls.size(), 1u);
    EXPECT_EQ(api.calls[0].flags, c.flags);
    EXPECT_EQ(api.calls[0].module, c.module);
    EXPECT_EQ(api.calls[0].code, c.lookup_code);
    EXPECT_EQ(api.calls[0].size, kMessageBufferUnits);
  }
}

// The sign is a part of its own and is left out, not left empty, for a positive code. The digits
// are the magnitude of the signed value: 0x80070002 is -2147024894, so "-" and "2147024894". A
// fixed text is a single part and causes no lookup.
TEST(ErrorText, IsWrittenInParts) {
  struct Case {
    const char* name;
    Error error;
    std::size_t lookups;
    std::vector<std::string> parts;
  } cases[] = {
      {"negative code", Error::os(0x80070002), 1,
       {"Not found.", " (os error ", "-", "2147024894", ")"}},
      {"positive code", Error::os(2), 1, {"Not found.", " (os error ", "2", ")"}},
      {"fixed text", Error::fixed_text("nul byte found in provided data"), 0,
       {"nul byte found in provided data"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageFake api = answering(u"Not found.\r\n");
    const ErrorText text(c.error, api);
    EXPECT_EQ(parts_of(text), c.parts);
    EXPECT_EQ(api.calls.size(), c.lookups);
  }
}

// An empty message after trimming is still a successful lookup, so no fallback sentence appears.
// The leading blank belongs to the suffix part.
TEST(ErrorText, MessageOfWhiteSpaceOnlyLeavesTheCodeAlone) {
  MessageFake api = answering(u" \r\n\u3000");
  const ErrorText text(Error::os(2), api);
  EXPECT_EQ(joined(text), " (os error 2)");
}

// Only the end is trimmed; inner line breaks and leading blanks stay. U+200B looks blank but is
// not White_Space, so it stays as its three UTF-8 bytes.
TEST(SystemMessage, RemovesTrailingWhiteSpaceOnly) {
  struct Case {
    const char* name;
    View16 message;
    std::string text;
  } cases[] = {
      {"CR LF", u"Done.\r\n", "Done."},
      {"blanks", u"Done.   ", "Done."},
      {"no-break space", u"Done.\u00A0", "Done."},
      {"ideographic space", u"Done.\u3000", "Done."},
      {"full stop", u"Done.", "Done."},
      {"line break in the middle", u"Line one.\r\nLine two.\r\n", "Line one.\r\nLine two."},
      {"leading white space", u"  Done.", "  Done."},
      {"zero-width space", u"Done.\u200B", "Done.\xE2\x80\x8B"},
      {"non-ASCII and a surrogate pair", u"Acc\u00E8s refus\u00E9 \U0001F600\r\n",
       "Acc\xC3\xA8s refus\xC3\xA9 \xF0\x9F\x98\x80"},
      {"white space only", u"\t \r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageFake api = answering(c.message);
    EXPECT_EQ(SystemMessage(2, api).text(), c.text);
  }
}

// Every unit of the Basic Multilingual Plane at the end of a message: exactly
// the Unicode White_Space code points go, nothing else does.
TEST(SystemMessage, TrailingWhiteSpaceIsTheUnicodeSet) {
  const std::u16string white_space =
      u"\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008"
      u"\u2009\u200A\u2028\u2029\u202F\u205F\u3000";
  // Catches an entry dropped from the list or added to it, which would otherwise shift the
  // expectation of the loop below.
  ASSERT_EQ(white_space.size(), 25u);
  // The counter is wider than a unit on purpose: a char16_t would wrap from 0xFFFF to 0 and the
  // loop would never end.
  for (std::uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
    const auto c = static_cast<char16_t>(unit);
    // A lone surrogate makes the whole message invalid and gives the fallback, which
    // UnpairedSurrogateGivesTheFallbackAlone covers.
    if (is_high_surrogate(c) || is_low_surrogate(c)) continue;
    // The leading x stops the trimming, so a result of "x" means that just the unit under test
    // went.
    const Text16 message = Text16(u"x") + c;
    MessageFake api = answering(message);
    const SystemMessage text(2, api);
    if (white_space.find(c) != Text16::npos) {
      EXPECT_EQ(text.text(), "x") << "U+" << std::hex << unit;
    } else {
      // A kept unit adds at least one byte after the x: U+0041 gives 2 bytes in all, U+200B gives
      // 4.
      EXPECT_GT(text.text().size(), 1u) << "U+" << std::hex << unit;
    }
  }
}

// One bad unit discards the whole message; no part of it is kept or replaced. The third row has
// the bad unit last once CR LF is trimmed, and it must still be noticed.
TEST(SystemMessage, UnpairedSurrogateGivesTheFallbackAlone) {
  struct Case {
    const char* name;
    Text16 message;
  } cases[] = {
      {"high surrogate inside", u"Bad \xD800 text\r\n"},
      {"high surrogate last", u"Bad\xD800"},
      {"high surrogate before trailing white space", u"Bad\xD800\r\n"},
      {"low surrogate alone", u"\xDC00 bad"},
      {"pair in the wrong order", u"Bad \xDC00\xD800."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageFake api = answering(c.message);
    EXPECT_EQ(SystemMessage(2, api).text(), "OS Error 2 (FormatMessageW() returned invalid UTF-16)");
  }
}

// The longest message that the buffer can return, in characters of the widest
// UTF-8 form per unit, fits the text.
TEST(SystemMessage, HoldsAFullBufferOfThreeByteCharacters) {
  // One unit is left for the NUL, as the fake refuses a message of kMessageBufferUnits units. The
  // euro sign takes three bytes for one unit; a surrogate pair takes four for two, so it needs
  // less room per unit.
  MessageFake api = answering(Text16(kMessageBufferUnits - 1, u'\u20AC'));
  std::string expected;
  for (std::uint32_t i = 0; i + 1 < kMessageBufferUnits; ++i) expected += "\xE2\x82\xAC";
  EXPECT_EQ(SystemMessage(2, api).text(), expected);
}

// The longest result, "-2147483648", has 11 characters, so one of the 12 bytes stays untouched
// even then. The returned length is the only mark of the end: a terminating NUL would fail the
// test.
TEST(FormatDecimal, WritesSignedDecimalAndNothingBeyond) {
  struct Case {
    std::int32_t value;
    std::string text;
  } cases[] = {
      {-2147483647 - 1, "-2147483648"}, {-1, "-1"}, {0, "0"}, {7, "7"}, {10, "10"},
      {2147483647, "2147483647"},
  };
  for (const auto& c : cases) {
    char out[12];
    std::fill(std::begin(out), std::end(out), '#');
    const std::size_t length = format_decimal(c.value, out);
    EXPECT_EQ(std::string(out, length), c.text) << c.value;
    // The filler must survive behind the text: for 7 the length is 1 and eleven '#' remain.
    EXPECT_EQ(std::string(out + length, sizeof out - length), std::string(sizeof out - length, '#'))
        << c.value;
  }
}

}  // namespace
}  // namespace quorvel
