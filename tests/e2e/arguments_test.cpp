// The launcher's own command line, as a caller or a careless tool wrote it,
// reaches the module as the launcher's split reads it: the stand-in's argument
// vector and its raw command line are both compared.
#include "harness.hpp"

namespace e2e {
namespace {

struct ArgumentCase {
  const char* name;
  Text16 caller_line;             // the launcher's whole command line
  std::vector<Text16> arguments;  // what the module must receive after -m quorvel
  Text16 child_tail;              // the child's command line after "-m quorvel"
};

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class Arguments : public Delivery, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(Arguments, ReachTheChildAsTheLauncherSplitsThem) {
  const ArgumentCase& c = GetParam();
  Launch l = launch();
  l.command_line = c.caller_line;
  const Outcome o = run(l, scratch_);
  ASSERT_TRUE(o.started);
  ASSERT_EQ(o.code, 0u) << o.err;
  const Report r = report();
  const Text16 runtime_path = windows_path(runtime());
  EXPECT_EQ(show(r.command_line), show(u"\"" + runtime_path + u"\" -m quorvel" + c.child_tail));
  std::vector<Text16> argv{runtime_path, u"-m", u"quorvel"};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  EXPECT_EQ(show(r.argv), show(argv));
}

// Lines that quoting by a caller produces: the arguments come through unchanged.
INSTANTIATE_TEST_SUITE_P(
    AsQuoted, Arguments,
    ::testing::Values(
        ArgumentCase{"plain", u"quorvel build x", {u"build", u"x"}, u" build x"},
        ArgumentCase{"spaces", u"quorvel \"two words\" x", {u"two words", u"x"},
                     u" \"two words\" x"},
        ArgumentCase{"tab", u"quorvel \"a\tb\"", {u"a\tb"}, u" \"a\tb\""},
        ArgumentCase{"line_feed", u"quorvel a\nb", {u"a\nb"}, u" a\nb"},
        ArgumentCase{"quotes", u"quorvel a\\\"b \"say \\\"hi\\\"\"", {u"a\"b", u"say \"hi\""},
                     u" a\\\"b \"say \\\"hi\\\"\""},
        ArgumentCase{"trailing_backslashes", u"quorvel \"C:\\My Files\\\\\" C:\\dir\\",
                     {u"C:\\My Files\\", u"C:\\dir\\"}, u" \"C:\\My Files\\\\\" C:\\dir\\"},
        ArgumentCase{"empty", u"quorvel \"\" x \"\"", {u"", u"x", u""}, u" \"\" x \"\""},
        ArgumentCase{"option_like", u"quorvel --help -m -c /?", {u"--help", u"-m", u"-c", u"/?"},
                     u" --help -m -c /?"},
        ArgumentCase{"non_ascii", u"quorvel \u00E9t\u00E9 \U0001F600", {u"\u00E9t\u00E9", u"\U0001F600"},
                     u" \u00E9t\u00E9 \U0001F600"},
        ArgumentCase{"white_space_between_and_after", u"quorvel  build\t--verbose  ",
                     {u"build", u"--verbose"}, u" build --verbose"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines that no caller's quoting produces.
INSTANTIATE_TEST_SUITE_P(
    Unusual, Arguments,
    ::testing::Values(
        ArgumentCase{"leading_white_space", u" quorvel x", {u"quorvel", u"x"}, u" quorvel x"},
        ArgumentCase{"quoted_program_ending_in_backslash", u"\"C:\\dir\\\"quorvel.exe a", {u"a"}, u" a"},
        ArgumentCase{"quotes_inside_program_name", u"C:\\a\"b c\"\\quorvel.exe x", {u"x"}, u" x"},
        ArgumentCase{"odd_backslash_run_before_quote", u"quorvel a\\\\\\\"b", {u"a\\\"b"},
                     u" a\\\\\\\"b"},
        ArgumentCase{"even_backslash_run_before_quote", u"quorvel a\\\\\"b c\"", {u"a\\b c"},
                     u" \"a\\b c\""},
        ArgumentCase{"backslashes_before_closing_quote", u"quorvel x\\\\\\\\\"y\"", {u"x\\\\y"},
                     u" x\\\\y"},
        ArgumentCase{"escaped_quote_at_quoted_end", u"quorvel \"C:\\dir\\\"", {u"C:\\dir\""},
                     u" C:\\dir\\\""},
        ArgumentCase{"unbalanced_quote", u"quorvel \"a b", {u"a b"}, u" \"a b\""},
        ArgumentCase{"lone_quote", u"quorvel \"", {u""}, u" \"\""},
        ArgumentCase{"doubled_quote_inside_quotes", u"quorvel \"a\"\"b c\" d", {u"a\"b c", u"d"},
                     u" \"a\\\"b c\" d"},
        ArgumentCase{"four_quotes", u"quorvel \"\"\"\"", {u"\""}, u" \\\""},
        ArgumentCase{"three_quotes_then_text", u"quorvel \"\"\" x", {u"\" x"}, u" \"\\\" x\""},
        ArgumentCase{"empty_quotes_glued", u"quorvel a\"\" b", {u"a", u"b"}, u" a b"},
        ArgumentCase{"glued_quoted_run", u"quorvel a\"b c\"d", {u"ab cd"}, u" \"ab cd\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Delivery, ChildLineOfExactlyTheSystemLimitArrivesWhole) {
  const Text16 runtime_path = windows_path(runtime());
  const Text16 head = u"\"" + runtime_path + u"\" -m quorvel";
  // Arguments that need quoting and escaping, then a filler that takes the
  // child's line to 32,766 units, the most that a command line may hold.
  const std::vector<Text16> arguments{u"a b", u"q\"q", u"tail\\ \\"};
  const Text16 quoted = u" \"a b\" q\\\"q \"tail\\ \\\\\"";
  const std::size_t filler = 32766 - head.size() - quoted.size() - 1;
  const Text16 last(filler, u'x');
  Launch l = launch(u" \"a b\" q\\\"q \"tail\\ \\\\\" " + last);
  const Outcome o = run(l, scratch_);
  ASSERT_TRUE(o.started);
  ASSERT_EQ(o.code, 0u) << o.err;
  const Report r = report();
  EXPECT_EQ(r.command_line.size(), 32766u);
  EXPECT_TRUE(r.command_line == head + quoted + u" " + last) << "the child's line differs";
  ASSERT_EQ(r.argv.size(), 7u);
  EXPECT_EQ(show(std::vector<Text16>(r.argv.begin() + 3, r.argv.begin() + 6)), show(arguments));
  EXPECT_TRUE(r.argv[6] == last);
}

}  // namespace
}  // namespace e2e
