#include "environment.hpp"

#include <utility>

namespace quorvel {

int ascii_fold_compare(View16 a, View16 b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const char16_t x = ascii_upper(a[i]);
    const char16_t y = ascii_upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

EnvironmentMap capture_environment(const char16_t* block, const std::vector<Text16>& removed,
                                   NameCompare compare) {
  EnvironmentMap map{NameLess{compare}};
  if (block != nullptr) {
    for (const char16_t* entry = block; *entry != u'\0';) {
      const View16 text(entry);
      entry += text.size() + 1;
      // The separator is searched from the second unit on, so that the
      // per-drive directories ("=C:=C:\work") keep their leading "=".
      const std::size_t equals = text.find(u'=', 1);
      if (equals == View16::npos) continue;
      // An equal name keeps its first spelling and takes the newest value.
      auto [it, added] = map.try_emplace(Text16(text.substr(0, equals)), text.substr(equals + 1));
      if (!added) it->second.assign(text.substr(equals + 1));
    }
  }
  for (const Text16& name : removed) map.erase(name);
  return map;
}

Text16 build_environment_block(EnvironmentMap&& map) {
  std::size_t size = map.empty() ? 2 : 1;
  for (const auto& [name, value] : map) size += name.size() + 1 + value.size() + 1;

  Text16 block;
  block.reserve(size);
  if (map.empty()) block.push_back(u'\0');
  // Each entry is released as soon as it is written, so the map and the
  // block never both hold the whole environment.
  while (!map.empty()) {
    const auto node = map.extract(map.begin());
    block.append(node.key());
    block.push_back(u'=');
    block.append(node.mapped());
    block.push_back(u'\0');
  }
  block.push_back(u'\0');
  return block;
}

}  // namespace quorvel
