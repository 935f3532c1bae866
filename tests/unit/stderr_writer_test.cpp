/*
 * Drives StderrWriter against a ConsoleFake that plays a console, a file or a bad handle and logs
 * the system calls. write_text sends one text in steps and reports a Result, while print_line
 * sends several parts under one lock. A step asks for the handle and its mode, then either
 * converts to UTF-16 for the console or writes the bytes as they are, so the number of
 * GetStdHandle calls counts the steps. A character cut off at the end of a text stays in the
 * writer until the next one, which is why some tests use one writer for several texts.
 */
#include "stderr_writer.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include "fakes/console_fake.hpp"

namespace quorvel {
namespace {

using fakes::ConsoleFake;
using Target = ConsoleFake::Target;
using Script = void (*)(ConsoleFake&);

// These two failures carry a fixed text instead of a system code, and the tests compare them as
// whole Error values.
const Error kInvalidData = Error::fixed_text(kInvalidUtf8OnConsole);
const Error kZero = Error::fixed_text(kWriteZero);

// Covers both kinds of Error, so a failed comparison prints a code or a text, whichever the error
// holds.
std::string describe(const Error& e) {
  return e.is_os() ? "os error " + std::to_string(e.code()) : std::string(e.text());
}

// Bad test data marks the test as failed but does not stop it, since gtest's fatal assertions
// cannot be used in a function that returns a value.
std::u16string utf16(const std::string& utf8) {
  std::u16string out;
  EXPECT_TRUE(ConsoleFake::decode_strict(utf8, out)) << "test data is not UTF-8";
  return out;
}

// The calls that write something, in order.
std::vector<std::string> writes(const ConsoleFake& fake) {
  std::vector<std::string> out;
  for (const auto& c : fake.calls) {
    // rfind with position 0 can match at the start alone, so this tests a prefix and leaves the
    // sizes in the log open. The wait is kept because it belongs to a pending write.
    if (c.rfind("WriteConsoleW", 0) == 0 || c.rfind("NtWriteFile", 0) == 0 ||
        c == "WaitForSingleObject") {
      out.push_back(c);
    }
  }
  return out;
}

TEST(PrintLine, ConsoleLineIsOneFullStepPerPart) {
  ConsoleFake fake;  // a console in code page 437
  StderrWriter writer;
  writer.print_line(fake, {"Error: Unable to determine parent directory of executable.", "\n"});

  // The handle, mode and code page are asked again for the second part, so nothing is remembered
  // from the first. The 58 is the byte count of the text, and 4096 is the room offered for its
  // UTF-16 form.
  const std::vector<std::string> expected = {
      "lock",
      "GetStdHandle", "GetConsoleMode", "GetConsoleOutputCP",
      "MultiByteToWideChar 58 into 4096", "WriteConsoleW 58",
      "GetStdHandle", "GetConsoleMode", "GetConsoleOutputCP",
      "MultiByteToWideChar 1 into 4096", "WriteConsoleW 1",
      "unlock"};
  EXPECT_EQ(fake.calls, expected);
  EXPECT_EQ(fake.screen, u"Error: Unable to determine parent directory of executable.\n");
  EXPECT_EQ(fake.bytes, "");
}

// A localised message: UTF-16 on a console outside code page 65001, the
// bytes themselves everywhere else.
TEST(PrintLine, NonAsciiLineReachesEachKindOfTarget) {
  // Built with std::string_view parts so that the same list gives both the line and the expected
  // size of each write.
  const std::vector<std::string_view> parts = {
      "Failed to start Python process: ", "Acc\xC3\xA9" "s refus\xC3\xA9" ".", " (os error 5)", "\n"};
  std::string line;
  std::vector<std::string> per_part;
  for (const auto part : parts) {
    line += part;
    per_part.push_back("NtWriteFile " + std::to_string(part.size()));
  }
  // Code page 0 is what GetConsoleOutputCP returns on failure, and it is handled like any page
  // other than 65001: the text is converted.
  struct Row {
    const char* name;
    Target target;
    std::uint32_t code_page;
    bool as_utf16;
  } rows[] = {
      {"console in code page 437", Target::console, 437, true},
      {"console reporting code page 0", Target::console, 0, true},
      {"console in code page 65001", Target::console, 65001, false},
      {"file", Target::file, 437, false},
      {"file while the console is in 65001", Target::file, 65001, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ConsoleFake fake;
    fake.target = row.target;
    fake.code_page = row.code_page;
    StderrWriter writer;
    writer.print_line(fake, parts);
    if (row.as_utf16) {
      EXPECT_EQ(fake.screen, u"Failed to start Python process: Acc\u00E9s refus\u00E9. (os error 5)\n");
      EXPECT_EQ(fake.bytes, "");
      EXPECT_EQ(fake.only("WriteConsoleW").size(), parts.size());
    } else {
      EXPECT_EQ(fake.bytes, line);  // no carriage return, no byte-order mark
      EXPECT_EQ(fake.screen, u"");
      EXPECT_EQ(writes(fake), per_part);
    }
    // The mode query has already ruled out a console, so the console's code page must have no say
    // in what a file gets.
    if (row.target == Target::file) EXPECT_EQ(fake.count("GetConsoleOutputCP"), 0u);
  }
}

TEST(ConsoleWindow, NeverEndsInsideACharacter) {
  // A step looks at no more than 4096 bytes and stops before a character that does not fit whole.
  // With 4094 ASCII bytes and the three bytes of U+20AC, two of the three would fit, so the first
  // write ends at 4094 and the character follows alone. U+10000 behind 4093 bytes works the same
  // way, but needs two UTF-16 units in the second write.
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> writes;
  } rows[] = {
      {"5000 ASCII bytes", std::string(5000, 'x'), {"WriteConsoleW 4096", "WriteConsoleW 904"}},
      {"4095 ASCII bytes then U+00E9", std::string(4095, 'x') + "\xC3\xA9",
       {"WriteConsoleW 4095", "WriteConsoleW 1"}},
      {"U+20AC cut by the window", std::string(4094, 'x') + "\xE2\x82\xAC",
       {"WriteConsoleW 4094", "WriteConsoleW 1"}},
      {"U+10000 cut by the window", std::string(4093, 'x') + "\xF0\x90\x80\x80",
       {"WriteConsoleW 4093", "WriteConsoleW 2"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ConsoleFake fake;
    StderrWriter writer;
    EXPECT_TRUE(writer.write_text(fake, row.text));
    EXPECT_EQ(writes(fake), row.writes);
    // The write sizes alone would not reveal a damaged character, so the joined screen text is
    // compared as well.
    EXPECT_EQ(fake.screen, utf16(row.text));
  }
}

// A console that takes only some units: the step accepts the bytes of the
// units shown, and the next step resumes at the first byte not shown.
TEST(ConsoleWrite, PartialTakesCountTheBytesShown) {
  // Bytes are accepted by whole characters, though the console counts units. In the first row "a",
  // U+00E9 and U+10000 make 4 units; 3 are taken, which ends between the surrogates, so the low
  // one is written on its own and one step covers all 7 bytes. In the last row the reply {0, 1}
  // takes the high surrogate and {5, 0} fails the low one. That failure is dropped, the four bytes
  // still count, and "b" goes out in a second step.
  struct Row {
    const char* name;
    std::string text;
    std::uint32_t units_per_call;
    std::deque<ConsoleFake::ConsoleReply> replies;
    std::vector<std::string> writes;
    std::size_t steps;
    std::u16string screen;
  } rows[] = {
      {"U+0061 U+00E9 U+10000, 3 units taken: the low surrogate goes alone",
       "a\xC3\xA9\xF0\x90\x80\x80", 3, {}, {"WriteConsoleW 4", "WriteConsoleW 1"}, 1,
       u"a\u00E9\U00010000"},
      {"one unit per call", "a\xC3\xA9\xE2\x82\xAC", 1, {},
       {"WriteConsoleW 3", "WriteConsoleW 2", "WriteConsoleW 1"}, 3, u"a\u00E9\u20AC"},
      {"a pair split, then the next character", "\xF0\x90\x80\x80" "b", 1, {},
       {"WriteConsoleW 3", "WriteConsoleW 1", "WriteConsoleW 1"}, 2, u"\U00010000b"},
      {"the low surrogate's own write fails: ignored", "\xF0\x90\x80\x80" "b",
       ConsoleFake::kAll, {{0, 1}, {5, 0}}, {"WriteConsoleW 3", "WriteConsoleW 1", "WriteConsoleW 1"},
       2, u"\xD800" "b"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ConsoleFake fake;
    fake.units_per_call = row.units_per_call;
    fake.console_replies = row.replies;
    StderrWriter writer;
    EXPECT_TRUE(writer.write_text(fake, row.text));
    EXPECT_EQ(writes(fake), row.writes);
    // The extra write of a low surrogate belongs to its step and must not ask for the handle
    // again.
    EXPECT_EQ(fake.count("GetStdHandle"), row.steps);
    EXPECT_EQ(fake.screen, row.screen);
  }
}

TEST(ConsolePending, CharacterCutAcrossTextsIsCompleted) {
  ConsoleFake fake;
  StderrWriter writer;
  // The incomplete bytes count as written, although nothing is on the screen yet.
  EXPECT_TRUE(writer.write_text(fake, "\xE2\x82"));
  EXPECT_EQ(fake.count("GetStdHandle"), 2u);  // one byte per step
  EXPECT_EQ(fake.only("MultiByteToWideChar"), std::vector<std::string>{});
  EXPECT_EQ(fake.screen, u"");

  // The literal is split because "b" is a hex digit and would otherwise become part of the escape.
  // The third byte completes U+20AC, which is converted and shown by itself before the rest of the
  // text.
  EXPECT_TRUE(writer.write_text(fake, "\xAC" "b"));
  EXPECT_EQ(fake.screen, u"\u20ACb");
  const std::vector<std::string> converted = {"MultiByteToWideChar 3 into 4096",
                                              "MultiByteToWideChar 1 into 4096"};
  EXPECT_EQ(fake.only("MultiByteToWideChar"), converted);
}

// The completed character is a single code point: a console that shows none
// of it has failed the line, which is not reported as written.
TEST(ConsolePending, CompletedCharacterNotShownFails) {
  ConsoleFake fake;
  StderrWriter writer;
  EXPECT_TRUE(writer.write_text(fake, "\xE2\x82"));
  // Set after the first text, so that the refusal hits the write of the completed character.
  fake.units_per_call = 0;
  const Result<void> failed = writer.write_text(fake, "\xAC");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), kZero) << describe(failed.error());
  // One attempt, with no retry after the console took nothing.
  EXPECT_EQ(fake.only("WriteConsoleW"), std::vector<std::string>{"WriteConsoleW 1"});
}

TEST(ConsolePending, FailedCheckLeavesNothingPending) {
  // The second text of each row makes the held bytes invalid: "A" cannot continue a sequence, E0
  // 80 80 would spell a value that fits in one byte, and ED A0 80 would spell U+D800, a surrogate.
  struct Row {
    const char* name;
    std::string first, second;
  } rows[] = {
      {"not a continuation byte", "\xE2\x82", "A"},
      {"completed as an overlong form", "\xE0", "\x80\x80"},
      {"completed as a surrogate code point", "\xED", "\xA0\x80"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ConsoleFake fake;
    StderrWriter writer;
    EXPECT_TRUE(writer.write_text(fake, row.first));
    const Result<void> failed = writer.write_text(fake, row.second);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), kInvalidData) << describe(failed.error());

    // If the bad bytes were still held, "z" would be joined to them and fail too. The screen shows
    // that they are gone and that none of them was displayed.
    EXPECT_TRUE(writer.write_text(fake, "z"));
    EXPECT_EQ(fake.screen, u"z");
  }
}

// Only a console outside code page 65001 checks the bytes; the valid ones
// before a bad sequence are still shown.
TEST(ConsoleWrite, InvalidUtf8FailsOnConsoleOnly) {
  // For "ab", FF, "cd" the first step shows "ab", the second meets FF and fails, and "cd" is not
  // reached. An incomplete character is held over at the very end of a text alone, so E2 82 with
  // "A" behind it fails at once.
  struct Row {
    const char* name;
    std::string text;
    std::u16string shown;
    std::size_t steps;  // the failing one included
  } rows[] = {
      {"bad byte behind valid ones", "ab\xFF" "cd", u"ab", 2},
      {"cut character with more text behind it", "\xE2\x82" "A", u"", 1},
      {"overlong form", "\xC0\x80", u"", 1},
      {"lone continuation byte", "\x80", u"", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ConsoleFake console;
    StderrWriter writer;
    const Result<void> failed = writer.write_text(console, row.text);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), kInvalidData) << describe(failed.error());
    EXPECT_EQ(console.screen, row.shown);
    EXPECT_EQ(console.count("GetStdHandle"), row.steps);

    // The same writer goes on to a file right after the failure, and the very bytes the console
    // refused pass through unchanged.
    ConsoleFake file;
    file.target = Target::file;
    EXPECT_TRUE(writer.write_text(file, row.text));
    EXPECT_EQ(file.bytes, row.text);
  }
}

TEST(HandleWrite, ContinuesWhereTheSystemStopped) {
  // A reply holds a status, a byte count and whether the write is pending. Of six bytes the first
  // row takes 2, then 3, and the last write, with no reply scripted, takes the remaining one. A
  // count of 100 for six bytes is treated as six; used as given, it would move the position past
  // the end of the text.
  struct Row {
    const char* name;
    std::deque<ConsoleFake::HandleReply> replies;
    std::vector<std::string> writes;
  } rows[] = {
      {"partial counts", {{0, 2}, {0, 3}}, {"NtWriteFile 6", "NtWriteFile 4", "NtWriteFile 1"}},
      {"STATUS_PENDING, then completed by the wait", {{0, 3, true}},
       {"NtWriteFile 6", "WaitForSingleObject", "NtWriteFile 3"}},
      {"a count beyond the bytes offered", {{0, 100}}, {"NtWriteFile 6"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ConsoleFake fake;
    fake.target = Target::file;
    fake.handle_replies = row.replies;
    StderrWriter writer;
    EXPECT_TRUE(writer.write_text(fake, "abcdef"));
    EXPECT_EQ(writes(fake), row.writes);
    EXPECT_EQ(fake.bytes, "abcdef");
  }
}

TEST(HandleWrite, OffersAtMostFourGibibytesMinusOne) {
  // This is 4294967301 bytes, more than a 32-bit length can hold. The first write offers
  // 4294967295 and one byte is taken, which leaves 4294967300, so the second offer is capped as
  // well.
  const std::size_t size = (std::size_t{1} << 32) + 5;
  // Address space only: the fake reads just the bytes it accepts.
  void* memory = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // Without the mapping there is nothing to test, so a machine that cannot provide it skips the
  // test and does not fail it.
  if (memory == MAP_FAILED) GTEST_SKIP() << "no room for a 4 GiB mapping";
  ConsoleFake fake;
  fake.target = Target::file;
  fake.handle_replies = {{0, 1}, {static_cast<std::int32_t>(0xC0000008), 0}};
  // Mapping the status to code 6 ends the text early but as a success, so the test does not have
  // to go through the remaining 4 GiB.
  fake.dos_errors[static_cast<std::int32_t>(0xC0000008)] = 6;
  StderrWriter writer;
  EXPECT_TRUE(writer.write_text(fake, std::string_view(static_cast<const char*>(memory), size)));
  const std::vector<std::string> expected = {"NtWriteFile 4294967295", "NtWriteFile 4294967295"};
  EXPECT_EQ(writes(fake), expected);
  // The view points into the mapping, so it is released after the last write. The EXPECT checks
  // above do not return early, so this line is reached even when one of them fails.
  munmap(memory, size);
}

// Code 6 drops the rest of its part; the line's later parts are still tried,
// each with a fresh handle.
TEST(PrintLine, InvalidHandleCountsAsWritten) {
  // The query count shows where the writer went on. Usually it is one per part; in the last row it
  // is three, because "first" needs a second step after 2 of its bytes were taken, and that step
  // fails with 6. The remaining "rst" is dropped and "second" follows, which gives "fisecond".
  struct Row {
    const char* name;
    Script setup;
    std::size_t handle_queries;
    std::string shown;
  } rows[] = {
      {"no standard-error handle", [](ConsoleFake& f) { f.target = Target::null_handle; }, 2, ""},
      {"INVALID_HANDLE_VALUE with code 6",
       [](ConsoleFake& f) { f.target = Target::invalid_handle; }, 2, ""},
      {"WriteConsoleW fails with 6", [](ConsoleFake& f) { f.console_replies = {{6}}; }, 2,
       "second\n"},
      {"a write status that maps to 6",
       [](ConsoleFake& f) {
         f.target = Target::file;
         f.handle_replies = {{static_cast<std::int32_t>(0xC0000008)}};
         f.dos_errors[static_cast<std::int32_t>(0xC0000008)] = 6;
       },
       2, "second\n"},
      {"code 6 after part of the text was written",
       [](ConsoleFake& f) {
         f.target = Target::file;
         f.handle_replies = {{0, 2}, {static_cast<std::int32_t>(0xC0000008)}};
         f.dos_errors[static_cast<std::int32_t>(0xC0000008)] = 6;
       },
       3, "fisecond\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ConsoleFake fake;
    row.setup(fake);
    StderrWriter writer;
    writer.print_line(fake, {"first", "second\n"});
    EXPECT_EQ(fake.count("GetStdHandle"), row.handle_queries);
    // A row fills either the bytes or the screen, so joining them covers both targets. Narrowing
    // the UTF-16 units is correct here because the texts are ASCII.
    EXPECT_EQ(fake.bytes + std::string(fake.screen.begin(), fake.screen.end()), row.shown);
    // A dropped part must not leave the lock held or release it twice.
    EXPECT_EQ(fake.count("unlock"), 1u);
  }
}

// Any other failure ends its part at once, with no retry, and the line's
// later parts are not written.
TEST(PrintLine, OtherFailuresStopTheLine) {
  // The rows fail at different points of a step: getting the handle, converting, writing and
  // waiting. A write that succeeds but takes nothing has no system code, so it is reported as
  // kZero; trying it again could loop for good.
  struct Row {
    const char* name;
    Script setup;
    Error error;
  } rows[] = {
      {"INVALID_HANDLE_VALUE with another code",
       [](ConsoleFake& f) {
         f.target = Target::invalid_handle;
         f.invalid_handle_error = 5;
       },
       Error::os(5)},
      {"WriteConsoleW fails", [](ConsoleFake& f) { f.console_replies = {{5}}; }, Error::os(5)},
      {"the conversion fails", [](ConsoleFake& f) { f.decode_error = 8; }, Error::os(8)},
      {"the console takes no unit", [](ConsoleFake& f) { f.units_per_call = 0; }, kZero},
      {"a failing write status",
       [](ConsoleFake& f) {
         f.target = Target::file;
         f.handle_replies = {{static_cast<std::int32_t>(0xC0000022)}};
         f.dos_errors[static_cast<std::int32_t>(0xC0000022)] = 5;
       },
       Error::os(5)},
      {"a failing status after STATUS_PENDING",
       [](ConsoleFake& f) {
         f.target = Target::file;
         // The write is accepted as pending and fails once the wait is over, so the final status
         // decides. The script adds no mapping for this status, and the expected code is 317.
         f.handle_replies = {{static_cast<std::int32_t>(0xC0000185), 0, true}};
       },
       Error::os(317)},
      {"the handle takes no byte",
       [](ConsoleFake& f) {
         f.target = Target::file;
         f.handle_replies = {{0, 0}};
       },
       kZero},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The failure is read from write_text, since print_line gives the test no result to look at. A
    // second fake then repeats the setup for a whole line, so that its counts and script start
    // afresh.
    ConsoleFake alone;
    row.setup(alone);
    StderrWriter writer;
    const Result<void> failed = writer.write_text(alone, "first");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), row.error) << describe(failed.error());
    EXPECT_EQ(alone.count("GetStdHandle"), 1u);

    ConsoleFake line;
    row.setup(line);
    writer.print_line(line, {"first", "second"});
    // One query for two parts means that "second" was not even started.
    EXPECT_EQ(line.count("GetStdHandle"), 1u);
    // The lock is released on the failing path as well.
    EXPECT_EQ(line.calls.back(), "unlock");
  }
}

TEST(PrintLine, EmptyPartMakesNoCall) {
  ConsoleFake fake;
  fake.target = Target::file;
  StderrWriter writer;
  writer.print_line(fake, {"", "a", "", "b", ""});
  // The empty parts leave no trace, not even a handle query, whether they come first, between
  // others or last.
  const std::vector<std::string> expected = {"lock",
                                             "GetStdHandle", "GetConsoleMode", "NtWriteFile 1",
                                             "GetStdHandle", "GetConsoleMode", "NtWriteFile 1",
                                             "unlock"};
  EXPECT_EQ(fake.calls, expected);
  EXPECT_EQ(fake.bytes, "ab");
}

TEST(PrintLine, LockIsReentrant) {
  ConsoleFake fake;
  fake.target = Target::file;
  StderrWriter writer;
  // A line printed from inside a write, on the thread that holds the lock.
  fake.on_first_write = [&] { writer.print_line(fake, {"inner\n"}); };
  writer.print_line(fake, {"outer ", "line\n"});
  // The inner line finds the lock already held by its own thread and goes ahead without taking it
  // again. Waiting for it would hang the test.
  EXPECT_EQ(fake.count("lock"), 1u);
  EXPECT_EQ(fake.calls.back(), "unlock");  // held until the outer line's last part
  EXPECT_EQ(fake.bytes, "inner\nouter line\n");

  // Released for good: the next line takes it afresh.
  writer.print_line(fake, {"next\n"});
  // The counts include the first line, so 2 means one more lock and one more unlock. A depth left
  // over from the inner line would have skipped them.
  EXPECT_EQ(fake.count("lock"), 2u);
  EXPECT_EQ(fake.count("unlock"), 2u);
  EXPECT_FALSE(fake.locked);
}

}  // namespace
}  // namespace quorvel
