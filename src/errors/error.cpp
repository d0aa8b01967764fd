/*
 * Makes plain errors as shared values and builds their text only on request, recursing through the
 * causes so the outermost message comes first.
 */
#include "errors/error.h"

namespace velto {

Failure::~Failure() = default;

}  // namespace velto

namespace velto::errors {

std::string PlainError::Error() const {
  if (!cause_) return message_;
  return message_ + ": " + cause_->Error();
}

Error New(std::string message) { return std::make_shared<PlainError>(std::move(message), nullptr); }

Error Wrap(std::string context, Error cause) {
  return std::make_shared<PlainError>(std::move(context), std::move(cause));
}

}  // namespace velto::errors
