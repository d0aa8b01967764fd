/*
 * Composes the text of the error kinds from their public fields whenever it is asked for, and
 * gives the modules one call to raise each. The texts differ in their prefix and share WithCause
 * for the tail, so a chain reads from the outermost failure down to its root.
 */
#include "errors/kinds.h"

#include <memory>

// The kinds' texts, and the raising shorthands of the modules.
namespace velto {
namespace {

// A null cause adds nothing, not even the colon. "I/O error: read" with a cause reading "timeout"
// gives "I/O error: read: timeout".
std::string WithCause(std::string text, const velto::Error& cause) {
  if (cause) {
    text += ": ";
    text += cause->Error();
  }
  return text;
}

}  // namespace

APIError::~APIError() = default;

std::string VeltoError::Error() const { return WithCause("velto error: " + Message, Cause); }

std::string VeltoHTTPError::Error() const {
  return WithCause("HTTP error (" + std::to_string(StatusCode) + "): " + Response, Cause);
}

std::string AuthenticationError::Error() const {
  return WithCause("authentication error: " + Message, Cause);
}

std::string IOError::Error() const { return WithCause("I/O error: " + Message, Cause); }

}  // namespace velto

namespace velto::errors {

Error MakeAPIError(std::string message, std::int64_t status, std::string response, Error cause) {
  return std::make_shared<APIError>(std::move(message), status, std::move(response),
                                    std::move(cause));
}

Error MakeAuthenticationError(std::string message, Error cause) {
  return std::make_shared<AuthenticationError>(std::move(message), std::move(cause));
}

Error MakeIOError(std::string message, Error cause) {
  return std::make_shared<IOError>(std::move(message), std::move(cause));
}

}  // namespace velto::errors
