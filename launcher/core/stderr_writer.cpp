#include "stderr_writer.hpp"

#include <algorithm>

#include "utf.hpp"
#include "windows_numbers.hpp"

namespace quorvel {
namespace {

// Bytes per console step; their UTF-16 form always fits the same number of units.
constexpr std::size_t kConsoleWindow = 4096;

Error invalid_utf8() { return Error::fixed_text(kInvalidUtf8OnConsole); }

Result<std::size_t> console_write(ConsoleApi& api, Handle console, std::string_view text) {
  char16_t units[kConsoleWindow];
  const Result<std::uint32_t> converted = api.multi_byte_to_wide(
      text.data(), static_cast<int>(text.size()), units, static_cast<int>(kConsoleWindow));
  if (!converted) return converted.error();
  const std::uint32_t count = std::min<std::uint32_t>(converted.value(), kConsoleWindow);

  const Result<std::uint32_t> wrote = api.write_console(console, units, count);
  if (!wrote) return wrote.error();
  if (wrote.value() >= count) return text.size();

  std::uint32_t written = wrote.value();
  // The console may stop between the halves of a surrogate pair; the lone low
  // half is sent after it so that the pair's four bytes count as shown.
  if (is_low_surrogate(units[written])) {
    (void)api.write_console(console, units + written, 1);
    ++written;
  }
  // Map the units shown back to the UTF-8 bytes they came from, so that the
  // next step resumes at the first byte not shown.
  std::size_t bytes = 0;
  for (std::uint32_t i = 0; i < written; ++i) {
    const char16_t unit = units[i];
    if (unit < 0x80 || is_low_surrogate(unit)) {
      bytes += 1;
    } else if (unit < 0x800) {
      bytes += 2;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

Result<std::size_t> handle_write(ConsoleApi& api, Handle handle, std::string_view text) {
  IoStatusBlock block{};
  block.status = kStatusPending;
  block.information = 0;
  const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), 0xFFFFFFFFu));

  std::int32_t status = api.nt_write_file(handle, block, text.data(), length);
  // A handle opened for asynchronous use completes the write later; the
  // handle itself is signalled when it does.
  if (status == kStatusPending) {
    api.wait_for(handle);
    status = block.status;
  }
  if (status < 0) return Error::os(api.status_to_dos_error(status));
  // Never more than was offered, whatever the block says.
  return std::min<std::size_t>(block.information, length);
}

}  // namespace

void StderrWriter::print_line(ConsoleApi& api, std::span<const std::string_view> parts) {
  lock(api);
  for (const std::string_view part : parts) {
    if (!write_text(api, part)) break;
  }
  unlock(api);
}

Result<void> StderrWriter::write_text(ConsoleApi& api, std::string_view text) {
  while (!text.empty()) {
    const Result<std::size_t> step = write_step(api, text);
    if (!step) {
      // A missing or closed standard error is not worth a failure: the line
      // simply has nowhere to go.
      if (step.error().is_os() && step.error().code() == static_cast<std::int32_t>(kErrorInvalidHandle)) {
        return {};
      }
      return step.error();
    }
    if (step.value() == 0) return Error::fixed_text(kWriteZero);
    text.remove_prefix(step.value());
  }
  return {};
}

Result<std::size_t> StderrWriter::write_step(ConsoleApi& api, std::string_view text) {
  // Asked on every step: the handle may have been replaced or closed meanwhile.
  const Result<Handle> std_error = api.std_error_handle();
  if (!std_error) return std_error.error();
  const Handle handle = std_error.value();
  if (handle == kNullHandle) return Error::os(kErrorInvalidHandle);

  if (!api.console_mode(handle)) return handle_write(api, handle, text);
  // A UTF-8 console decodes the bytes itself; any other code page would
  // mangle them, so they go out as UTF-16.
  if (api.console_output_cp() == kCodePageUtf8) return handle_write(api, handle, text);
  return console_step(api, handle, text);
}

Result<std::size_t> StderrWriter::console_step(ConsoleApi& api, Handle console,
                                               std::string_view text) {
  const auto first = static_cast<unsigned char>(text[0]);

  if (pending_count_ > 0) {
    if (!is_utf8_continuation(first)) {
      pending_count_ = 0;
      return invalid_utf8();
    }
    pending_[pending_count_++] = first;
    if (pending_count_ < utf8_width(pending_[0])) return std::size_t{1};

    const std::string_view character(reinterpret_cast<const char*>(pending_), pending_count_);
    pending_count_ = 0;
    if (valid_utf8_prefix(character) != character.size()) return invalid_utf8();
    const Result<std::size_t> shown = console_write(api, console, character);
    if (!shown) return shown.error();
    // One character is either taken whole or not at all; the completing byte
    // is counted only when the console showed it.
    return std::size_t{shown.value() == character.size() ? 1u : 0u};
  }

  const std::string_view window(text.data(), std::min(text.size(), kConsoleWindow));
  const std::size_t valid = valid_utf8_prefix(window);
  // A character cut by the window's end, or invalid bytes behind valid ones,
  // wait for the next step.
  if (valid > 0) return console_write(api, console, std::string_view(window.data(), valid));

  // A character cut by the end of the text itself may be completed by the
  // next text, so its first byte is kept.
  const int width = utf8_width(first);
  if (width >= 2 && text.size() < static_cast<std::size_t>(width)) {
    pending_[0] = first;
    pending_count_ = 1;
    return std::size_t{1};
  }
  return invalid_utf8();
}

void StderrWriter::lock(ConsoleApi& api) {
  const std::uint64_t self = api.current_thread_id();
  // Only the holder itself can see its own id here, so a relaxed read is enough.
  if (holder_.load(std::memory_order_relaxed) == self) {
    ++hold_count_;
    return;
  }
  api.lock_writer();
  holder_.store(self, std::memory_order_relaxed);
  hold_count_ = 1;
}

void StderrWriter::unlock(ConsoleApi& api) {
  if (--hold_count_ > 0) return;
  holder_.store(0, std::memory_order_relaxed);
  api.unlock_writer();
}

}  // namespace quorvel
