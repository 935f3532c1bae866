// Where the launcher looks for the runtime, and what the child is given on
// the main road.
#include <unistd.h>

#include "harness.hpp"

namespace e2e {
namespace {

using DeliveryRun = Delivery;

TEST_F(DeliveryRun, NoArgumentsStartsTheRuntimeOnTheModule) {
  const Outcome o = run(launch(), scratch_);
  ASSERT_TRUE(o.started);
  EXPECT_EQ(o.code, 0u);
  EXPECT_EQ(o.err, "");
  const Report r = report();
  const Text16 runtime_path = windows_path(runtime());
  EXPECT_EQ(show(r.command_line), show(u"\"" + runtime_path + u"\" -m quorvel"));
  EXPECT_EQ(show(r.argv), show(std::vector<Text16>{runtime_path, u"-m", u"quorvel"}));
}

TEST_F(DeliveryRun, RenamedLauncherStartsTheSameRuntimeAndModule) {
  const fs::path renamed = root() / "bin" / "other-name.exe";
  fs::rename(launcher(), renamed);
  Launch l = launch();
  l.application = windows_path(renamed);
  l.command_line = u"\"" + windows_path(renamed) + u"\" x";
  const Outcome o = run(l, scratch_);
  ASSERT_TRUE(o.started);
  EXPECT_EQ(o.code, 0u);
  EXPECT_EQ(show(report().command_line),
            show(u"\"" + windows_path(runtime()) + u"\" -m quorvel x"));
}

TEST_F(DeliveryRun, ForwardSlashesInTheCallersPathStillFindTheRuntime) {
  Text16 slashed = windows_path(launcher());
  for (char16_t& c : slashed)
    if (c == u'\\') c = u'/';
  Launch l = launch();
  l.application = slashed;
  l.command_line = slashed + u" a";
  const Outcome o = run(l, scratch_);
  ASSERT_TRUE(o.started);
  EXPECT_EQ(o.code, 0u) << o.err;
  const Report r = report();
  ASSERT_EQ(r.argv.size(), 4u) << show(r.argv);
  EXPECT_EQ(show(r.argv[0]), show(windows_path(runtime())));
  EXPECT_EQ(show(std::vector<Text16>(r.argv.begin() + 1, r.argv.end())),
            show(std::vector<Text16>{u"-m", u"quorvel", u"a"}));
}

// The exact failure line for a start that the system refuses with `code`.
std::string start_failure(std::uint32_t code, const Scratch& scratch) {
  return "Failed to start Python process: " +
         error_text(system_message(code, scratch), static_cast<std::int32_t>(code)) + "\n";
}

TEST_F(DeliveryRun, MissingRuntimeFileFailsWithSystemError2) {
  fs::remove(runtime());
  const Outcome o = run(launch(u" a"), scratch_);
  ASSERT_TRUE(o.started);
  EXPECT_EQ(o.code, 1u);
  EXPECT_EQ(o.err, start_failure(2, scratch_));
}

TEST_F(DeliveryRun, MissingRuntimeFolderFailsWithSystemError3) {
  fs::remove_all(root() / "python");
  const Outcome o = run(launch(), scratch_);
  ASSERT_TRUE(o.started);
  EXPECT_EQ(o.code, 1u);
  EXPECT_EQ(o.err, start_failure(3, scratch_));
}

// A drive letter of the prefix that names a scratch folder, for as long as
// the test runs. Each test uses its own letter, since tests run in parallel.
class MappedDrive {
 public:
  MappedDrive(char letter, const fs::path& target)
      : link_(wine_prefix() / "dosdevices" / (std::string(1, letter) + ":")) {
    std::error_code ignored;
    fs::remove(link_, ignored);
    fs::create_directory_symlink(target, link_);
  }
  ~MappedDrive() {
    std::error_code ignored;
    fs::remove(link_, ignored);
  }
  MappedDrive(const MappedDrive&) = delete;
  MappedDrive& operator=(const MappedDrive&) = delete;

 private:
  fs::path link_;
};

TEST_F(DeliveryRun, LauncherInADriveRootFailsWithoutStartingAChild) {
  const fs::path drive = scratch_ / "drive-root";
  install("quorvel.exe", drive / "quorvel.exe");
  // A runtime where a careless parent rule would look for it.
  install("standin.exe", drive / "python" / "python.exe");
  MappedDrive mapped('q', drive);
  Launch l = launch(u" a");
  l.application = u"Q:\\quorvel.exe";
  l.command_line = u"Q:\\quorvel.exe a";
  const Outcome o = run(l, scratch_);
  ASSERT_TRUE(o.started);
  EXPECT_EQ(o.code, 1u);
  EXPECT_EQ(o.err, "Error: Unable to determine parent directory of executable.\n");
  EXPECT_FALSE(child_ran());
}

TEST_F(DeliveryRun, LauncherOneLevelBelowADriveRootUsesTheDrivesRuntime) {
  const fs::path drive = scratch_ / "drive-below";
  install("quorvel.exe", drive / "bin" / "quorvel.exe");
  install("standin.exe", drive / "python" / "python.exe");
  MappedDrive mapped('r', drive);
  Launch l = launch();
  l.application = u"R:\\bin\\quorvel.exe";
  l.command_line = u"R:\\bin\\quorvel.exe x";
  const Outcome o = run(l, scratch_);
  ASSERT_TRUE(o.started);
  EXPECT_EQ(o.code, 0u) << o.err;
  const Report r = report();
  EXPECT_EQ(show(r.command_line), show(u"\"R:\\python\\python.exe\" -m quorvel x"));
  EXPECT_EQ(show(r.argv), show(std::vector<Text16>{u"R:\\python\\python.exe", u"-m", u"quorvel", u"x"}));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A runtime path of 247 to 259 units is handed to the system in its
// extended-length form; the child's command line still holds it as formed.
// Wine starts no program whose name exceeds 259 units, its "\\?\" included,
// so 255 is the longest runtime path that can be run here.
class LongRuntimePath : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LongRuntimePath, StartsTheRuntimeAndQuotesThePathAsFormed) {
  Scratch scratch;
  const std::size_t base = windows_path(scratch.dir()).size() + 1;
  const std::size_t tail = std::string("\\python\\python.exe").size();
  const fs::path root = scratch / std::string(GetParam() - base - tail, 'd');
  install("quorvel.exe", root / "bin" / "quorvel.exe");
  install("standin.exe", root / "python" / "python.exe");
  const Text16 runtime_path = windows_path(root / "python" / "python.exe");
  ASSERT_EQ(runtime_path.size(), GetParam());

  Launch l;
  l.application = windows_path(root / "bin" / "quorvel.exe");
  l.command_line = u"quorvel a";
  l.environment = std::vector<Text16>{u"STANDIN_REPORT=" + windows_path(scratch / "report.txt")};
  l.err = Stream::file(scratch / "stderr.txt");
  const Outcome o = run(l, scratch);
  ASSERT_TRUE(o.started);
  ASSERT_EQ(o.code, 0u) << o.err;
  const auto r = read_report(scratch / "report.txt");
  ASSERT_TRUE(r);
  EXPECT_EQ(show(r->command_line), show(u"\"" + runtime_path + u"\" -m quorvel a"));
  EXPECT_EQ(show(r->argv), show(std::vector<Text16>{runtime_path, u"-m", u"quorvel", u"a"}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongRuntimePath, ::testing::Values(246u, 247u, 255u),
                         [](const auto& info) { return "units_" + std::to_string(info.param); });

}  // namespace
}  // namespace e2e
