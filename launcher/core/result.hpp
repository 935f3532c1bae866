// Failures are values: an operation gives its result or an Error, and only the
// launcher run turns an Error into a failure line.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

namespace quorvel {

class Error {
 public:
  // The 32 bits that GetLastError gave, read as signed.
  static constexpr Error os(std::uint32_t last_error) {
    return Error(static_cast<std::int32_t>(last_error), nullptr);
  }
  // A fixed text that is the whole error text; it must outlive the error.
  static constexpr Error fixed_text(const char* text) { return Error(0, text); }

  constexpr bool is_os() const { return fixed_ == nullptr; }
  constexpr std::int32_t code() const { return code_; }
  constexpr std::string_view text() const { return fixed_ ? std::string_view(fixed_) : std::string_view(); }

  friend constexpr bool operator==(const Error& a, const Error& b) {
    return a.is_os() == b.is_os() && (a.is_os() ? a.code_ == b.code_ : a.text() == b.text());
  }

 private:
  constexpr Error(std::int32_t code, const char* fixed) : code_(code), fixed_(fixed) {}
  std::int32_t code_;
  const char* fixed_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : v_(std::in_place_index<1>, error) {}        // NOLINT: implicit by design

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return *std::get_if<0>(&v_); }
  const T& value() const& { return *std::get_if<0>(&v_); }
  T&& value() && { return std::move(*std::get_if<0>(&v_)); }
  const Error& error() const { return *std::get_if<1>(&v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(error), failed_(true) {}  // NOLINT: implicit by design

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }

 private:
  Error error_ = Error::os(0);
  bool failed_ = false;
};

}  // namespace quorvel
