/*
 * Checks how form_application_name turns a path into the name to start, and how check_batch_script
 * refuses batch files. Both take a FullPathFake in place of the system's full-path query; a test
 * may first give it a full form or a failure, then makes one call and compares the result. Most
 * tests also check which names were asked, since skipping the query for some kinds of path is part
 * of the expected behaviour. Table tests build a new fake for each row, so recorded calls and
 * prepared answers do not carry over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "command_line.hpp"
#include "fakes/full_path_fake.hpp"

namespace quorvel {
namespace {

using fakes::FullPathFake;

// A drive path of exactly the given length, ending in python.exe.
Text16 drive_path(std::size_t length) {
  // The drive root takes 3 units and the tail 11, so length 246 gets 232 filler units. The length
  // must be at least 14, because the unsigned subtraction would wrap below that.
  const Text16 tail = uR"(\python.exe)";
  return u"C:\\" + Text16(length - 3 - tail.size(), u'd') + tail;
}

// Keeps the order and any repeats of the calls, so comparing with a one-element list also proves
// that there was no second query.
std::vector<Text16> names_asked(const FullPathFake& fake) {
  std::vector<Text16> names;
  for (const auto& call : fake.calls()) names.push_back(call.name);
  return names;
}

// The rows sit on both sides of each edge: 246 and 260 stay as they are, 247 and 259 gain the
// prefix. Outside that range no query may happen at all; inside it there is exactly one, for the
// unprefixed path, with a first buffer of 512 units.
TEST(FormApplicationName, DrivePathTakesItsExtendedFormOnlyNearTheLimit) {
  struct Row {
    std::size_t length;
    bool prefixed;
  } rows[] = {{246, false}, {247, true}, {259, true}, {260, false}, {300, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    const Text16 path = drive_path(row.length);
    ASSERT_EQ(path.size(), row.length);
    FullPathFake fake;
    const Result<Text16> name = form_application_name(path, fake);
    ASSERT_TRUE(name.ok());
    if (row.prefixed) {
      EXPECT_EQ(name.value(), uR"(\\?\)" + path);
      ASSERT_EQ(fake.calls().size(), 1u);
      EXPECT_EQ(fake.calls()[0].name, path);
      EXPECT_EQ(fake.calls()[0].size, 512u);
    } else {
      EXPECT_EQ(name.value(), path);
      EXPECT_TRUE(fake.calls().empty());
    }
  }
}

// The path is asked without its prefix, and the short form is used only if the answer equals what
// was asked. For "app." the answer has lost the dot, so the short form would name another
// directory and the prefixed path must stay. In the UNC rows the marker is replaced as well:
// \\?\UNC\server becomes \\server.
TEST(FormApplicationName, ExtendedPathDropsItsPrefixOnlyWhenTheSystemAgrees) {
  const Text16 drive = uR"(C:\Tools\app\python\python.exe)";
  const Text16 unc = uR"(\\server\share\app\python\python.exe)";
  const Text16 odd_drive = uR"(C:\Tools\app.\python\python.exe)";
  const Text16 odd_unc = uR"(\\server\share\app \python\python.exe)";
  struct Row {
    Text16 path;
    Text16 asked;
    Text16 full_form;
    Text16 expected;
  } rows[] = {
      {uR"(\\?\)" + drive, drive, drive, drive},
      {uR"(\\?\)" + odd_drive, odd_drive, uR"(C:\Tools\app\python\python.exe)",
       uR"(\\?\)" + odd_drive},
      {uR"(\\?\UNC\server\share\app\python\python.exe)", unc, unc, unc},
      {uR"(\\?\UNC\server\share\app \python\python.exe)", odd_unc,
       uR"(\\server\share\app\python\python.exe)",
       uR"(\\?\UNC\server\share\app \python\python.exe)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.path));
    FullPathFake fake;
    fake.set_full_form(row.asked, row.full_form);
    const Result<Text16> name = form_application_name(row.path, fake);
    ASSERT_TRUE(name.ok());
    EXPECT_EQ(name.value(), row.expected);
    EXPECT_EQ(names_asked(fake), std::vector<Text16>{row.asked});
  }
}

// These are taken as absolute or as outside the drive and UNC extended forms, and are short enough
// to need no prefix, so the result is the input unit for unit.
TEST(FormApplicationName, PathsUsedUnchangedWithoutAsking) {
  const Text16 paths[] = {
      uR"(\\?\GLOBALROOT\Device\HarddiskVolume1\python\python.exe)",
      uR"(\\?\unc\server\share\python.exe)",  // the UNC marker is upper case only
      uR"(\??\C:\Tools\python\python.exe)",
      uR"(\\?\GLOBALROOT\dir/)",  // a slash is no separator here
      uR"(\\server\share\app\python\python.exe)",
      uR"(C:/Tools/python/python.exe)",
      uR"(//server/share/python.exe)",
  };
  for (const Text16& path : paths) {
    FullPathFake fake;
    const Result<Text16> name = form_application_name(path, fake);
    ASSERT_TRUE(name.ok()) << testing::PrintToString(path);
    EXPECT_EQ(name.value(), path);
    EXPECT_TRUE(fake.calls().empty()) << testing::PrintToString(path);
  }
}

TEST(FormApplicationName, LongFullFormGetsThePrefixOfItsKind) {
  const Text16 body(250, u'b');
  struct Row {
    Text16 full_form;
    Text16 expected;
  } rows[] = {
      {uR"(C:\)" + body, uR"(\\?\C:\)" + body},
      {uR"(\\.\pipe\)" + body, uR"(\\?\pipe\)" + body},
      {uR"(\\?\C:\)" + body, uR"(\\?\C:\)" + body},
      {uR"(\?x\)" + body, uR"(\?x\)" + body},
      {uR"(\\server\share\)" + body, uR"(\\?\UNC\server\share\)" + body},
      {uR"(\x\)" + body, uR"(\x\)" + body},
      {uR"(C:/)" + body, uR"(C:/)" + body},  // only a backslash makes the drive form
      // Under 247 units no prefix is added, whatever the form.
      {uR"(C:\)" + Text16(243, u'b'), uR"(C:\)" + Text16(243, u'b')},
      {uR"(\\server\)" + Text16(237, u'b'), uR"(\\server\)" + Text16(237, u'b')},
  };
  const Text16 relative = uR"(python\python.exe)";
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.full_form));
    FullPathFake fake;
    fake.set_full_form(relative, row.full_form);
    const Result<Text16> name = form_application_name(relative, fake);
    ASSERT_TRUE(name.ok());
    EXPECT_EQ(name.value(), row.expected);
    EXPECT_EQ(names_asked(fake), std::vector<Text16>{relative});
  }
}

// Covers a bare name, a name relative to a drive's current directory, and a rooted path without a
// drive; all three depend on the current directory.
TEST(FormApplicationName, PathsThatAreNotAbsoluteAskForTheirFullForm) {
  const Text16 paths[] = {u"python.exe", u"C:python.exe", uR"(\python\python.exe)",
                          uR"(\/python.exe)"};
  for (const Text16& path : paths) {
    FullPathFake fake;
    // Set for \/python.exe too, so a wrong query for that path would show up as a changed result.
    fake.set_full_form(path, uR"(C:\cwd\python.exe)");
    const Result<Text16> name = form_application_name(path, fake);
    ASSERT_TRUE(name.ok());
    // \/ begins with two separators, so it counts as absolute.
    const bool absolute = path == uR"(\/python.exe)";
    EXPECT_EQ(name.value(), absolute ? path : Text16(uR"(C:\cwd\python.exe)"))
        << testing::PrintToString(path);
  }
}

// The full form has 3 + 700 + 11 = 714 units, more than the first buffer of 512 holds. The second
// call must ask for 715, which leaves room for the terminating null. Unlike an absolute drive path
// of 260 units or more, a full form of this length still gets the prefix.
TEST(FormApplicationName, FullFormLongerThanTheFirstBufferIsAskedAgain) {
  const Text16 full = uR"(C:\)" + Text16(700, u'c') + uR"(\python.exe)";
  FullPathFake fake;
  fake.set_full_form(u"python.exe", full);
  const Result<Text16> name = form_application_name(u"python.exe", fake);
  ASSERT_TRUE(name.ok());
  EXPECT_EQ(name.value(), uR"(\\?\)" + full);
  ASSERT_EQ(fake.calls().size(), 2u);
  EXPECT_EQ(fake.calls()[0].size, 512u);
  EXPECT_EQ(fake.calls()[1].size, full.size() + 1);
}

// A missing file name is reported before an embedded null, and both before any query. The row of 7
// units has both faults, a null and a final backslash, and must give kNoFileName. The explicit
// lengths are needed because a string built from the bare literal would end at its first null.
TEST(FormApplicationName, ErrorsComeInTheirOrder) {
  struct Row {
    Text16 path;
    // Zero marks rows whose error comes from the path text alone. The other rows use paths that
    // need a query, and its code must come back unchanged, all 32 bits of it.
    std::uint32_t query_failure;
    Error error;
  } rows[] = {
      {u"", 0, Error::fixed_text(kNoFileName)},
      {uR"(C:\dir\)", 0, Error::fixed_text(kNoFileName)},
      {uR"(C:\dir/)", 0, Error::fixed_text(kNoFileName)},
      {uR"(\\?\C:\dir\)", 0, Error::fixed_text(kNoFileName)},
      {Text16(u"C:\\a\0b\\", 7), 0, Error::fixed_text(kNoFileName)},
      {Text16(u"C:\\a\0b.exe", 10), 0, Error::fixed_text(kNulInPath)},
      {Text16(u"\\\\?\\C:\\a\0", 9), 0, Error::fixed_text(kNulInPath)},
      {drive_path(250), 3, Error::os(3)},
      {uR"(\\?\C:\python.exe)", 0x80070005u, Error::os(0x80070005u)},
      {uR"(\\?\UNC\server\share\python.exe)", 5, Error::os(5)},
  };
  for (const Row& row : rows) {
    FullPathFake fake;
    fake.fail_with(row.query_failure);
    const Result<Text16> name = form_application_name(row.path, fake);
    ASSERT_FALSE(name.ok()) << testing::PrintToString(row.path);
    EXPECT_EQ(name.error(), row.error) << testing::PrintToString(row.path);
    if (row.query_failure == 0) EXPECT_TRUE(fake.calls().empty());
  }
}

TEST(CheckBatchScript, RefusesScriptsByTheEndOfTheFullForm) {
  struct Row {
    Text16 name;
    Text16 full_form;  // empty: no query expected
    bool refused;
  } rows[] = {
      {uR"(C:\x\RUN.BAT)", uR"(C:\x\RUN.BAT)", true},
      {uR"(C:\x\run.cmd)", uR"(C:\x\run.cmd)", true},
      {uR"(C:\x\run.bat.)", uR"(C:\x\run.bat)", true},  // the system drops the trailing dot
      {uR"(C:\x\python.exe)", uR"(C:\x\python.exe)", false},
      {uR"(C:\x\run.bat\python.exe)", uR"(C:\x\run.bat\python.exe)", false},
      {u"a", u"a", false},
      {uR"(\\?\C:\x\run.Bat)", u"", true},
      {uR"(\??\C:\x\run.cmd)", u"", true},
      {uR"(\\?\C:\x\run.bat.)", u"", false},
      {uR"(\\?\C:\x\python.exe)", u"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.name));
    FullPathFake fake;
    if (!row.full_form.empty()) fake.set_full_form(row.name, row.full_form);
    const Result<void> checked = check_batch_script(row.name, fake);
    EXPECT_EQ(checked.ok(), !row.refused);
    if (row.refused) EXPECT_EQ(checked.error(), Error::os(193));
    // A query, where one is expected, must be made once and with the name exactly as it was passed
    // in.
    const std::vector<Text16> asked =
        row.full_form.empty() ? std::vector<Text16>{} : std::vector<Text16>{row.name};
    EXPECT_EQ(names_asked(fake), asked);
  }
}

// The name ends in .exe and would pass, so the error can only come from the query.
TEST(CheckBatchScript, QueryFailureIsItsError) {
  FullPathFake fake;
  fake.fail_with(206);
  const Result<void> checked = check_batch_script(uR"(C:\x\python.exe)", fake);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), Error::os(206));
}

}  // namespace
}  // namespace quorvel
