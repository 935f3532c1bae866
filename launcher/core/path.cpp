#include "path.hpp"

namespace quorvel {
namespace {

// The end of a run of non-separator units starting at from: the index of the
// next separator, or the path's length. Extended-length forms end their parts
// at "\" only.
std::size_t part_end(View16 path, std::size_t from, bool backslash_only) {
  std::size_t i = from;
  while (i < path.size() && !(backslash_only ? path[i] == u'\\' : is_separator(path[i]))) ++i;
  return i;
}

// The prefix kind and its length, by the first rule that fits.
void read_prefix(View16 path, PathHead& head) {
  const std::size_t n = path.size();
  if (n >= 4 && path[0] == u'\\' && path[1] == u'\\' && path[2] == u'?' && path[3] == u'\\') {
    // "UNC" is matched in capitals only: \\?\unc\ is an ordinary extended name.
    if (n >= 8 && path[4] == u'U' && path[5] == u'N' && path[6] == u'C' && is_separator(path[7])) {
      head.kind = PrefixKind::extended_unc;
      const std::size_t server_end = part_end(path, 8, true);
      head.prefix_length = server_end;
      if (server_end < n) {
        const std::size_t share_end = part_end(path, server_end + 1, true);
        if (share_end > server_end + 1) head.prefix_length = share_end;
      }
    } else if (n >= 6 && is_ascii_letter(path[4]) && path[5] == u':' &&
               (n == 6 || is_separator(path[6]))) {
      head.kind = PrefixKind::extended_drive;
      head.prefix_length = 6;
    } else {
      head.kind = PrefixKind::extended;
      head.prefix_length = part_end(path, 4, true);
    }
    return;
  }
  if (n >= 4 && is_separator(path[0]) && is_separator(path[1]) && path[2] == u'.' &&
      is_separator(path[3])) {
    head.kind = PrefixKind::device;
    head.prefix_length = part_end(path, 4, false);
    return;
  }
  if (n >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    // A share needs both a server and a share name; anything less is a
    // rooted path without prefix.
    const std::size_t server_end = part_end(path, 2, false);
    if (server_end > 2 && server_end < n) {
      const std::size_t share_end = part_end(path, server_end + 1, false);
      if (share_end > server_end + 1) {
        head.kind = PrefixKind::unc;
        head.prefix_length = share_end;
      }
    }
    return;
  }
  if (n >= 2 && is_ascii_letter(path[0]) && path[1] == u':') {
    head.kind = PrefixKind::drive;
    head.prefix_length = 2;
  }
}

// The body of a path, split at its separators.
class Body {
 public:
  explicit Body(View16 path) : path_(path), head_(read_head(path)) {}

  const PathHead& head() const { return head_; }

  bool is_separator_at(std::size_t i) const {
    return head_.extended() ? path_[i] == u'\\' : is_separator(path_[i]);
  }

  // Where the last segment of the first `end` units starts; the head's length
  // when that segment is the body's first.
  std::size_t last_segment_start(std::size_t end) const {
    std::size_t start = end;
    while (start > head_.length && !is_separator_at(start - 1)) --start;
    return start;
  }

  // "." names the directory itself except in an extended-length path, where
  // the system passes it on untouched.
  bool is_void(std::size_t start, std::size_t end) const {
    return start == end || (!head_.extended() && end - start == 1 && path_[start] == u'.');
  }

 private:
  View16 path_;
  PathHead head_;
};

}  // namespace

PathHead read_head(View16 path) {
  PathHead head;
  read_prefix(path, head);
  std::size_t at = head.prefix_length;
  if (at < path.size() && is_separator(path[at])) {
    head.has_root = true;
    ++at;
  } else if ((head.kind == PrefixKind::none || head.kind == PrefixKind::drive) && at < path.size() &&
             path[at] == u'.' && (at + 1 == path.size() || is_separator(path[at + 1]))) {
    head.has_marker = true;
    ++at;
  }
  head.length = at;
  return head;
}

std::optional<View16> parent_of(View16 path) {
  const Body body(path);
  const std::size_t head_length = body.head().length;

  // Find the last real segment, walking back over void ones.
  std::size_t end = path.size();
  std::size_t start = body.last_segment_start(end);
  while (body.is_void(start, end)) {
    if (start == head_length) {
      // Nothing real: only a bare "." (or ".\") steps up to the empty path.
      if (body.head().has_marker && body.head().kind == PrefixKind::none) return path.substr(0, 0);
      return std::nullopt;
    }
    end = start - 1;
    start = body.last_segment_start(end);
  }

  // Cut before that segment, then drop the void segments that end what is left.
  std::size_t cut = start == head_length ? head_length : start - 1;
  while (cut > head_length) {
    const std::size_t last = body.last_segment_start(cut);
    if (!body.is_void(last, cut)) break;
    cut = last == head_length ? head_length : last - 1;
  }
  return path.substr(0, cut);
}

Text16 join(View16 base, View16 name) {
  const Body body(base);
  const PathHead& head = body.head();
  if (head.extended()) {
    // The system takes an extended-length path literally, so it is rebuilt
    // with "\" alone between its real segments.
    Text16 result(base.substr(0, head.prefix_length));
    std::size_t start = head.length;
    while (start < base.size()) {
      std::size_t end = start;
      while (end < base.size() && !body.is_separator_at(end)) ++end;
      if (!body.is_void(start, end)) {
        result += u'\\';
        result.append(base.substr(start, end - start));
      }
      start = end + 1;
    }
    result += u'\\';
    result.append(name);
    return result;
  }
  Text16 result(base);
  // After C: a separator would turn a drive-relative path into the root.
  const bool bare_drive = head.kind == PrefixKind::drive && base.size() == 2;
  if (!base.empty() && !is_separator(base.back()) && !bare_drive) result += u'\\';
  result.append(name);
  return result;
}

std::optional<Text16> runtime_path_for(View16 executable_path) {
  const std::optional<View16> directory = parent_of(executable_path);
  if (!directory) return std::nullopt;
  const std::optional<View16> delivery_root = parent_of(*directory);
  if (!delivery_root) return std::nullopt;
  return join(join(*delivery_root, u"python"), u"python.exe");
}

}  // namespace quorvel
