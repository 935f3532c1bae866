// The child's exit code becomes the launcher's, all 32 bits, and a child's 1
// comes with no failure line.
#include "harness.hpp"

namespace e2e {
namespace {

class ExitCodes : public Delivery, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(ExitCodes, PassThroughUnchanged) {
  Launch l = launch();
  l.environment = environment({u"STANDIN_EXIT=" + utf16(std::to_string(GetParam()))});
  const Outcome o = run(l, scratch_);
  ASSERT_TRUE(o.started);
  EXPECT_EQ(o.code, GetParam());
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(child_ran());
}

INSTANTIATE_TEST_SUITE_P(Codes, ExitCodes,
                         ::testing::Values(0u, 1u, 259u, 0x80000000u, 0xFFFFFFFFu),
                         [](const auto& info) { return "code_" + std::to_string(info.param); });

}  // namespace
}  // namespace e2e
