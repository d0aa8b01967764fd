// The errors of libvelto: the general error interface and the service client's five kinds.
//
// Every operation returns Result<T> (a value or an Error) or Status; nothing is thrown. An
// Error is an immutable value behind a shared pointer, its text from Error(). A holder tells
// the kinds apart with As<K> and reads the fields of a kind it recognised:
//
//   auto activities = client.GetActivities(5);
//   if (!activities) {
//     if (const auto* api = velto::As<velto::APIError>(activities.error());
//         api != nullptr && api->StatusCode == 401) {
//       // the service refused the saved session: sign in again
//     }
//     std::cerr << activities.error()->Error() << "\n";
//   }
//
//   VeltoError             "velto error: <Message>[: <cause>]"
//   └ VeltoHTTPError       "HTTP error (<StatusCode>): <Response>[: <cause>]"  (Message not shown)
//     └ APIError           as VeltoHTTPError: a request to the service failed or was refused
//   └ AuthenticationError  "authentication error: <Message>[: <cause>]": the sign-in failed
//   └ IOError              "I/O error: <Message>[: <cause>]": the session file, or an answer
//                          that did not decode
//
// The cause form is used whenever a cause is present, even one with an empty text. A cause
// that is none of the kinds (the failure of a connection, a file or a sign-in step) offers
// its text alone. Fields are public and set once, at construction.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace velto {

// The general error interface.
class Failure {
 public:
  virtual ~Failure();
  // The error's text, as printed.
  virtual std::string Error() const = 0;
};

using Error = std::shared_ptr<const Failure>;

template <class T>
using Result = std::expected<T, Error>;

// Success or an error.
using Status = std::expected<void, Error>;

class VeltoError : public Failure {
 public:
  VeltoError(std::string message, velto::Error cause)
      : Message(std::move(message)), Cause(std::move(cause)) {}
  std::string Error() const override;

  const std::string Message;
  const velto::Error Cause;  // null when there is none
};

class VeltoHTTPError : public VeltoError {
 public:
  VeltoHTTPError(std::string message, std::int64_t status, std::string response, velto::Error cause)
      : VeltoError(std::move(message), std::move(cause)),
        StatusCode(status),
        Response(std::move(response)) {}
  std::string Error() const override;

  const std::int64_t StatusCode;  // of the refused response; 0 when none arrived
  const std::string Response;     // its body as received (the first MiB)
};

class APIError final : public VeltoHTTPError {
 public:
  using VeltoHTTPError::VeltoHTTPError;
  ~APIError() override;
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

// The error as kind K, or null when it is of another kind (or null itself).
template <class K>
const K* As(const Error& e) {
  return dynamic_cast<const K*>(e.get());
}

}  // namespace velto
