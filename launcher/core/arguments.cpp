#include "arguments.hpp"

#include <iterator>

namespace quorvel {
namespace {

constexpr bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

// Each unit is read once and appended once; a run of backslashes is counted
// before any of it is written, so nothing is ever re-scanned. Units are kept
// as they are, unpaired surrogates included, so that nothing the caller
// passed is lost on the way to the child.
class Splitter {
 public:
  explicit Splitter(const char16_t* text) : at_(text) {}

  std::vector<Text16> split() {
    std::vector<Text16> elements;
    elements.push_back(program_name());
    while (is_blank(*at_)) ++at_;
    arguments(elements);
    return elements;
  }

 private:
  // The program name is a path: a backslash escapes nothing in it, and white
  // space at its start is not skipped.
  Text16 program_name() {
    Text16 name;
    bool quoted = false;
    for (; *at_ != 0; ++at_) {
      if (*at_ == u'"') {
        quoted = !quoted;
      } else if (is_blank(*at_) && !quoted) {
        break;
      } else {
        name.push_back(*at_);
      }
    }
    return name;
  }

  void arguments(std::vector<Text16>& elements) {
    Text16 current;
    bool in_quotes = false;
    for (;;) {
      const char16_t c = *at_;
      if (c == 0) {
        if (!current.empty() || in_quotes) elements.push_back(std::move(current));
        return;
      }
      if (is_blank(c) && !in_quotes) {
        elements.push_back(std::move(current));
        current.clear();
        while (is_blank(*at_)) ++at_;
        continue;
      }
      if (c == u'\\') {
        std::size_t run = 0;
        while (*at_ == u'\\') {
          ++run;
          ++at_;
        }
        if (*at_ == u'"') {
          current.append(run / 2, u'\\');
          if (run % 2 == 1) {
            current.push_back(u'"');
            ++at_;
          }
        } else {
          current.append(run, u'\\');
        }
        continue;
      }
      if (c == u'"') {
        ++at_;
        if (!in_quotes) {
          in_quotes = true;
        } else if (*at_ == u'"') {
          current.push_back(u'"');
          ++at_;
        } else if (*at_ == 0) {
          elements.push_back(std::move(current));
          return;
        } else {
          in_quotes = false;
        }
        continue;
      }
      current.push_back(c);
      ++at_;
    }
  }

  const char16_t* at_;
};

}  // namespace

std::vector<Text16> split_command_line(const char16_t* command_line,
                                       FunctionRef<Text16()> executable_path) {
  if (command_line == nullptr || command_line[0] == 0) {
    std::vector<Text16> elements;
    elements.push_back(executable_path());
    return elements;
  }
  return Splitter(command_line).split();
}

std::vector<Text16> collect_arguments(FunctionRef<const char16_t*()> get_command_line,
                                      FunctionRef<Text16()> executable_path) {
  std::vector<Text16> elements = split_command_line(get_command_line(), executable_path);
  return std::vector<Text16>(std::make_move_iterator(elements.begin() + 1),
                             std::make_move_iterator(elements.end()));
}

}  // namespace quorvel
