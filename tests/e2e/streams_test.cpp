// What the child shares with the launcher (working directory, standard
// streams), and where the launcher's own failure line goes.
#include <fstream>

#include "harness.hpp"

namespace e2e {
namespace {

using Streams = Delivery;

// The folder name holds a space, so a directory that was split or quoted on its way to the child
// would show up in the comparison.
TEST_F(Streams, ChildRunsInTheCallersWorkingDirectory) {
  const fs::path elsewhere = scratch_ / "work dir";
  fs::create_directories(elsewhere);
  Launch l = launch();
  l.directory = windows_path(elsewhere);
  ASSERT_EQ(run(l, scratch_).code, 0u);
  EXPECT_EQ(show(report().directory), show(windows_path(elsewhere)));
}

// out_pipe chooses the kind for both stdin and stdout, err_pipe for stderr alone. The mixed case
// thus has disk files on the first two and a pipe on the third.
struct StreamCase {
  const char* name;
  bool out_pipe, err_pipe;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StreamCase; without it, failures would print the struct's raw bytes.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class InheritedStreams : public Delivery, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(InheritedStreams, ChildWritesWhereTheLauncherWould) {
  const StreamCase& c = GetParam();
  const fs::path in = scratch_ / "stdin.txt";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // run opens it.
  std::ofstream(in, std::ios::binary) << "fed through stdin\n";
  Launch l = launch();
  // This replaces the block made by launch(); environment() puts the report path back in front.
  l.environment = environment({u"STANDIN_STDERR=to stderr \u00E9", u"STANDIN_STDIN_ECHO=1",
                               u"STANDIN_STDOUT=to stdout\n"});
  l.in = c.out_pipe ? Stream::pipe(in) : Stream::file(in);
  l.out = c.out_pipe ? Stream::pipe(scratch_ / "out.txt") : Stream::file(scratch_ / "out.txt");
  l.err = c.err_pipe ? Stream::pipe(scratch_ / "err.txt") : Stream::file(scratch_ / "err.txt");
  const Outcome o = run(l, scratch_);
  ASSERT_TRUE(o.started);
  EXPECT_EQ(o.code, 0u);
  EXPECT_EQ(o.out, "to stdout\nfed through stdin\n");
  // U+00E9 arrives as its two UTF-8 bytes.
  EXPECT_EQ(o.err, "to stderr \xC3\xA9");
  const Report r = report();
  // The child names the kind of handle it holds. A launcher that copied the data through pipes of
  // its own would pass the text checks above but show "pipe" for a file here.
  EXPECT_EQ(r.in, c.out_pipe ? "pipe" : "disk");
  EXPECT_EQ(r.out, c.out_pipe ? "pipe" : "disk");
  EXPECT_EQ(r.err, c.err_pipe ? "pipe" : "disk");
}

INSTANTIATE_TEST_SUITE_P(Kinds, InheritedStreams,
                         ::testing::Values(StreamCase{"files", false, false},
                                           StreamCase{"pipes", true, true},
                                           StreamCase{"file_and_pipe", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Streams, ChildWithoutStandardInputStillRuns) {
  Launch l = launch();
  l.in = Stream::none();
  const Outcome o = run(l, scratch_);
  ASSERT_EQ(o.code, 0u);
  EXPECT_EQ(report().in, "none");
}

// The failure line is the same exact bytes whatever kind of handle takes it:
// UTF-8, a line feed without a carriage return, no byte-order mark.
class FailureLine : public Delivery, public ::testing::WithParamInterface<bool> {};

TEST_P(FailureLine, IsExactBytesOnAFileOrAPipe) {
  // SetUp has already installed the runtime. Removing it makes the launcher's start of the child
  // fail with system error 2, file not found.
  fs::remove(runtime());
  Launch l = launch();
  l.err = GetParam() ? Stream::pipe(scratch_ / "err.txt") : Stream::file(scratch_ / "err.txt");
  l.out = Stream::file(scratch_ / "out.txt");
  const Outcome o = run(l, scratch_);
  ASSERT_TRUE(o.started);
  EXPECT_EQ(o.code, 1u);
  // The expected text is fetched from the same Wine setup instead of being written out, as its
  // wording depends on the locale. It runs after the launch, whose output is already held in o.
  EXPECT_EQ(o.err, "Failed to start Python process: " + error_text(system_message(2, scratch_), 2) + "\n");
  EXPECT_EQ(o.out, "") << "the launcher never writes standard output";
}

INSTANTIATE_TEST_SUITE_P(Handles, FailureLine, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "pipe" : "file"; });

class NoErrorStream : public Delivery, public ::testing::WithParamInterface<Stream::Kind> {};

TEST_P(NoErrorStream, FailureShowsNothingAndStillExits1) {
  fs::remove(runtime());
  Launch l = launch();
  l.err = Stream{GetParam(), {}};
  l.out = Stream::file(scratch_ / "out.txt");
  const Outcome o = run(l, scratch_);
  ASSERT_TRUE(o.started);
  EXPECT_EQ(o.code, 1u);
  EXPECT_EQ(o.out, "");
  // No text is captured for these stream kinds, so o.err would be empty in either case. Stray
  // output could still land in the files that take Wine's own stdout and stderr, so those are
  // checked.
  EXPECT_EQ(read_bytes(scratch_ / "wine.out") + read_bytes(scratch_ / "wine.err"), "");
}

INSTANTIATE_TEST_SUITE_P(Handles, NoErrorStream,
                         ::testing::Values(Stream::Kind::none, Stream::Kind::dead),
                         [](const auto& info) {
                           return info.param == Stream::Kind::none ? "none" : "dead";
                         });

}  // namespace
}  // namespace e2e
