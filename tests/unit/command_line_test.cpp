/*
 * Checks how a program path and its arguments become one command line, and that splitting this
 * line gives the same list back. Tables pin the exact text for chosen inputs, and random lists
 * then go through form_command_line and split_command_line together. quote_argument appends a
 * single argument to an existing line, while form_command_line writes the quoted program first and
 * separates the arguments with blanks.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "arguments.hpp"

namespace quorvel {
namespace {

const Text16 kRuntime = uR"(C:\Tools\app\python\python.exe)";

// If the split ever took its text from the callback, "unused" would turn up in the result and fail
// the comparison.
std::vector<Text16> split(const Text16& command_line) {
  return split_command_line(command_line.c_str(), [] { return Text16(u"unused"); });
}

TEST(QuoteArgument, WritesWhatTheChildReadsBack) {
  struct Row {
    Text16 argument;
    Text16 appended;
  } rows[] = {
      {u"build", u"build"},
      {u"", uR"("")"},
      {u"two words", uR"("two words")"},
      {u"a\tb", u"\"a\tb\""},
      {u"a\nb", u"a\nb"},
      {u"a\rb", u"a\rb"},
      {uR"(a"b)", uR"(a\"b)"},
      {uR"(a\"b)", uR"(a\\\"b)"},
      {uR"(a\\"b)", uR"(a\\\\\"b)"},
      {uR"(")", uR"(\")"},
      {uR"(a\\b")", uR"(a\\b\")"},  // the count starts again after an ordinary unit
      {uR"(a\b)", uR"(a\b)"},
      {uR"(a\)", uR"(a\)"},
      {uR"(C:\My Files\)", uR"("C:\My Files\\")"},
      {uR"(x y\\)", uR"("x y\\\\")"},
      {uR"(say "hi")", uR"("say \"hi\"")"},
      {u"*.txt", u"*.txt"},
      {u"\U0001F600 \U0001F600", u"\"\U0001F600 \U0001F600\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.argument));
    // The line starts non-empty to show that quote_argument keeps what is there and adds no
    // separating blank.
    Text16 command_line = u"\"p\" -m";
    ASSERT_TRUE(quote_argument(row.argument, command_line).ok());
    EXPECT_EQ(command_line, u"\"p\" -m" + row.appended);

    const Result<Text16> formed = form_command_line(kRuntime, {u"-m", u"quorvel", row.argument});
    ASSERT_TRUE(formed.ok());
    EXPECT_EQ(split(formed.value()),
              (std::vector<Text16>{kRuntime, u"-m", u"quorvel", row.argument}));
  }
}

TEST(FormCommandLine, QuotesTheProgramPathAsGivenAndEachArgument) {
  struct Row {
    Text16 program;
    std::vector<Text16> arguments;
    Text16 command_line;
  } rows[] = {
      {kRuntime, {u"-m", u"quorvel"}, uR"("C:\Tools\app\python\python.exe" -m quorvel)"},
      {kRuntime,
       {u"-m", u"quorvel", u"build", u"", uR"(C:\My Files\)"},
       uR"("C:\Tools\app\python\python.exe" -m quorvel build "" "C:\My Files\\")"},
      {uR"(C:\Program Files\app\python\python.exe)",
       {u"-m", u"quorvel"},
       uR"("C:\Program Files\app\python\python.exe" -m quorvel)"},
      // The command line keeps the path as formed, whatever the application name becomes.
      {uR"(\\?\C:\Tools\app\python\python.exe)",
       {u"-m"},
       uR"("\\?\C:\Tools\app\python\python.exe" -m)"},
      {uR"(C:\dir\)", {}, uR"("C:\dir\")"},
  };
  for (const Row& row : rows) {
    const Result<Text16> formed = form_command_line(row.program, row.arguments);
    ASSERT_TRUE(formed.ok()) << testing::PrintToString(row.command_line);
    EXPECT_EQ(formed.value(), row.command_line);
    EXPECT_EQ(formed.value().c_str()[formed.value().size()], u'\0');
  }
}

TEST(QuoteArgument, RefusesANulAndAppendsNothing) {
  // Lengths are explicit so that the NUL belongs to the text. The last one needs quotes and has
  // its NUL at the very end, so even an opening quote must not remain in the line.
  const Text16 with_nul[] = {Text16(u"a\0b", 3), Text16(u"\0", 1), Text16(u"two words\0", 10)};
  for (const Text16& argument : with_nul) {
    Text16 command_line = u"\"p\" -m";
    const Result<void> quoted = quote_argument(argument, command_line);
    ASSERT_FALSE(quoted.ok());
    EXPECT_EQ(quoted.error(), Error::fixed_text(kNulInArgument));
    EXPECT_EQ(command_line, u"\"p\" -m");
  }

  const Result<Text16> formed = form_command_line(kRuntime, {u"-m", Text16(u"x\0", 2), u"y"});
  ASSERT_FALSE(formed.ok());
  EXPECT_EQ(formed.error(), Error::fixed_text(kNulInArgument));
}

// Random lists over every unit that the quoting rules treat specially, and
// over units they must leave alone, come back from the child's split unchanged.
TEST(FormCommandLine, RandomArgumentListsSurviveTheRoundTrip) {
  // A fixed seed makes a failing round repeatable with the same library.
  std::mt19937 random(20261221);
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  auto random_text = [&](bool for_path) {
    Text16 text;
    const int pieces = below(10);
    for (int i = 0; i < pieces; ++i) {
      // Paths draw from the first five cases only: a quote inside the program path would end it
      // early, since that word has no escapes.
      switch (below(for_path ? 5 : 8)) {
        case 0: text += u' '; break;
        case 1: text += u'\t'; break;
        case 2: text.append(1 + below(4), u'\\'); break;
        case 3: text += static_cast<char16_t>(u'a' + below(26)); break;
        case 4: text += u"\U0001F600"; break;
        case 5: text += u'"'; break;
        // One to four backslashes before a quote cover both odd and even runs.
        case 6: text.append(1 + below(4), u'\\'); text += u'"'; break;
        default: text += static_cast<char16_t>(0xD800 + below(0x800)); break;  // may be unpaired
      }
    }
    return text;
  };

  for (int round = 0; round < 2000; ++round) {
    const Text16 program = random_text(true);
    std::vector<Text16> arguments{u"-m", u"quorvel"};
    const int count = below(7);
    for (int i = 0; i < count; ++i) arguments.push_back(random_text(false));

    const Result<Text16> formed = form_command_line(program, arguments);
    ASSERT_TRUE(formed.ok());
    std::vector<Text16> expected{program};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(split(formed.value()), expected)
        << "round " << round << ": " << testing::PrintToString(formed.value());
  }
}

}  // namespace
}  // namespace quorvel
