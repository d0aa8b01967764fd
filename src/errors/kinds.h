// The service client's error kinds.
//
//   VeltoError          "velto error: <Message>[: <cause>]"
//   └ VeltoHTTPError    "HTTP error (<StatusCode>): <Response>[: <cause>]"   (Message not shown)
//     └ APIError        as VeltoHTTPError
//   └ AuthenticationError  "authentication error: <Message>[: <cause>]"
//   └ IOError              "I/O error: <Message>[: <cause>]"
//
// The cause form is used whenever a cause is present, even one with an empty text.
// Fields are public and set once, at construction.
#pragma once

#include <cstdint>
#include <string>

#include "errors/error.h"

namespace velto::errors {

class VeltoError : public Failure {
 public:
  VeltoError(std::string message, errors::Error cause)
      : Message(std::move(message)), Cause(std::move(cause)) {}
  std::string Error() const override;

  const std::string Message;
  const errors::Error Cause;
};

class VeltoHTTPError : public VeltoError {
 public:
  VeltoHTTPError(std::string message, std::int64_t status, std::string response,
                 errors::Error cause)
      : VeltoError(std::move(message), std::move(cause)),
        StatusCode(status),
        Response(std::move(response)) {}
  std::string Error() const override;

  const std::int64_t StatusCode;
  const std::string Response;
};

class APIError final : public VeltoHTTPError {
 public:
  using VeltoHTTPError::VeltoHTTPError;
};

class AuthenticationError final : public VeltoError {
 public:
  using VeltoError::VeltoError;
  std::string Error() const override;
};

class IOError final : public VeltoError {
 public:
  using VeltoError::VeltoError;
  std::string Error() const override;
};

// Shorthands for raising the three kinds.
Error MakeAPIError(std::string message, std::int64_t status = 0, std::string response = {},
                   Error cause = nullptr);
Error MakeAuthenticationError(std::string message, Error cause = nullptr);
Error MakeIOError(std::string message, Error cause = nullptr);

// The error as kind K, or null when it is of another kind.
template <class K>
const K* As(const Error& e) {
  return dynamic_cast<const K*>(e.get());
}

}  // namespace velto::errors
