// Splitting any command line: at least one element, no NUL in any element, and
// every unit other than space, tab, quote and backslash kept, once, in order;
// those four only ever go, so the elements never hold more units than the line.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "arguments.hpp"
#include "fuzz_input.hpp"

namespace {

bool is_special(char16_t c) { return c == u' ' || c == u'\t' || c == u'"' || c == u'\\'; }

quorvel::Text16 ordinary_units(quorvel::View16 text) {
  quorvel::Text16 kept;
  for (char16_t c : text) {
    if (!is_special(c)) kept.push_back(c);
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  using fuzz::require;

  const Text16 input = fuzz::decode_units(data, size);
  const View16 line(input.c_str());  // the command line ends at its first NUL
  const Text16 executable = u"C:\\app\\bin\\quorvel.exe";

  const std::vector<Text16> elements =
      split_command_line(input.c_str(), [&] { return executable; });

  require(!elements.empty(), "the element list is never empty");
  if (line.empty()) {
    require(elements.size() == 1 && elements[0] == executable,
            "an empty line gives the executable path alone");
    return 0;
  }

  Text16 joined;
  for (const Text16& element : elements) {
    require(element.find(u'\0') == Text16::npos, "no element holds a NUL");
    joined += element;
  }
  require(joined.size() <= line.size(), "splitting never adds units");
  require(ordinary_units(joined) == ordinary_units(line),
          "every ordinary unit is kept once and in order");
  return 0;
}
