/*
 * Checks the path functions against tables of inputs and expected results, with one loop per
 * table. read_head measures the prefix, root and leading dot of a path, parent_of cuts a leading
 * part out of the same text, and join puts a further name behind a base. The first test applies
 * parent_of twice and sets the result beside runtime_path_for, so its rows tie the steps together.
 * The later tests pin the three functions one at a time.
 */
#include "path.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace quorvel {
namespace {

// Makes both sides of a comparison owning strings of one type. An absent view stays absent, which
// keeps "no parent" apart from "an empty parent".
std::optional<Text16> owned(std::optional<View16> view) {
  if (!view) return std::nullopt;
  return Text16(*view);
}

// SCOPED_TRACE needs something it can stream, which UTF-16 text is not, so gtest's printer turns
// the path into a std::string first.
std::string shown(View16 path) { return testing::PrintToString(Text16(path)); }

// The launcher lives in DELIVERY\bin\: the delivery root is two parents up.
TEST(RuntimePath, FromTheExecutablePath) {
  struct Case {
    View16 executable;
    std::optional<View16> delivery_root;
    std::optional<View16> runtime;
  } cases[] = {
      {uR"(C:\a\b\x.exe)", uR"(C:\a)", uR"(C:\a\python\python.exe)"},
      {uR"(C:\a\x.exe)", uR"(C:\)", uR"(C:\python\python.exe)"},
      {uR"(C:\x.exe)", std::nullopt, std::nullopt},
      {uR"(\\server\share\a\x.exe)", uR"(\\server\share\)", uR"(\\server\share\python\python.exe)"},
      {uR"(\\server\share\x.exe)", std::nullopt, std::nullopt},
      {uR"(\\?\C:\a\b\x.exe)", uR"(\\?\C:\a)", uR"(\\?\C:\a\python\python.exe)"},
      {uR"(\\?\C:\a\x.exe)", uR"(\\?\C:\)", uR"(\\?\C:\python\python.exe)"},
      {uR"(\\?\C:\x.exe)", std::nullopt, std::nullopt},
      {uR"(\\?\UNC\server\share\a\x.exe)", uR"(\\?\UNC\server\share\)",
       uR"(\\?\UNC\server\share\python\python.exe)"},
      {uR"(\\?\UNC\server\share\x.exe)", std::nullopt, std::nullopt},
      {uR"(\\.\C:\a\b\x.exe)", uR"(\\.\C:\a)", uR"(\\.\C:\a\python\python.exe)"},
      {uR"(\\.\C:\x.exe)", std::nullopt, std::nullopt},
      {uR"(C:/a/b/x.exe)", uR"(C:/a)", uR"(C:/a\python\python.exe)"},
      {uR"(//server/share/a/x.exe)", uR"(//server/share/)", uR"(//server/share/python\python.exe)"},
      {uR"(C:\a\b\\x.exe)", uR"(C:\a)", uR"(C:\a\python\python.exe)"},
      {uR"(C:\a\b\.\x.exe)", uR"(C:\a)", uR"(C:\a\python\python.exe)"},
      {uR"(C:\a\..\x.exe)", uR"(C:\a)", uR"(C:\a\python\python.exe)"},
      {uR"(\\?\C:\a\\b\c\x.exe)", uR"(\\?\C:\a\\b)", uR"(\\?\C:\a\b\python\python.exe)"},
      {uR"(\\?\C:\a\.\c\x.exe)", uR"(\\?\C:\a\.)", uR"(\\?\C:\a\.\python\python.exe)"},
      {uR"(\\?\unc\server\share\x.exe)", uR"(\\?\unc\server)", uR"(\\?\unc\server\python\python.exe)"},
      {uR"(\\?\C:/a/b/x.exe)", std::nullopt, std::nullopt},
      {u"", std::nullopt, std::nullopt},
      // Units beyond ASCII, unpaired surrogates too, are ordinary text.
      {u"C:\\\u00E9\xD800\\b\\x.exe", u"C:\\\u00E9\xD800", u"C:\\\u00E9\xD800\\python\\python.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.executable));
    const std::optional<View16> directory = parent_of(c.executable);
    // The second step needs the first one's value, and dereferencing an absent optional is
    // undefined.
    const std::optional<View16> root = directory ? parent_of(*directory) : std::nullopt;
    EXPECT_EQ(owned(root), owned(c.delivery_root));
    // The runtime is not always the root's text with a tail. For \\?\C:\a\\b\c\x.exe the root
    // keeps the doubled backslash, while the runtime path is rebuilt without it.
    EXPECT_EQ(runtime_path_for(c.executable), owned(c.runtime));
  }
}

TEST(ParentOf, IsALeadingPartOrNone) {
  struct Case {
    View16 path;
    std::optional<View16> parent;
  } cases[] = {
      {uR"(C:\a\b\)", uR"(C:\a)"},
      {uR"(C:\a\b\.)", uR"(C:\a)"},
      {uR"(C:\a\b\.\\.\)", uR"(C:\a)"},
      {uR"(\\?\C:\a\b\.)", uR"(\\?\C:\a\b)"},
      {uR"(C:a\b)", uR"(C:a)"},
      {uR"(C:a)", uR"(C:)"},
      {uR"(C:.\a)", uR"(C:.)"},
      {uR"(a\b)", uR"(a)"},
      {uR"(a)", u""},
      {uR"(.\a)", uR"(.)"},
      {uR"(.)", u""},
      {uR"(.\)", u""},
      {uR"(\\server\share\a)", uR"(\\server\share\)"},
      {uR"(\\server\share)", std::nullopt},
      {uR"(\\server\share\)", std::nullopt},
      {uR"(\\?\C:\)", std::nullopt},
      {uR"(\\?\UNC\server\share\)", std::nullopt},
      {uR"(\\.\C:\)", std::nullopt},
      {uR"(C:)", std::nullopt},
      {uR"(C:.)", std::nullopt},
      {uR"(\\?\C:)", std::nullopt},
      {uR"(\)", std::nullopt},
      {uR"(\\\)", std::nullopt},
      {u"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.path));
    const std::optional<View16> parent = parent_of(c.path);
    EXPECT_EQ(owned(parent), owned(c.parent));
    // owned() compares contents, which a copy would satisfy too. The address shows that the view
    // starts at the path's own first unit, even when the parent is empty.
    if (parent) EXPECT_EQ(parent->data(), c.path.data()) << "the parent must not be a copy";
  }
}

TEST(Join, InsertsOneBackslashOrRebuildsAnExtendedPath) {
  struct Case {
    View16 base;
    View16 joined;
  } cases[] = {
      {uR"(C:)", uR"(C:python)"},
      {uR"(C:\)", uR"(C:\python)"},
      {uR"(C:/a)", uR"(C:/a\python)"},
      {uR"(C:/a/)", uR"(C:/a/python)"},
      {uR"(\\server\share)", uR"(\\server\share\python)"},
      {u"", uR"(python)"},
      {uR"(a\..)", uR"(a\..\python)"},
      {uR"(\\?\C:)", uR"(\\?\C:\python)"},
      {uR"(\\?\C:\)", uR"(\\?\C:\python)"},
      {uR"(\\?\C:/a/b)", uR"(\\?\C:\a/b\python)"},
      {uR"(\\?\C:\a\\b\.\..\)", uR"(\\?\C:\a\b\.\..\python)"},
      {uR"(\\?\UNC\server\share\\a)", uR"(\\?\UNC\server\share\a\python)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.base));
    EXPECT_EQ(join(c.base, u"python"), Text16(c.joined));
  }
}

TEST(ReadHead, RecognisesEachPrefixByTheFirstRuleThatFits) {
  using K = PrefixKind;
  // In these rows length is prefix_length plus one for a root or a leading "." marker. For
  // \\server\share\x that is 2 + 6 + 1 + 5 = 14 for the prefix and 15 with the root. A UNC form
  // without a server or share falls back to a plain rooted path of length 1.
  struct Case {
    View16 path;
    PrefixKind kind;
    std::size_t prefix_length;
    bool root;
    bool marker;
    std::size_t length;
  } cases[] = {
      {u"", K::none, 0, false, false, 0},
      {uR"(x\y)", K::none, 0, false, false, 0},
      {uR"(\x)", K::none, 0, true, false, 1},
      {uR"(.\x)", K::none, 0, false, true, 1},
      {uR"(.x)", K::none, 0, false, false, 0},
      {uR"(C:)", K::drive, 2, false, false, 2},
      {uR"(c:/x)", K::drive, 2, true, false, 3},
      {uR"(C:.)", K::drive, 2, false, true, 3},
      {u"\u00C9:\\x", K::none, 0, false, false, 0},  // only ASCII letters name drives
      {uR"(\\server\share\x)", K::unc, 14, true, false, 15},
      {uR"(//server/share)", K::unc, 14, false, false, 14},
      {uR"(\\server\)", K::none, 0, true, false, 1},       // no share
      {uR"(\\server)", K::none, 0, true, false, 1},
      {uR"(\\\share\x)", K::none, 0, true, false, 1},  // no server
      {uR"(\\.\C:\x)", K::device, 6, true, false, 7},
      {uR"(//./pipe/x)", K::device, 8, true, false, 9},
      {uR"(\\.\)", K::device, 4, false, false, 4},
      {uR"(\\?\C:\x)", K::extended_drive, 6, true, false, 7},
      {uR"(\\?\C:)", K::extended_drive, 6, false, false, 6},
      {uR"(\\?\C:/x)", K::extended_drive, 6, true, false, 7},
      {uR"(\\?\C:x)", K::extended, 7, false, false, 7},
      {uR"(\\?\UNC\server\share\x)", K::extended_unc, 20, true, false, 21},
      {uR"(\\?\UNC/server\share)", K::extended_unc, 20, false, false, 20},
      {uR"(\\?\UNC\srv/x\share/y)", K::extended_unc, 21, false, false, 21},  // "/" is text
      {uR"(\\?\UNC\server)", K::extended_unc, 14, false, false, 14},
      {uR"(\\?\UNC\server\)", K::extended_unc, 14, true, false, 15},
      {uR"(\\?\UNC\\share)", K::extended_unc, 14, false, false, 14},  // empty server
      {uR"(\\?\UNC\)", K::extended_unc, 8, false, false, 8},
      {uR"(\\?\unc\server\share)", K::extended, 7, true, false, 8},  // "UNC" in capitals only
      {uR"(\\?\GLOBALROOT\x)", K::extended, 14, true, false, 15},
      {uR"(\\?\)", K::extended, 4, false, false, 4},
      {uR"(\\?\\x)", K::extended, 4, true, false, 5},
      {uR"(\\?/x\y)", K::unc, 5, true, false, 6},  // not exactly \\?\: a share on server "?"
      {uR"(//?/x/y)", K::unc, 5, true, false, 6},
      {uR"(\/?\x)", K::unc, 5, false, false, 5},
      {uR"(\\?)", K::none, 0, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.path));
    const PathHead head = read_head(c.path);
    EXPECT_EQ(head.kind, c.kind);
    EXPECT_EQ(head.prefix_length, c.prefix_length);
    EXPECT_EQ(head.has_root, c.root);
    EXPECT_EQ(head.has_marker, c.marker);
    EXPECT_EQ(head.length, c.length);
  }
}

}  // namespace
}  // namespace quorvel
