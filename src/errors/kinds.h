// The service client's error kinds, which are libvelto's own (velto/errors.h shows them and
// their texts), and the shorthands that raise them.
#pragma once

#include <cstdint>
#include <string>

#include "errors/error.h"
#include "velto/errors.h"

namespace velto::errors {

using velto::APIError;
using velto::AuthenticationError;
using velto::IOError;
using velto::VeltoError;
using velto::VeltoHTTPError;

// Shorthands for raising the three kinds; cold, as New is.
[[gnu::cold]] Error MakeAPIError(std::string message, std::int64_t status = 0,
                                 std::string response = {}, Error cause = nullptr);
[[gnu::cold]] Error MakeAuthenticationError(std::string message, Error cause = nullptr);
[[gnu::cold]] Error MakeIOError(std::string message, Error cause = nullptr);

using velto::As;

}  // namespace velto::errors
