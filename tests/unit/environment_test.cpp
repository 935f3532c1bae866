#include "environment.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {
namespace {

using namespace std::literals;

// Shows every unit, NULs and surrogates included, so that a failing block
// can be read.
std::string shown(View16 text) {
  std::string out;
  for (const char16_t c : text) {
    if (c == u'\0') {
      out += "\\0";
    } else if (c == u'\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      static const char digits[] = "0123456789ABCDEF";
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += digits[(c >> shift) & 0xF];
    }
  }
  return out;
}

// What the launcher run records on every start.
const std::vector<Text16> kLauncherRemovals = {u"PYTHONHOME", u"PYTHONPATH"};

Text16 join(std::initializer_list<View16> parts) {
  Text16 out;
  for (const View16 part : parts) out += part;
  return out;
}

Text16 child_block(View16 launcher_block, const std::vector<Text16>& removed,
                   NameCompare compare = ascii_fold_compare) {
  return build_environment_block(capture_environment(launcher_block.data(), removed, compare));
}

TEST(AsciiFoldCompare, FoldsAsciiLettersOnlyAndPutsPrefixFirst) {
  struct Case {
    View16 a;
    View16 b;
    int sign;
  } cases[] = {
      {u"", u"", 0},
      {u"PythonHome", u"PYTHONHOME", 0},
      {u"pythonpath", u"PYTHONPATH", 0},
      {u"az", u"AZ", 0},
      {u"PYTHONHOME", u"PYTHONHOME2", -1},
      {u"", u"A", -1},
      {u"a", u"B", -1},
      {u"B", u"a", 1},
      {u"_X", u"windir", 1},  // "_" lies between the upper and the lower case letters
      {u"=C:", u"1A", 1},
      {u"=C:", u"ALLUSERSPROFILE", -1},
      {u"PATHEXT", u"Path", 1},
      {u"\u00E4", u"\u00C4", 1},  // no folding beyond ASCII
      {u"\uFFFF", u"z", 1},       // numeric value of the unit, not its sign
  };
  for (const auto& c : cases) {
    const int got = ascii_fold_compare(c.a, c.b);
    const int sign = (got > 0) - (got < 0);
    EXPECT_EQ(sign, c.sign) << shown(c.a) << " vs " << shown(c.b);
    const int back = ascii_fold_compare(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << shown(c.b) << " vs " << shown(c.a);
  }
}

TEST(ChildEnvironment, LauncherBlockBecomesOrderedMergedFilteredBlock) {
  struct Case {
    View16 launcher;
    View16 child;
  } cases[] = {
      {u"Path=C:\\Windows\0PYTHONPATH=D:\\lib\0TEMP=C:\\Temp\0PYTHONHOME=D:\\py\0\0"sv,
       u"Path=C:\\Windows\0TEMP=C:\\Temp\0\0"sv},
      {u"PythonHome=C:\\py\0pythonpath=x\0PYTHONHOME2=y\0\0"sv, u"PYTHONHOME2=y\0\0"sv},
      {u"windir=C:\\Windows\0ALLUSERSPROFILE=C:\\ProgramData\0_X=1\0=C:=C:\\work\0" u"1A=2\0\0"sv,
       u"1A=2\0=C:=C:\\work\0ALLUSERSPROFILE=C:\\ProgramData\0windir=C:\\Windows\0_X=1\0\0"sv},
      {u"PATHEXT=.COM\0Path=C:\\x\0\0"sv, u"Path=C:\\x\0PATHEXT=.COM\0\0"sv},
      {u"Foo=1\0FOO=2\0foo=3\0\0"sv, u"Foo=3\0\0"sv},
      {u"Foo=1\0BAR=x\0fOO=2\0\0"sv, u"BAR=x\0Foo=2\0\0"sv},
      {u"NOEQUALS\0=C:\0X=\0A=b=c\0\0"sv, u"A=b=c\0X=\0\0"sv},
      {u"==x\0\0"sv, u"==x\0\0"sv},
      {u"B=1\0a=2\0\0"sv, u"a=2\0B=1\0\0"sv},
      {u"\0\0"sv, u"\0\0"sv},
      {u"\0"sv, u"\0\0"sv},
      {u"PYTHONHOME=a\0pythonHome=b\0PythonPath=c\0\0"sv, u"\0\0"sv},
      {u"Z\0\0"sv, u"\0\0"sv},
  };
  for (const auto& c : cases) {
    EnvironmentMap map = capture_environment(c.launcher.data(), kLauncherRemovals,
                                             ascii_fold_compare);
    const Text16 block = build_environment_block(std::move(map));
    EXPECT_EQ(shown(block), shown(c.child)) << "launcher block: " << shown(c.launcher);
    EXPECT_TRUE(map.empty()) << "the map is consumed: " << shown(c.launcher);
  }
}

TEST(ChildEnvironment, NullBlockGivesEmptyEnvironment) {
  EnvironmentMap map = capture_environment(nullptr, kLauncherRemovals, ascii_fold_compare);
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(shown(build_environment_block(std::move(map))), shown(u"\0\0"sv));
}

TEST(ChildEnvironment, NamesAndValuesPassUnitForUnit) {
  const View16 high(u"\xD83D", 1), low(u"\xDE00", 1);
  // An unpaired high surrogate in a name, a lone low one in a value, a pair
  // (outside the Basic Multilingual Plane), empty values, values holding "="
  // and white space that must not be trimmed.
  const Text16 launcher = join({u"N", high, u"=v", low, u"\0"sv, u"EMPTY=\0"sv, u"EQ==a==\0"sv,
                                u"PAIR=", high, low, u"\0"sv, u" SP = x \0"sv, u"=D:=\0"sv,
                                u"\0"sv});
  const Text16 expected = join({u" SP = x \0"sv, u"=D:=\0"sv, u"EMPTY=\0"sv, u"EQ==a==\0"sv, u"N",
                                high, u"=v", low, u"\0"sv, u"PAIR=", high, low, u"\0"sv, u"\0"sv});
  EXPECT_EQ(shown(child_block(launcher, kLauncherRemovals)), shown(expected));
}

TEST(ChildEnvironment, RemovedNamesThatMatchNothingChangeNothing) {
  const View16 launcher = u"PYTHON=c\0PYTHONHOME2=a\0XPYTHONPATH=b\0\0"sv;
  const std::vector<Text16> removed = {u"PYTHONHOME", u"PYTHONPATH", u"", u"=", u"PYTHONHOME"};
  EXPECT_EQ(shown(child_block(launcher, removed)), shown(launcher));
}

// Folds U+00E4 onto U+00C4 besides the ASCII letters, as the system's
// uppercase mapping does.
int fold_a_umlaut(View16 a, View16 b) {
  const auto fold = [](char16_t c) -> char16_t {
    if (c == 0x00E4) return 0x00C4;
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  };
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const char16_t x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

TEST(ChildEnvironment, MapUsesTheComparisonItIsGiven) {
  // Merging: "\u00C4X" and "\u00E4x" are one name under the given comparison
  // only. Ordering: folded, "\u00E4z" sorts before "\u00C5"; unfolded, after
  // it. Removal: "\u00E4Y" removes "\u00C4Y".
  const View16 launcher = u"\u00C4X=1\0\u00C5=2\0\u00E4x=3\0\u00C4Y=4\0\u00E4z=5\0\0"sv;
  const std::vector<Text16> removed = {u"\u00E4Y"};
  EXPECT_EQ(shown(child_block(launcher, removed, fold_a_umlaut)),
            shown(u"\u00C4X=3\0\u00E4z=5\0\u00C5=2\0\0"sv));
  EXPECT_EQ(shown(child_block(launcher, removed, ascii_fold_compare)),
            shown(u"\u00C4X=1\0\u00C4Y=4\0\u00C5=2\0\u00E4x=3\0\u00E4z=5\0\0"sv));
}

}  // namespace
}  // namespace quorvel
