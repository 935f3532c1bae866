// Runs Windows programs under Wine for the end-to-end tests: the driver starts
// the launcher (or any program) with an exact command line, environment and
// standard handles, and the stand-in runtime reports what reached it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;
using Text16 = std::u16string;

// Host path as Wine names it: the prefix maps Z: to the root.
Text16 windows_path(const fs::path& host);
// Strict: text that is not UTF-8 throws, which fails the test.
Text16 utf16(const std::string& utf8);
std::string utf8(const Text16& text);
// A readable form for failure messages: non-ASCII units as \uXXXX.
std::string show(const Text16& text);
std::string show(const std::vector<Text16>& texts);

fs::path windows_build_dir();
fs::path wine_prefix();

struct Stream {
  enum class Kind { inherit, none, dead, file, pipe };
  Kind kind = Kind::inherit;
  fs::path path;  // file kinds: the file written (outputs) or read (input)

  static Stream inherit() { return {}; }
  static Stream none() { return {Kind::none, {}}; }
  static Stream dead() { return {Kind::dead, {}}; }
  static Stream file(fs::path p) { return {Kind::file, std::move(p)}; }
  static Stream pipe(fs::path p) { return {Kind::pipe, std::move(p)}; }
};

struct Launch {
  std::optional<Text16> application;  // lpApplicationName
  Text16 command_line;
  std::optional<std::vector<Text16>> environment;  // inherited when absent
  std::optional<Text16> directory;
  Stream in, out, err;
  unsigned output_code_page = 0;       // SetConsoleOutputCP in the driver; 0: leave it
  std::vector<std::string> host_env;   // extra NAME=VALUE for the Wine process (LC_ALL)
};

// What the stand-in saw.
struct Report {
  Text16 command_line;
  std::vector<Text16> argv;
  std::vector<Text16> environment;
  Text16 directory;
  std::string in, out, err;  // none, invalid, console, disk, pipe, char, unknown
};

struct Outcome {
  bool started = false;        // false: the driver's CreateProcessW failed
  std::uint32_t code = 0;      // exit code, or the CreateProcessW error
  std::string out, err;        // bytes of stdout / stderr files or pipes
  unsigned console_code_page = 0;  // the driver's console, 0 without one
};

// A scratch folder of one test, removed at its end.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& dir() const { return dir_; }
  fs::path operator/(const std::string& name) const { return dir_ / name; }

 private:
  fs::path dir_;
};

// Runs the driver under Wine; the driver's own trouble fails the test.
Outcome run(const Launch& launch, const Scratch& scratch);
// The same, in a pseudo-terminal (Wine then gives a real console): returns
// what the terminal received, escape sequences removed.
std::string run_in_terminal(const Launch& launch, const Scratch& scratch, Outcome& outcome);

std::optional<Report> read_report(const fs::path& file);
std::string read_bytes(const fs::path& file);

// FormatMessageW's text for a code under the given host locale settings.
Text16 system_message(std::uint32_t code, const Scratch& scratch,
                      const std::vector<std::string>& host_env = {});
// The launcher's error text: the message without trailing white space,
// " (os error ", the code, ")".
std::string error_text(const Text16& message, std::int32_t code);

// A fresh delivery: bin\quorvel.exe (the launcher) and python\python.exe (the
// stand-in), in its own scratch folder.
class Delivery : public ::testing::Test {
 protected:
  void SetUp() override;

  fs::path root() const { return scratch_.dir() / "delivery"; }
  fs::path launcher() const { return root() / "bin" / "quorvel.exe"; }
  fs::path runtime() const { return root() / "python" / "python.exe"; }
  fs::path report_file() const { return scratch_ / "report.txt"; }

  // The launcher's command line from its quoted path and a raw tail.
  Text16 launcher_line(const Text16& tail = u"") const;
  // An environment block holding the stand-in's report path first.
  std::vector<Text16> environment(std::vector<Text16> more = {}) const;
  // A run of the launcher with that environment and the given tail.
  Launch launch(const Text16& tail = u"") const;
  // The report, failing the test when the stand-in did not run.
  Report report() const;
  bool child_ran() const { return fs::exists(report_file()); }

  Scratch scratch_;
};

// Copies a built Windows program.
void install(const std::string& program, const fs::path& to);

}  // namespace e2e
