#include "harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "report_format.hpp"
#include "utf8_decode.hpp"

extern char** environ;

namespace e2e {
namespace {

using quorvel::test_support::text_line;
using quorvel::test_support::unhex16;

const char* const kLoader = E2E_WINE_LOADER;

void write_text(const fs::path& file, const std::string& text) {
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream << text;
}

// The variables of every Wine process: our own, with the prefix pinned and
// the rest of the scripts' Wine set-up.
std::vector<std::string> wine_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  const auto overridden = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (const char* fixed : {"WINEPREFIX=", "WINEDEBUG=", "WINEDLLOVERRIDES="})
      if (name == fixed) return true;
    for (const std::string& e : extra)
      if (e.compare(0, name.size(), name) == 0) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) env.emplace_back(*e);
  env.push_back("WINEPREFIX=" + wine_prefix().string());
  env.push_back("WINEDEBUG=" E2E_WINE_DEBUG);
  env.push_back("WINEDLLOVERRIDES=" E2E_WINE_DLL_OVERRIDES);
  for (const std::string& e : extra) env.push_back(e);
  return env;
}

// The pointers borrow the strings' own buffers: texts must outlive the result and must not be
// changed while it is in use. The closing null is the end mark that exec-style calls expect.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Waits for a Wine process; a hung one is killed so that the test fails
// instead of the whole run stalling.
int wait_for(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The killed process is still waited for, so that it does not stay behind as a zombie.
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "a Wine process did not end within 60 s";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The host's exit status keeps just 8 bits, so 259 would show up as 3. The full 32-bit code
  // travels through result.txt instead. A process ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a Windows program with stdin from /dev/null and its output in files:
// never a pipe, which a service that Wine starts would keep open.
int run_wine(const std::vector<std::string>& args, const Scratch& scratch,
             const std::vector<std::string>& host_env) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = (scratch / "wine.out").string(), err = (scratch / "wine.err").string();
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> argv{kLoader};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = wine_environment(host_env);
  auto argp = pointers(argv), envp = pointers(env);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, kLoader, &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << kLoader;
    return -1;
  }
  return wait_for(pid);
}

std::string stream_line(const std::string& name, const Stream& s) {
  switch (s.kind) {
    case Stream::Kind::inherit: return name + " inherit\n";
    case Stream::Kind::none: return name + " none\n";
    case Stream::Kind::dead: return name + " dead\n";
    case Stream::Kind::file: return text_line(name + " file", windows_path(s.path));
    case Stream::Kind::pipe: return text_line(name + " pipe", windows_path(s.path));
  }
  return {};
}

fs::path write_instructions(const Launch& launch, const Scratch& scratch) {
  std::string text = text_line("result", windows_path(scratch / "result.txt"));
  if (launch.application) text += text_line("app", *launch.application);
  text += text_line("cmdline", launch.command_line);
  if (launch.environment) {
    text += "env block\n";
    for (const Text16& entry : *launch.environment) text += text_line("entry", entry);
  }
  if (launch.directory) text += text_line("cwd", *launch.directory);
  text += stream_line("stdin", launch.in) + stream_line("stdout", launch.out) +
          stream_line("stderr", launch.err);
  if (launch.output_code_page) text += "outcp " + std::to_string(launch.output_code_page) + "\n";
  const fs::path file = scratch / "instructions.txt";
  write_text(file, text);
  fs::remove(scratch / "result.txt");
  return file;
}

// Expects "exit" or "error" with a number, optionally followed by "console_cp" with another. On
// false the outcome is left untouched and the test has already been marked as failed.
bool read_outcome(const Launch& launch, const Scratch& scratch, Outcome& outcome) {
  const std::string result = read_bytes(scratch / "result.txt");
  std::istringstream in(result);
  std::string kind;
  std::uint64_t value = 0;
  in >> kind >> value;
  if (kind != "exit" && kind != "error") {
    ADD_FAILURE() << "the driver failed: " << result << read_bytes(scratch / "wine.err");
    return false;
  }
  outcome.started = kind == "exit";
  outcome.code = static_cast<std::uint32_t>(value);
  std::string key;
  if (in >> key >> value && key == "console_cp") outcome.console_code_page = static_cast<unsigned>(value);
  // Only files and pipes have a path to read back; for the other kinds the text stays empty,
  // whatever the program wrote.
  const auto captured = [](const Stream& s) {
    return s.kind == Stream::Kind::file || s.kind == Stream::Kind::pipe ? read_bytes(s.path)
                                                                         : std::string();
  };
  outcome.out = captured(launch.out);
  outcome.err = captured(launch.err);
  return true;
}

