// Capturing any environment block and building the child's: the block is
// well formed (entries of a name, "=" and a value, each ended by a NUL, then
// the closing NUL), its names stand in strictly ascending order of the name
// comparison, and no removed name is left.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "environment.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  using fuzz::require;

  // A line feed in the input is the NUL that ends an entry, so that seed files
  // read as one variable a line; two NULs end the block the system gives.
  Text16 launcher_block = fuzz::decode_units(data, size);
  for (char16_t& unit : launcher_block) {
    if (unit == u'\n') unit = u'\0';
  }
  launcher_block.append(2, u'\0');

  const std::vector<Text16> removed = {u"PYTHONHOME", u"PYTHONPATH"};
  EnvironmentMap map = capture_environment(launcher_block.data(), removed, ascii_fold_compare);
  const std::size_t entries = map.size();
  const Text16 block = build_environment_block(std::move(map));

  require(block.size() >= 2 && block[block.size() - 1] == u'\0' && block[block.size() - 2] == u'\0',
          "the block ends with an entry's NUL and the closing NUL");
  if (entries == 0) {
    require(block.size() == 2, "an empty environment is two NULs");
    return 0;
  }

  const View16 body = View16(block).substr(0, block.size() - 1);
  std::size_t seen = 0;
  View16 previous_name;
  for (std::size_t start = 0; start < body.size();) {
    const std::size_t end = body.find(u'\0', start);
    const View16 entry = body.substr(start, end - start);
    require(!entry.empty(), "no entry is empty");
    const std::size_t equals = entry.find(u'=', 1);
    require(equals != View16::npos, "every entry holds = after its first unit");
    const View16 name = entry.substr(0, equals);
    for (const Text16& gone : removed) {
      require(ascii_fold_compare(name, gone) != 0, "no removed name is left");
    }
    if (seen > 0) {
      require(ascii_fold_compare(previous_name, name) < 0 &&
                  ascii_fold_compare(name, previous_name) > 0,
              "names stand in strictly ascending order");
    }
    previous_name = name;
    ++seen;
    start = end + 1;
  }
  require(seen == entries, "one entry for every variable of the map");
  return 0;
}
