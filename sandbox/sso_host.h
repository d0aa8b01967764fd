// sso.localhost: the embed page and the sign-in page and form. Answers one request with the
// state locked and refuses what the service would refuse (recording the check).
#pragma once

#include "sandbox/http_message.h"
#include "sandbox/sandbox_exchange.h"

namespace velto::sandbox {

HttpResponse ServeSso(Exchange& exchange);

}  // namespace velto::sandbox
