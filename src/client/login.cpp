#include "client/client.h"
#include "errors/kinds.h"

namespace velto::client {

errors::Status Client::Login(const std::string&, const std::string&) {
  return errors::Fail(errors::MakeAuthenticationError("SSO login failed"));
}

}  // namespace velto::client
