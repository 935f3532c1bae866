// Forming a child command line and splitting it again gives back the program
// path and every argument unchanged; an argument holding a NUL is refused.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "command_line.hpp"
#include "fuzz_input.hpp"

namespace {

quorvel::Text16 take_text(FuzzedDataProvider& input) {
  const std::string bytes = input.ConsumeRandomLengthString(512);
  return quorvel::fuzz::decode_units(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                     bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  using fuzz::require;

  FuzzedDataProvider input(data, size);

  // The program part is quoted but never escaped, so a path that holds a quote
  // cannot come back; a file-system path never does.
  Text16 program = take_text(input);
  std::erase(program, u'"');
  std::erase(program, u'\0');

  std::vector<Text16> arguments;
  bool refused_one = false;
  const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 16);
  for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
    Text16 argument = take_text(input);
    if (argument.find(u'\0') == Text16::npos) {
      arguments.push_back(std::move(argument));
      continue;
    }
    if (!refused_one) {
      refused_one = true;
      std::vector<Text16> with_nul = arguments;
      with_nul.push_back(argument);
      const Result<Text16> refused = form_command_line(program, with_nul);
      require(!refused.ok() && refused.error() == Error::fixed_text(kNulInArgument),
              "an argument holding a NUL is refused");
    }
  }

  const Result<Text16> formed = form_command_line(program, arguments);
  require(formed.ok(), "arguments without NUL always form a command line");
  const Text16& line = formed.value();
  require(line.find(u'\0') == Text16::npos, "the command line holds no NUL of its own");

  const std::vector<Text16> elements =
      split_command_line(line.c_str(), [] { return Text16(u"unused"); });
  require(!elements.empty() && elements[0] == program, "the program path comes back");
  require(elements.size() == arguments.size() + 1, "as many arguments come back");
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    require(elements[i + 1] == arguments[i], "every argument comes back unchanged");
  }
  return 0;
}
