// The tools themselves: the driver hands a program exactly what it was told,
// and the stand-in reports exactly what it got. Every other case rests on this.
#include "harness.hpp"

namespace e2e {
namespace {

TEST(Harness, DriverPassesCommandLineEnvironmentAndExitCodeExactly) {
  Scratch scratch;
  const fs::path program = scratch / "standin.exe";
  install("standin.exe", program);
  Launch l;
  l.application = windows_path(program);
  l.command_line = u" odd  \"line\\\" with\" \xD800 lone";
  const Text16 report_entry = u"STANDIN_REPORT=" + windows_path(scratch / "report.txt");
  l.environment = std::vector<Text16>{report_entry, u"b=1", u"A=2", u"STANDIN_EXIT=0xFFFFFFFF"};
  l.out = Stream::file(scratch / "out.txt");
  l.err = Stream::pipe(scratch / "err.txt");
  const Outcome o = run(l, scratch);
  ASSERT_TRUE(o.started);
  EXPECT_EQ(o.code, 0xFFFFFFFFu);
  const auto r = read_report(scratch / "report.txt");
  ASSERT_TRUE(r);
  EXPECT_EQ(show(r->command_line), show(l.command_line));
  ASSERT_GE(r->environment.size(), 4u);
  EXPECT_EQ(show(std::vector<Text16>(r->environment.begin(), r->environment.begin() + 4)),
            show(*l.environment));
  EXPECT_EQ(r->out, "disk");
  EXPECT_EQ(r->err, "pipe");
  EXPECT_EQ(show(r->directory), show(windows_path(fs::current_path())));
}

TEST(Harness, DriverReportsARefusedStart) {
  Scratch scratch;
  Launch l;
  l.application = windows_path(scratch / "absent.exe");
  l.command_line = u"absent.exe";
  const Outcome o = run(l, scratch);
  EXPECT_FALSE(o.started);
  EXPECT_EQ(o.code, 2u);
}

}  // namespace
}  // namespace e2e
