// The general error interface and the plain error of the sign-in layers.
//
// An error is an immutable value held by a shared pointer; its text comes from Error().
// Operations return Result<T>: a value or an error. Nothing is thrown across modules. The
// interface is libvelto's own (velto/errors.h), so an error travels from a module to a
// library user as it is.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "velto/errors.h"

namespace velto::errors {

using velto::Error;
using velto::Failure;
using velto::Result;
using velto::Status;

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

// Making an error is the exceptional path: cold, so that the compiler moves the code leading
// to it out of the way of the code that succeeds.

// A plain error with no cause.
[[gnu::cold]] Error New(std::string message);
// A plain error that reads "<context>: <the cause's text>" and keeps the cause.
[[gnu::cold]] Error Wrap(std::string context, Error cause);

// The failure as an unexpected value, to return from a function with a Result.
inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }

}  // namespace velto::errors