// Wine now and then fails a process start with ERROR_INTERNAL_ERROR; only a
// run that failed exactly so is repeated.
bool spurious_start_failure(const Outcome& o) {
  const std::string tail = " (os error 1359)\n";
  // The failure can strike at two levels: the driver could not start its program, or the launcher
  // ran but could not start its child. The second shows only as exit code 1 and the end of the
  // error text, so it is recognised only when stderr was captured.
  if (!o.started) return o.code == 1359;
  return o.code == 1 && o.err.size() >= tail.size() &&
         o.err.compare(o.err.size() - tail.size(), tail.size(), tail) == 0;
}

// Drops carriage returns too, so a terminal's "\r\n" becomes "\n". An escape that is neither of
// the two forms below loses just itself and the byte after it.
std::string strip_terminal_controls(const std::string& raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r') continue;
    if (c != '\x1b') {
      out += c;
      continue;
    }
    if (i + 1 >= raw.size()) break;
    const char kind = raw[++i];
    if (kind == '[') {  // CSI: parameters, then one final byte
      // The loop peeks one byte ahead and stops before the final byte, which the next step
      // consumes. ESC [ 5 C becomes five blanks, ESC [ C one blank, and ESC [ ? 2 5 l vanishes.
      std::string parameters;
      while (i + 1 < raw.size() && !(raw[i + 1] >= 0x40 && raw[i + 1] <= 0x7E))
        parameters += raw[++i];
      ++i;
      // Wine's console moves the cursor over a blank at the end of a write
      // instead of printing it: on a fresh line that shows as blanks.
      if (i < raw.size() && raw[i] == 'C')
        out.append(parameters.empty() ? 1 : std::strtoul(parameters.c_str(), nullptr, 10), ' ');
    } else if (kind == ']') {  // OSC: up to BEL or ESC backslash
      while (i + 1 < raw.size() && raw[i + 1] != '\a' && raw[i + 1] != '\x1b') ++i;
      // Steps onto the terminator. BEL is one byte, but ESC backslash is two, hence the further
      // step below.
      ++i;
      if (i < raw.size() && raw[i] == '\x1b') ++i;
    }
  }
  return out;
}

}  // namespace

// The file need not exist, and symbolic links are not resolved. /tmp/a becomes Z:\tmp\a.
Text16 windows_path(const fs::path& host) {
  Text16 out = u"Z:";
  for (char16_t c : utf16(fs::absolute(host).string())) out += c == u'/' ? u'\\' : c;
  return out;
}

Text16 utf16(const std::string& utf8) {
  Text16 out;
  const std::size_t valid = quorvel::test_support::decode_utf8(utf8, out);
  if (valid != utf8.size())
    throw std::invalid_argument("not UTF-8 from byte " + std::to_string(valid) + ": " + utf8);
  return out;
}

// A surrogate pair is joined into one code point, but a lone surrogate is encoded by itself: D800
// becomes ED A0 80, which strict UTF-8 readers reject.
std::string utf8(const Text16& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string show(const Text16& text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != u'"') {
      out += static_cast<char>(c);
    } else {
      // Six characters and the closing null fit, since a unit never needs more than four hex
      // digits.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out + "\"";
}

std::string show(const std::vector<Text16>& texts) {
  std::string out = "{";
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + show(texts[i]);
  return out + "}";
}

fs::path windows_build_dir() { return E2E_WINDOWS_BUILD_DIR; }
fs::path wine_prefix() { return E2E_WINE_PREFIX; }

Scratch::Scratch() {
  const fs::path root = E2E_SCRATCH_ROOT;
  fs::create_directories(root);
  // mkdtemp overwrites the X's in this very string, so name holds the real, newly made folder
  // afterwards.
  std::string name = (root / "case-XXXXXX").string();
  if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a scratch folder");
  dir_ = name;
}

Scratch::~Scratch() {
  // The error-code form keeps a failed removal from throwing out of the destructor, which would
  // end the test program.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

// A file that cannot be opened reads as empty, the same as an empty one; callers that must tell
// them apart check for existence first.
std::string read_bytes(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  return bytes.str();
}

// Makes at most four attempts from one instruction file. It stops at the first outcome that is not
// the known start failure, or when no outcome could be read; after a fourth such failure that
// outcome is returned as it is.
Outcome run(const Launch& launch, const Scratch& scratch) {
  const fs::path instructions = write_instructions(launch, scratch);
  Outcome outcome;
  for (int attempt = 0; attempt < 4; ++attempt) {
    run_wine({(windows_build_dir() / "driver.exe").string(), utf8(windows_path(instructions))},
             scratch, launch.host_env);
    if (!read_outcome(launch, scratch, outcome) || !spurious_start_failure(outcome)) break;
  }
  return outcome;
}

// Unlike run, this makes a single attempt. The outcome comes through the parameter because the
// return value is the terminal's text.
std::string run_in_terminal(const Launch& launch, const Scratch& scratch, Outcome& outcome) {
  const fs::path instructions = write_instructions(launch, scratch);
  std::vector<std::string> argv{kLoader, (windows_build_dir() / "driver.exe").string(),
                                utf8(windows_path(instructions))};
  std::vector<std::string> env = wine_environment(launch.host_env);
  env.push_back("TERM=xterm");
  // Built before the fork, so that the child has nothing left to do but call execve.
  auto argp = pointers(argv), envp = pointers(env);

  // Wide enough that no line of ours wraps.
  winsize size{};
  size.ws_row = 40;
  size.ws_col = 250;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    ADD_FAILURE() << "forkpty failed";
    return {};
  }
  if (pid == 0) {
    execve(kLoader, argp.data(), envp.data());
    // Reached only when execve fails. _exit leaves without running the test program's exit
    // handlers or flushing its copied buffers a second time.
    _exit(127);
  }
  std::string raw;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // The 100 ms limit brings the loop round to the deadline check even while the program prints
    // nothing.
    if (poll(&p, 1, 100) > 0) {
      char buffer[4096];
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;  // EIO: the terminal's last user has gone
      raw.append(buffer, static_cast<std::size_t>(got));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the terminal run did not end within 60 s";
      kill(pid, SIGKILL);
      break;
    }
  }
  // Closing the master hangs up the terminal before the blocking wait below. The result file is
  // read only after that wait, when the driver has ended.
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  read_outcome(launch, scratch, outcome);
  write_text(scratch / "terminal.raw", raw);
  return strip_terminal_controls(raw);
}

