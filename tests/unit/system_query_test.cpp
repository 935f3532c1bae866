/*
 * Checks that run_utf16_query repeats a query with larger sizes until the answer fits, tells an
 * empty answer from a failure, and picks its next size without wrapping. A fake answers under one
 * of two contracts and records the size and buffer pointer of each call. The tests compare those
 * records with the expected sizes and with the address range of the QueryBuffer object itself.
 */
#include "system_query.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "fakes/fake_utf16_query.hpp"

namespace quorvel {
namespace {

using fakes::FakeUtf16Query;
using Contract = FakeUtf16Query::Contract;

// A path of the given length whose units differ along it, so that an answer
// read from a stale or cut buffer does not compare equal.
Text16 path_of_length(std::size_t length) {
  Text16 path = u"C:\\";
  while (path.size() < length) path += static_cast<char16_t>(u'a' + path.size() % 26);
  // Cuts the three-unit prefix when a shorter length is asked for, since the loop then adds
  // nothing.
  path.resize(length);
  return path;
}

// Compares byte addresses with the end exclusive, so heap memory that the buffer merely owns
// counts as outside.
bool inside(const QueryBuffer& buffer, const char16_t* units) {
  const auto* first = reinterpret_cast<const char*>(&buffer);
  const auto* at = reinterpret_cast<const char*>(units);
  return at >= first && at < first + sizeof(buffer);
}

TEST(Utf16Query, GrowsUntilTheAnswerFits) {
  // Under the module contract a full buffer means a cut answer, so the size doubles: 1,500 units
  // fill 512 and 1024, then fit in 2048. Under the full path contract the call reports the size it
  // needs with the terminator, so 700 units lead straight to 701.
  struct Case {
    const char* name;
    Contract contract;
    std::size_t length;
    std::vector<std::uint32_t> sizes;
  } cases[] = {
      {"module 511 units", Contract::module_file_name, 511, {512}},
      {"module 512 units fill the buffer", Contract::module_file_name, 512, {512, 1024}},
      {"module 1,023 units", Contract::module_file_name, 1023, {512, 1024}},
      {"module 1,500 units", Contract::module_file_name, 1500, {512, 1024, 2048}},
      {"full path 511 units", Contract::full_path_name, 511, {512}},
      {"full path 512 units need 513", Contract::full_path_name, 512, {512, 513}},
      {"full path 700 units", Contract::full_path_name, 700, {512, 701}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Text16 path = path_of_length(c.length);
    FakeUtf16Query fake(c.contract, path);
    QueryBuffer buffer;
    const Result<View16> result = run_utf16_query(buffer, fake);

    ASSERT_TRUE(result.ok());
    EXPECT_EQ(Text16(result.value()), path);
    EXPECT_EQ(fake.sizes(), c.sizes);
    const auto& calls = fake.calls();
    EXPECT_TRUE(inside(buffer, calls.front().buffer)) << "the first call must not touch the heap";
    for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_FALSE(inside(buffer, calls[i].buffer));
    // The result is a view into the last buffer used, so the QueryBuffer must outlive it.
    EXPECT_EQ(result.value().data(), calls.back().buffer);
  }
}

TEST(Utf16Query, ZeroIsAFailureOnlyWithAnErrorCode) {
  struct Case {
    std::uint32_t last_error;
    std::optional<Error> error;
  } cases[] = {
      {0, std::nullopt},
      {5, Error::os(5)},
      {0xC0000135u, Error::os(0xC0000135u)},  // all 32 bits pass through
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_error);
    FakeUtf16Query fake(Contract::module_file_name, u"", c.last_error);
    QueryBuffer buffer;
    const Result<View16> result = run_utf16_query(buffer, fake);

    // Neither outcome is retried: a zero return ends the query after one call.
    EXPECT_EQ(fake.sizes(), std::vector<std::uint32_t>{512});
    if (c.error) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), *c.error);
      EXPECT_EQ(static_cast<std::uint32_t>(result.error().code()), c.last_error);
    } else {
      ASSERT_TRUE(result.ok());
      EXPECT_TRUE(result.value().empty());
    }
  }
}

TEST(Utf16Query, GrownSizeStopsAtTheLargestSizeArgument) {
  EXPECT_EQ(grown_query_size(512), 1024u);
  EXPECT_EQ(grown_query_size(0x7FFFFFFFu), 0xFFFFFFFEu);
  // Doubling 0x80000000 would wrap to 0 in 32 bits, so the size is capped; 0x7FFFFFFF is the
  // largest input that still doubles exactly.
  EXPECT_EQ(grown_query_size(0x80000000u), 0xFFFFFFFFu);
  EXPECT_EQ(grown_query_size(0xFFFFFFFEu), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace quorvel
