// The child's environment: the launcher's block without PYTHONHOME and
// PYTHONPATH in any case, sorted and merged by the system's case-blind name
// order, entries without "=" left out.
#include <algorithm>

#include "harness.hpp"

namespace e2e {
namespace {

using Environment = Delivery;

TEST_F(Environment, ChildGetsTheCallersBlockCleanedSortedAndMerged) {
  const Text16 report_entry = environment().front();
  const std::vector<Text16> given{
      report_entry,  u"Foo=1",         u"=C:=C:\\work",   u"NOEQUALS",       u"VAL=b=c",
      u"FOO=2",      u"X=",            u"PythonHome=C:\\py", u"pythonPATH=x", u"PYTHONHOME2=y",
      u"XPYTHONPATH=z", u"foo=3",      u"\u00C4x=1",      u"_X=1",           u"1A=2",
      u"windir=C:\\Windows", u"\u00E4x=2", u"B=1",        u"a=2",            u"PYTHONPATH=D:\\lib"};
  const std::vector<Text16> expected{
      u"1A=2",       u"=C:=C:\\work",  u"a=2",            u"B=1",            u"Foo=3",
      u"PYTHONHOME2=y", report_entry,  u"VAL=b=c",        u"windir=C:\\Windows", u"X=",
      u"XPYTHONPATH=z", u"_X=1",       u"\u00C4x=2"};

  // What Wine adds of its own to a block that a process is given: learnt from
  // the stand-in started directly with the same block.
  Scratch direct;
  const fs::path program = direct / "standin.exe";
  install("standin.exe", program);
  Launch calibration;
  calibration.application = windows_path(program);
  calibration.command_line = u"standin";
  calibration.environment = given;
  ASSERT_EQ(run(calibration, direct).code, 0u);
  const auto seen = read_report(report_file());
  ASSERT_TRUE(seen);
  ASSERT_GE(seen->environment.size(), given.size());
  ASSERT_EQ(show(std::vector<Text16>(seen->environment.begin(),
                                     seen->environment.begin() + given.size())),
            show(given))
      << "Wine changed the given block itself";
  const std::vector<Text16> wine_own(seen->environment.begin() + given.size(),
                                     seen->environment.end());
  fs::remove(report_file());

  Launch l = launch();
  l.environment = given;
  const Outcome o = run(l, scratch_);
  ASSERT_TRUE(o.started);
  ASSERT_EQ(o.code, 0u) << o.err;
  std::vector<Text16> child = report().environment;
  for (const Text16& entry : wine_own) {
    EXPECT_NE(std::find(child.begin(), child.end(), entry), child.end())
        << "Wine's own " << show(entry) << " did not reach the child";
    child.erase(std::remove(child.begin(), child.end(), entry), child.end());
  }
  EXPECT_EQ(show(child), show(expected)) << "Wine's own entries: " << show(wine_own);
}

}  // namespace
}  // namespace e2e