std::optional<Report> read_report(const fs::path& file) {
  if (!fs::exists(file)) return std::nullopt;
  Report report;
  bool ended = false;
  quorvel::test_support::for_each_line(read_bytes(file), [&](std::string_view key,
                                                             std::string_view value) {
    Text16 text;
    if (key == "end") {
      ended = true;
    } else if (key == "stdin" || key == "stdout" || key == "stderr") {
      (key == "stdin" ? report.in : key == "stdout" ? report.out : report.err) = value;
    } else if (unhex16(value, text)) {
      if (key == "cmdline") report.command_line = text;
      else if (key == "arg") report.argv.push_back(text);
      else if (key == "env") report.environment.push_back(text);
      else if (key == "cwd") report.directory = text;
    }
  });
  if (!ended) return std::nullopt;
  return report;
}

Text16 system_message(std::uint32_t code, const Scratch& scratch,
                      const std::vector<std::string>& host_env) {
  const fs::path out = scratch / "message.txt";
  run_wine({(windows_build_dir() / "sysmsg.exe").string(), std::to_string(code),
            utf8(windows_path(out))},
           scratch, host_env);
  const std::string line = read_bytes(out);
  Text16 text;
  if (line.rfind("message ", 0) != 0 || !unhex16(line.substr(8, line.size() - 9), text))
    ADD_FAILURE() << "no system message for " << code << ": " << line;
  return text;
}

// "Not found.\r\n" with code 2 gives "Not found. (os error 2)". The code is signed, so one with
// the top bit set prints as negative.
std::string error_text(const Text16& message, std::int32_t code) {
  std::string text = utf8(message);
  while (!text.empty() && std::string(" \t\r\n").find(text.back()) != std::string::npos)
    text.pop_back();
  return text + " (os error " + std::to_string(code) + ")";
}

void install(const std::string& program, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(windows_build_dir() / program, to, fs::copy_options::overwrite_existing);
}

void Delivery::SetUp() {
  install("quorvel.exe", launcher());
  install("standin.exe", runtime());
}

// The tail is joined on unchanged, so it must bring its own leading space.
Text16 Delivery::launcher_line(const Text16& tail) const {
  return u"\"" + windows_path(launcher()) + u"\"" + tail;
}

std::vector<Text16> Delivery::environment(std::vector<Text16> more) const {
  more.insert(more.begin(), u"STANDIN_REPORT=" + windows_path(report_file()));
  return more;
}

Launch Delivery::launch(const Text16& tail) const {
  Launch l;
  l.application = windows_path(launcher());
  l.command_line = launcher_line(tail);
  l.environment = environment();
  l.err = Stream::file(scratch_ / "stderr.txt");
  return l;
}

// A missing report fails the test without stopping it: the caller gets an empty one and goes on.
// The stderr shown is from the default file set by launch().
Report Delivery::report() const {
  const std::optional<Report> r = read_report(report_file());
  if (!r) {
    ADD_FAILURE() << "the stand-in runtime did not run; launcher stderr: "
                  << read_bytes(scratch_ / "stderr.txt");
    return {};
  }
  return *r;
}

}  // namespace e2e
