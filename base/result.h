// The one way a step that can fail hands back its outcome: the value it made, or the error that
// stopped it. Errors are plain values (an enum, or a struct with the kind and what it needs to be
// reported); the report turns them into sentences. A step whose only failure is running out of
// memory returns std::optional instead, and a question answers with bool.
#ifndef QUILLPIX_BASE_RESULT_H_
#define QUILLPIX_BASE_RESULT_H_

#include <optional>
#include <utility>

namespace quillpix {

// Wraps an error so that a Result can be made from it even when the value and error types
// convert into each other.
template <typename E>
struct Failure {
  E error;
};

template <typename E>
Failure<E> failure(E error) {
  return {std::move(error)};
}

template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}                   // NOLINT: a value is a success
  Result(Failure<E> failed) : error_(std::move(failed.error)) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  // The value; only when ok().
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  // The error; only when !ok().
  const E& error() const { return error_; }

 private:
  std::optional<T> value_;
  E error_{};
};

// The value of a step that makes nothing but may fail: Outcome<E> is a Result with no value.
struct Done {};
template <typename E>
using Outcome = Result<Done, E>;

}  // namespace quillpix

#endif  // QUILLPIX_BASE_RESULT_H_
