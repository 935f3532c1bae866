#include "command_line.hpp"

#include "windows_numbers.hpp"

namespace quorvel {
namespace {

// Extended-length paths are handed to the system verbatim, so a slash in one
// is an ordinary unit of a name.
constexpr View16 kExtended = u"\\\\?\\";
constexpr View16 kExtendedUnc = u"\\\\?\\UNC\\";
constexpr View16 kNtObject = u"\\??\\";
constexpr View16 kDevice = u"\\\\.\\";

// A path this close to MAX_PATH only reaches the file in its extended-length
// form; a longer one is left for the system to judge.
constexpr std::size_t kPrefixFrom = 247;

bool starts_with(View16 text, View16 head) { return text.substr(0, head.size()) == head; }

bool has_nul(View16 text) { return text.find(u'\0') != View16::npos; }

bool is_drive_head(View16 text) {
  return text.size() >= 3 && text[1] == u':' && text[2] == u'\\';
}

bool is_absolute(View16 path) {
  if (path.size() >= 3 && !is_separator(path[0]) && path[1] == u':' && is_separator(path[2])) {
    return true;
  }
  return path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]);
}

bool ends_with_ascii_blind(View16 text, View16 tail) {
  if (text.size() < tail.size()) return false;
  const View16 last = text.substr(text.size() - tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (ascii_lower(last[i]) != tail[i]) return false;
  }
  return true;
}

// The full form of a NUL-ended name, as a view into buffer.
Result<View16> full_form(const Text16& name, QueryBuffer& buffer, FullPathQuery full_path) {
  return run_utf16_query(buffer, [&](char16_t* units, std::uint32_t size) {
    return full_path(name.c_str(), units, size);
  });
}

// A full form of 247 units or more cannot be handed over as it is; the
// extended-length form of the same file can.
Text16 with_long_prefix(View16 full) {
  if (full.size() < kPrefixFrom) return Text16(full);
  if (is_drive_head(full)) return Text16(kExtended) + Text16(full);
  if (starts_with(full, kDevice)) return Text16(kExtended) + Text16(full.substr(kDevice.size()));
  if (starts_with(full, kExtended) || starts_with(full, u"\\?")) return Text16(full);
  if (starts_with(full, u"\\\\")) return Text16(kExtendedUnc) + Text16(full.substr(2));
  return Text16(full);
}

// A prefixed path is used without its prefix only when the system reads the
// plain form as the very same path.
Result<Text16> drop_prefix_if_same(View16 path, Text16 plain, FullPathQuery full_path) {
  QueryBuffer buffer;
  Result<View16> full = full_form(plain, buffer, full_path);
  if (!full) return full.error();
  if (full.value() == View16(plain)) return plain;
  return Text16(path);
}

}  // namespace

Result<Text16> form_application_name(View16 program_path, FullPathQuery full_path) {
  const bool extended = starts_with(program_path, kExtended);
  if (program_path.empty()) return Error::fixed_text(kNoFileName);
  const char16_t last = program_path.back();
  if (extended ? last == u'\\' : is_separator(last)) return Error::fixed_text(kNoFileName);
  if (has_nul(program_path)) return Error::fixed_text(kNulInPath);

  const std::size_t length = program_path.size();
  if (length >= kMaxPath) return Text16(program_path);
  if (extended && program_path.size() >= 7 && program_path[5] == u':' &&
      program_path[6] == u'\\') {
    return drop_prefix_if_same(program_path, Text16(program_path.substr(kExtended.size())),
                               full_path);
  }
  if (starts_with(program_path, kExtendedUnc)) {
    return drop_prefix_if_same(program_path,
                               u"\\\\" + Text16(program_path.substr(kExtendedUnc.size())),
                               full_path);
  }
  if (extended || starts_with(program_path, kNtObject)) return Text16(program_path);
  if (length < kPrefixFrom && is_absolute(program_path)) return Text16(program_path);

  const Text16 name(program_path);
  QueryBuffer buffer;
  Result<View16> full = full_form(name, buffer, full_path);
  if (!full) return full.error();
  return with_long_prefix(full.value());
}

Result<void> check_batch_script(const Text16& application_name, FullPathQuery full_path) {
  const View16 name = application_name;
  QueryBuffer buffer;
  View16 judged = name;
  if (!starts_with(name, kExtended) && !starts_with(name, kNtObject)) {
    Result<View16> full = full_form(application_name, buffer, full_path);
    if (!full) return full.error();
    judged = full.value();
  }
  // Never the launcher's case (python.exe), and no quoting makes this command line safe for cmd.
  if (ends_with_ascii_blind(judged, u".bat") || ends_with_ascii_blind(judged, u".cmd")) {
    return Error::os(kErrorBadExeFormat);
  }
  return {};
}

Result<void> quote_argument(View16 argument, Text16& command_line) {
  if (has_nul(argument)) return Error::fixed_text(kNulInArgument);
  const bool enclosed =
      argument.empty() || argument.find_first_of(u" \t") != View16::npos;
  if (enclosed) command_line.push_back(u'"');
  std::size_t backslashes = 0;
  for (const char16_t unit : argument) {
    if (unit == u'\\') {
      ++backslashes;
    } else {
      if (unit == u'"') command_line.append(backslashes + 1, u'\\');
      backslashes = 0;
    }
    command_line.push_back(unit);
  }
  if (enclosed) {
    command_line.append(backslashes, u'\\');
    command_line.push_back(u'"');
  }
  return {};
}

Result<Text16> form_command_line(View16 program_path, const std::vector<Text16>& arguments) {
  Text16 command_line;
  command_line.push_back(u'"');
  command_line.append(program_path);
  command_line.push_back(u'"');
  for (const Text16& argument : arguments) {
    command_line.push_back(u' ');
    Result<void> quoted = quote_argument(argument, command_line);
    if (!quoted) return quoted.error();
  }
  return command_line;
}

}  // namespace quorvel
