/*
 * Turns the launcher's own location into a runtime path, starts that program with the launcher's
 * arguments and returns the exit code. Control passes through two stages, path then start, and a
 * failure in either prints one line and yields status 1. The path stage builds its message on the
 * heap, while the start stage prints from fixed buffers.
 */
#include "run.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.hpp"
#include "path.hpp"

namespace quorvel {

namespace {

constexpr std::string_view kExecutablePathFailure = "Error determining executable path: ";
constexpr std::string_view kNoParentFailure = "Error: Unable to determine parent directory of executable.";
constexpr std::string_view kStartFailure = "Failed to start Python process: ";
constexpr std::string_view kLineFeed = "\n";
constexpr std::uint32_t kFailureStatus = 1;

}  // namespace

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

std::uint32_t launcher_run(LauncherApi& api) {
  auto module_file_name = [&api](char16_t* buffer, std::uint32_t size) {
    return api.module_file_name(buffer, size);
  };

  std::optional<Text16> runtime_path;
  std::string path_stage_message;
  {
    QueryBuffer buffer;
    const Result<View16> executable = own_executable_path(buffer, module_file_name);
    if (!executable) {
      const ErrorText text(executable.error(), api.messages());
      path_stage_message = std::string(kExecutablePathFailure) + text.joined();
    } else {
      runtime_path = runtime_path_for(executable.value());
      if (!runtime_path) path_stage_message = kNoParentFailure;
    }
  }
  if (!runtime_path) {
    api.writer().print_line(api.console(), {path_stage_message, kLineFeed});
    return kFailureStatus;
  }

  // Read only now: a launcher whose path stage fails never looks at its
  // command line.
  const std::vector<Text16> arguments = collect_arguments(
      [&api] { return api.command_line(); },
      [&module_file_name] {
        QueryBuffer buffer;
        const Result<View16> executable = own_executable_path(buffer, module_file_name);
        return executable ? Text16(executable.value()) : Text16();
      });

  // The lambda's end destroys the request before any failure is printed.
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
  // A child that itself exits with 1 gives the same status as a failed start, but no failure line.
  if (outcome) return outcome.value();

  print_start_failure(api, outcome.error());
  return kFailureStatus;
}

}  // namespace quorvel
