// A runtime path of 247 to 259 units is handed to the system in its
// extended-length form; the child's command line keeps the path as formed.
#include "harness.hpp"

namespace e2e {
namespace {

class LongRuntimePath : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LongRuntimePath, StartsTheChildWithThePathAsFormed) {
  const std::size_t target = GetParam();
  Scratch scratch;
  const Text16 base = windows_path(scratch.dir());
  const Text16 tail = u"\\python\\python.exe";
  // One padding folder puts the runtime path at exactly the target length.
  const std::ptrdiff_t padding = static_cast<std::ptrdiff_t>(target - base.size() - 1 - tail.size());
  if (padding < 1 || padding > 255) GTEST_SKIP() << "the scratch folder's path is too long here";
  const fs::path root = scratch.dir() / std::string(static_cast<std::size_t>(padding), 'p');
  install("quorvel.exe", root / "bin" / "quorvel.exe");
  install("standin.exe", root / "python" / "python.exe");
  const Text16 runtime_path = windows_path(root / "python" / "python.exe");
  ASSERT_EQ(runtime_path.size(), target);

  Launch l;
  l.application = windows_path(root / "bin" / "quorvel.exe");
  l.command_line = u"\"" + *l.application + u"\" x";
  l.environment = std::vector<Text16>{u"STANDIN_REPORT=" + windows_path(scratch / "report.txt")};
  l.err = Stream::file(scratch / "stderr.txt");
  const Outcome o = run(l, scratch);
  ASSERT_TRUE(o.started);
  EXPECT_EQ(o.code, 0u) << read_bytes(scratch / "stderr.txt");
  const std::optional<Report> r = read_report(scratch / "report.txt");
  ASSERT_TRUE(r) << read_bytes(scratch / "stderr.txt");
  EXPECT_EQ(show(r->command_line), show(u"\"" + runtime_path + u"\" -m quorvel x"));
  EXPECT_EQ(show(r->argv), show(std::vector<Text16>{runtime_path, u"-m", u"quorvel", u"x"}));
}

INSTANTIATE_TEST_SUITE_P(Units, LongRuntimePath, ::testing::Values(247, 251, 255));

}  // namespace
}  // namespace e2e
