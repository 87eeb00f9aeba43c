// Failures of the image library as values: a function that can fail returns Result<T>, the
// value or the Error that says why not, and its caller passes the Error on. The library
// never throws, so that it builds and runs without exceptions (the web page's module).
#pragma once

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <utility>

namespace korvanel::image {

// Every failure of the tool: one line of text that names the problem.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : error_(std::move(error)) {}

  bool has_value() const { return value_.has_value(); }
  explicit operator bool() const { return has_value(); }

  // Only with a value.
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Only without one.
  const Error& error() const { return *error_; }

  // The value, or the Error thrown where exceptions are on (the command line's code and the
  // tests); without them the program stops.
  T& value() & {
    Check();
    return **this;
  }
  const T& value() const& {
    Check();
    return **this;
  }
  T&& value() && {
    Check();
    return std::move(**this);
  }

 private:
  void Check() const {
    if (has_value()) return;
#if defined(__cpp_exceptions)
    throw error();
#else
    std::abort();
#endif
  }

  std::optional<T> value_;
  std::optional<Error> error_;
};

// Done, or the Error that says why not.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool has_value() const { return !error_; }
  explicit operator bool() const { return has_value(); }
  const Error& error() const { return *error_; }
  void value() const {
    if (has_value()) return;
#if defined(__cpp_exceptions)
    throw *error_;
#else
    std::abort();
#endif
  }

 private:
  std::optional<Error> error_;
};

}  // namespace korvanel::image
