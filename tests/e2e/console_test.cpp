// A localized failure line: exact UTF-8 in a file, and the right characters
// on a real console whether its output code page is the OEM one or UTF-8.
#include <algorithm>

#include "harness.hpp"

namespace e2e {
namespace {

// Wine takes the UI language from LC_MESSAGES and the code pages from
// LC_CTYPE: this pair gives Russian messages on a console in code page 437.
const std::vector<std::string> kJapanese{"LC_ALL=ja_JP.UTF-8"};
const std::vector<std::string> kRussianOn437{"LC_ALL=", "LC_CTYPE=C.UTF-8",
                                             "LC_MESSAGES=ru_RU.UTF-8"};

class Localized : public Delivery {
 protected:
  // The launcher's failure line for the missing runtime, without its line
  // feed, in the language that these locale settings select.
  std::string expected_line(const std::vector<std::string>& host_env) {
    fs::remove(runtime());
    const Text16 message = system_message(2, scratch_, host_env);
    EXPECT_TRUE(std::any_of(message.begin(), message.end(), [](char16_t c) { return c > 0x7F; }))
        << "Wine gave no localized message: " << show(message);
    return "Failed to start Python process: " + error_text(message, 2);
  }
};

TEST_F(Localized, FailureLineInAFileIsExactUtf8) {
  const std::string line = expected_line(kJapanese);
  Launch l = launch();
  l.host_env = kJapanese;
  const Outcome o = run(l, scratch_);
  ASSERT_TRUE(o.started);
  EXPECT_EQ(o.code, 1u);
  EXPECT_EQ(o.err, line + "\n");
}

class LocalizedConsole : public Localized, public ::testing::WithParamInterface<unsigned> {};

TEST_P(LocalizedConsole, ShowsTheRightCharacters) {
  const std::string line = expected_line(kRussianOn437);
  Launch l = launch();
  l.host_env = kRussianOn437;
  l.err = Stream::inherit();
  l.output_code_page = GetParam() == 65001 ? 65001 : 0;
  Outcome o;
  const std::string shown = run_in_terminal(l, scratch_, o);
  ASSERT_TRUE(o.started);
  EXPECT_EQ(o.code, 1u);
  EXPECT_EQ(o.console_code_page, GetParam());
  // The console ends each line with a carriage return of its own, which the
  // capture drops with the escape sequences.
  EXPECT_NE(shown.find(line + "\n"), std::string::npos) << "the terminal showed: " << shown;
}

INSTANTIATE_TEST_SUITE_P(CodePages, LocalizedConsole, ::testing::Values(437u, 65001u),
                         [](const auto& info) { return "cp" + std::to_string(info.param); });

}  // namespace
}  // namespace e2e
