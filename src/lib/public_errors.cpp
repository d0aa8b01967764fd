#include <memory>
#include <string>

#include "errors/kinds.h"
#include "lib/conversions.h"
#include "velto/errors.h"

namespace velto {
namespace {

std::string WithCause(std::string text, const velto::Error& cause) {
  if (cause) {
    text += ": ";
    text += cause->Error();
  }
  return text;
}

// A failure of a layer below the kinds, by its text: the library's callers get no other
// handle on it.
class InnerFailure final : public Failure {
 public:
  explicit InnerFailure(errors::Error inner) : inner_(std::move(inner)) {}
  std::string Error() const override { return inner_->Error(); }

 private:
  errors::Error inner_;
};

}  // namespace

Failure::~Failure() = default;
APIError::~APIError() = default;

std::string VeltoError::Error() const { return WithCause("velto error: " + Message, Cause); }

std::string VeltoHTTPError::Error() const {
  return WithCause("HTTP error (" + std::to_string(StatusCode) + "): " + Response, Cause);
}

std::string AuthenticationError::Error() const {
  return WithCause("authentication error: " + Message, Cause);
}

std::string IOError::Error() const { return WithCause("I/O error: " + Message, Cause); }

namespace lib {

velto::Error ToPublic(const errors::Error& e) {
  if (!e) return nullptr;
  if (const auto* api = errors::As<errors::APIError>(e)) {
    return std::make_shared<APIError>(api->Message, api->StatusCode, api->Response,
                                      ToPublic(api->Cause));
  }
  if (const auto* auth = errors::As<errors::AuthenticationError>(e)) {
    return std::make_shared<AuthenticationError>(auth->Message, ToPublic(auth->Cause));
  }
  if (const auto* io = errors::As<errors::IOError>(e)) {
    return std::make_shared<IOError>(io->Message, ToPublic(io->Cause));
  }
  // VeltoError and VeltoHTTPError are only ever the bases of the three above.
  return std::make_shared<InnerFailure>(e);
}

}  // namespace lib
}  // namespace velto
