// Reading, parent and join on any path. The path lives in a heap block of
// exactly its size, so that AddressSanitizer sees any read beyond it. A
// parent is a leading part of its path (the same units, not a copy), a join
// ends with the name and, unless the base is an extended-length path, begins
// with the base unchanged.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "fuzz_input.hpp"
#include "path.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  using fuzz::require;

  // "base|name": the name is what follows the first bar, less any separator.
  const Text16 input = fuzz::decode_units(data, size);
  const std::size_t bar = input.find(u'|');
  const Text16 base_text = input.substr(0, bar);
  Text16 name_text = bar == Text16::npos ? Text16(u"python") : input.substr(bar + 1);
  std::erase_if(name_text, is_separator);

  const auto base_block = std::make_unique<char16_t[]>(base_text.size());
  base_text.copy(base_block.get(), base_text.size());
  const View16 base(base_block.get(), base_text.size());
  const auto name_block = std::make_unique<char16_t[]>(name_text.size());
  name_text.copy(name_block.get(), name_text.size());
  const View16 name(name_block.get(), name_text.size());

  const PathHead head = read_head(base);
  require(head.prefix_length <= head.length && head.length <= base.size(),
          "the head lies within the path");

  std::optional<View16> step = base;
  for (int depth = 0; depth < 64 && step; ++depth) {
    const std::optional<View16> parent = parent_of(*step);
    if (!parent) break;
    require(parent->data() == step->data(), "a parent starts where its path starts");
    require(parent->size() < step->size(), "a parent is shorter than its path");
    step = parent;
  }

  const Text16 joined = join(base, name);
  require(joined.size() >= name.size() && View16(joined).substr(joined.size() - name.size()) == name,
          "a join ends with the name");
  const View16 kept = head.extended() ? base.substr(0, head.prefix_length) : base;
  require(View16(joined).substr(0, kept.size()) == kept,
          "a join begins as its base does");

  (void)runtime_path_for(base);
  return 0;
}
