#include "errors/error.h"

namespace velto {

Failure::~Failure() = default;

}  // namespace velto

namespace velto::errors {

std::string PlainError::Error() const {
  const auto at = message_.find("%w");
  if (at == std::string::npos) return message_;
  std::string text = message_.substr(0, at);
  text += cause_ ? cause_->Error() : std::string("%!w(<nil>)");
  text += message_.substr(at + 2);
  return text;
}

Error New(std::string message) { return std::make_shared<PlainError>(std::move(message), nullptr); }

Error Wrap(std::string format, Error cause) {
  return std::make_shared<PlainError>(std::move(format), std::move(cause));
}

}  // namespace velto::errors
