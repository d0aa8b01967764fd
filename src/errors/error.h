// The general error interface and the plain error of the sign-in layers.
//
// An error is an immutable value held by a shared pointer; its text comes from Error().
// Operations return Result<T>: a value or an error. Nothing is thrown across modules.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace velto::errors {

class Failure {
 public:
  virtual ~Failure() = default;
  // The error's text, as printed.
  virtual std::string Error() const = 0;
};

using Error = std::shared_ptr<const Failure>;

template <class T>
using Result = std::expected<T, Error>;

// Success or an error.
using Status = std::expected<void, Error>;

// A message, optionally wrapping a cause. Its text is the message, then ": " and the cause's
// text when it wraps one; the message is never read as a format, so text from outside (an
// address, a body) shows as it stands, "%w", "%s" and "%%" included.
class PlainError final : public Failure {
 public:
  PlainError(std::string message, errors::Error cause)
      : message_(std::move(message)), cause_(std::move(cause)) {}
  std::string Error() const override;
  const errors::Error& Cause() const { return cause_; }

 private:
  std::string message_;
  errors::Error cause_;
};

// A plain error with no cause.
Error New(std::string message);
// A plain error that reads "<context>: <the cause's text>" and keeps the cause.
Error Wrap(std::string context, Error cause);

// The failure as an unexpected value, to return from a function with a Result.
inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }

}  // namespace velto::errors
