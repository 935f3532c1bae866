/*
 * Checks how a Windows command line is split into arguments. split_command_line returns the
 * program name followed by the arguments, while collect_arguments returns the arguments alone and
 * fetches the line and the executable path through callables. The executable path serves as
 * program name only when the line is null or empty. The program name follows simpler quoting rules
 * than the arguments, so it has a table of its own.
 */
#include "arguments.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

const Text16 kExecutable = uR"(C:\tools\bin\quorvel.exe)";

// Splits through collect_arguments and counts how often each source is asked.
struct Collected {
  std::vector<Text16> arguments;
  // The counters show that the line is fetched exactly once, and the executable path only when
  // there is no line to split.
  int line_asked = 0;
  int executable_asked = 0;
};

Collected collect(const char16_t* line) {
  Collected out;
  out.arguments = collect_arguments(
      [&] {
        ++out.line_asked;
        return line;
      },
      [&] {
        ++out.executable_asked;
        return kExecutable;
      });
  return out;
}

// The program name is left out of the expected lists. Before a quote, backslashes count in pairs:
// a\\"b c" gives one backslash and opens a quoted part, while a\\\"b gives one backslash and a
// literal quote. Elsewhere backslashes stay as written. Inside quotes a doubled quote yields one
// quote and the quoted part goes on, so """ x becomes a quote, a space and x. A missing closing
// quote is tolerated, and a newline does not separate.
TEST(CollectArguments, SplitsCommandLinesByTheStandardRules) {
  struct Row {
    const char16_t* line;
    std::vector<Text16> arguments;
  } rows[] = {
      {nullptr, {}},
      {u"", {}},
      {u"quorvel", {}},
      {u"quorvel build", {u"build"}},
      {u"quorvel  build\t--verbose  ", {u"build", u"--verbose"}},
      {u"quorvel\t\tx", {u"x"}},
      {u" quorvel x", {u"quorvel", u"x"}},
      {uR"("C:\a b\quorvel.exe" run)", {u"run"}},
      {uR"("C:\dir\"quorvel.exe a)", {u"a"}},
      {uR"(C:\a"b c"\quorvel.exe x)", {u"x"}},
      {uR"(quorvel "two words" x)", {u"two words", u"x"}},
      {uR"(quorvel a"b c"d)", {u"ab cd"}},
      {u"quorvel \"a\tb\"", {u"a\tb"}},
      {uR"(quorvel "")", {u""}},
      {uR"(quorvel "" x)", {u"", u"x"}},
      {uR"(quorvel ")", {u""}},
      {uR"(quorvel "abc)", {u"abc"}},
      {uR"(quorvel a"" b)", {u"a", u"b"}},
      {uR"(quorvel a\b c\\d)", {uR"(a\b)", uR"(c\\d)"}},
      {uR"(quorvel C:\dir\)", {uR"(C:\dir\)"}},
      {uR"(quorvel a\"b)", {uR"(a"b)"}},
      {uR"(quorvel a\\"b c")", {uR"(a\b c)"}},
      {uR"(quorvel a\\\"b)", {uR"(a\"b)"}},
      {uR"(quorvel x\\\\"y")", {uR"(x\\y)"}},
      {uR"(quorvel "C:\dir\")", {uR"(C:\dir")"}},
      {uR"(quorvel "C:\dir\\")", {uR"(C:\dir\)"}},
      {uR"(quorvel "a\" b")", {uR"(a" b)"}},
      {uR"(quorvel "a\\)", {uR"(a\\)"}},
      {uR"(quorvel "a""b c" d)", {uR"(a"b c)", u"d"}},
      {uR"(quorvel """")", {uR"(")"}},
      {uR"(quorvel """ x)", {uR"(" x)"}},
      {u"quorvel a\nb", {u"a\nb"}},
  };
  for (const Row& row : rows) {
    // A string cannot be built from a null pointer, so the absent line gets a readable label for
    // the trace.
    const Text16 shown = row.line ? row.line : u"(absent)";
    SCOPED_TRACE(testing::PrintToString(shown));
    const Collected got = collect(row.line);
    EXPECT_EQ(got.arguments, row.arguments);
    EXPECT_EQ(got.line_asked, 1);
    const bool no_line = row.line == nullptr || row.line[0] == 0;
    EXPECT_EQ(got.executable_asked, no_line ? 1 : 0);
  }
}

TEST(SplitCommandLine, AbsentOrEmptyLineIsTheExecutableAlone) {
  // The cast gives both elements one type; a bare nullptr would keep the list's type from being
  // deduced.
  for (const char16_t* line : {static_cast<const char16_t*>(nullptr), u""}) {
    EXPECT_EQ(split_command_line(line, [] { return kExecutable; }),
              std::vector<Text16>{kExecutable});
  }
  // A failed executable-path query leaves an empty program name, still one element.
  EXPECT_EQ(split_command_line(u"", [] { return Text16(); }), std::vector<Text16>{Text16()});
}

// Quotes are dropped and only switch whether a space or tab ends the name. A line that starts with
// a blank has an empty program name, which still takes the first element, so front() is valid for
// all rows.
TEST(SplitCommandLine, ProgramNameIsReadAsAPath) {
  struct Row {
    const char16_t* line;
    Text16 program;
  } rows[] = {
      {uR"("C:\a b\quorvel.exe" run)", uR"(C:\a b\quorvel.exe)"},
      {uR"("C:\dir\"quorvel.exe a)", uR"(C:\dir\quorvel.exe)"},
      {uR"(C:\a"b c"\quorvel.exe x)", uR"(C:\ab c\quorvel.exe)"},
      {uR"(C:\dir\\"x y" z)", uR"(C:\dir\\x y)"},  // a backslash escapes nothing
      {uR"("C:\a b\quorvel.exe)", uR"(C:\a b\quorvel.exe)"},  // the end ends it, quoted or not
      {u" quorvel x", u""},
      {u"\tquorvel", u""},
      {uR"("" a)", u""},
      {u"quorvel\tx", u"quorvel"},
  };
  for (const Row& row : rows) {
    const std::vector<Text16> elements = split_command_line(row.line, [] { return kExecutable; });
    EXPECT_EQ(elements.front(), row.program) << testing::PrintToString(Text16(row.line));
  }
}

// The dropped quote brings the low unit and hi2 together, but low before high forms no pair. Any
// conversion through another encoding could replace such units and fail the comparison.
TEST(SplitCommandLine, KeepsUnpairedSurrogatesUnitForUnit) {
  const char16_t hi = 0xD800, lo = 0xDC00, hi2 = 0xDBFF;
  const Text16 line{u'q', hi, u' ', u'a', lo, u'"', hi2, u' ', u'"', u' ', lo};
  const std::vector<Text16> expected{Text16{u'q', hi}, Text16{u'a', lo, hi2, u' '}, Text16{lo}};
  EXPECT_EQ(split_command_line(line.c_str(), [] { return kExecutable; }), expected);
}

// The longest command line the system allows, holding one long quoted
// argument and then thousands of short ones of every form.
TEST(SplitCommandLine, SplitsTheLongestCommandLine) {
  constexpr std::size_t kLongest = 32767;
  Text16 line = u"quorvel";
  std::vector<Text16> expected{u"quorvel"};

  line += u" \"";
  Text16 long_argument;
  // Each round writes 6 units and reads back 4: three backslashes and a quote become one backslash
  // and a literal quote. As that quote is escaped, the argument stays open and keeps its spaces
  // through all 3000 rounds.
  for (int i = 0; i < 3000; ++i) {
    line += uR"(x \\\")";
    long_argument += uR"(x \")";
  }
  line += u'"';
  expected.push_back(long_argument);

  const struct {
    const char16_t* written;
    const char16_t* read;
  } forms[] = {
      {uR"(a\"b)", uR"(a"b)"}, {uR"("c d")", u"c d"},  {uR"(e\\)", uR"(e\\)"},
      {uR"("")", u""},         {uR"("f\\")", uR"(f\)"}, {uR"(g""h)", u"gh"},
  };
  // A round adds at most 6 units, a space and a form of up to 5, so the loop ends with 32751 to
  // 32756 units. After the tab, 10 to 15 units remain for the last argument, and the subtraction
  // below cannot wrap.
  for (std::size_t i = 0; line.size() < kLongest - 16; ++i) {
    const auto& form = forms[i % std::size(forms)];
    line += u' ';
    line += form.written;
    expected.push_back(form.read);
  }
  line += u'\t';
  expected.emplace_back(kLongest - line.size(), u'z');
  line += expected.back();
  ASSERT_EQ(line.size(), kLongest);

  const std::vector<Text16> got = split_command_line(line.c_str(), [] { return kExecutable; });
  // The sizes must match before the loop indexes both lists, and stopping at the first difference
  // avoids thousands of follow-up failures.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i], expected[i]) << "element " << i;
  }
}

}  // namespace
}  // namespace quorvel
