#include "run.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.hpp"
#include "path.hpp"
#include "windows_numbers.hpp"

namespace quorvel {

namespace {

constexpr std::string_view kExecutablePathFailure = "Error determining executable path: ";
constexpr std::string_view kNoParentFailure = "Error: Unable to determine parent directory of executable.";
constexpr std::string_view kStartFailure = "Failed to start Python process: ";
constexpr std::string_view kLineFeed = "\n";
constexpr std::uint32_t kFailureStatus = 1;

// The message of a failed path stage: the fixed no-parent text, or the prefix
// and the error text joined into one text. Joined in a fixed buffer, so that
// it can be formed when memory has run out.
class PathStageMessage {
 public:
  explicit PathStageMessage(std::string_view text) { append(text); }
  PathStageMessage(const Error& error, MessageApi& api) {
    append(kExecutablePathFailure);
    const ErrorText text(error, api);
    for (const std::string_view part : text.parts()) append(part);
  }
  PathStageMessage(const PathStageMessage&) = delete;
  PathStageMessage& operator=(const PathStageMessage&) = delete;

  std::string_view text() const { return std::string_view(bytes_, size_); }

 private:
  // Bounded, though no error text that the launcher forms comes near it.
  void append(std::string_view part) {
    const std::size_t count = std::min(part.size(), sizeof bytes_ - size_);
    std::char_traits<char>::copy(bytes_ + size_, part.data(), count);
    size_ += count;
  }

  char bytes_[kExecutablePathFailure.size() + kMaxErrorTextBytes];
  std::size_t size_ = 0;
};

void print_path_stage_failure(LauncherApi& api, const PathStageMessage& message) {
  api.writer().print_line(api.console(), {message.text(), kLineFeed});
}

// "Failed to start Python process: " and the error text, part by part.
void print_start_failure(LauncherApi& api, const Error& error) {
  const ErrorText text(error, api.messages());
  // ErrorText gives at most five parts, so with the prefix and line feed seven of the eight slots
  // fill. The parts view into text, which must outlive the print.
  std::string_view parts[8];
  std::size_t count = 0;
  parts[count++] = kStartFailure;
  for (const std::string_view part : text.parts()) parts[count++] = part;
  parts[count++] = kLineFeed;
  api.writer().print_line(api.console(), std::span<const std::string_view>(parts, count));
}

}  // namespace

void print_out_of_memory(LauncherApi& api, RunStage stage) {
  const Error error = Error::os(kErrorNotEnoughMemory);
  if (stage == RunStage::path) {
    print_path_stage_failure(api, PathStageMessage(error, api.messages()));
  } else {
    print_start_failure(api, error);
  }
}

std::uint32_t launcher_run(LauncherApi& api) {
  auto module_file_name = [&api](char16_t* buffer, std::uint32_t size) {
    return api.module_file_name(buffer, size);
  };

  std::optional<Text16> runtime_path;
  std::optional<PathStageMessage> path_stage_failure;
  {
    QueryBuffer buffer;
    const Result<View16> executable = own_executable_path(buffer, module_file_name);
    if (!executable) {
      path_stage_failure.emplace(executable.error(), api.messages());
    } else {
      runtime_path = runtime_path_for(executable.value());
      if (!runtime_path) path_stage_failure.emplace(kNoParentFailure);
    }
  }
  if (path_stage_failure) {
    print_path_stage_failure(api, *path_stage_failure);
    return kFailureStatus;
  }
  api.enter_stage(RunStage::start);

  // Read only now: a launcher whose path stage fails never looks at its
  // command line.
  const std::vector<Text16> arguments = collect_arguments(
      [&api] { return api.command_line(); },
      [&module_file_name] {
        QueryBuffer buffer;
        const Result<View16> executable = own_executable_path(buffer, module_file_name);
        return executable ? Text16(executable.value()) : Text16();
      });

  const Result<std::uint32_t> outcome = [&] {
    ChildRequest request(*runtime_path);
    runtime_path.reset();
    request.remove_variable(u"PYTHONHOME");
    request.remove_variable(u"PYTHONPATH");
    request.add_argument(u"-m");
    request.add_argument(u"quorvel");
    for (const Text16& argument : arguments) request.add_argument(argument);
    return run_and_wait(request, api.process());
  }();
  if (outcome) return outcome.value();

  print_start_failure(api, outcome.error());
  return kFailureStatus;
}

}  // namespace quorvel
