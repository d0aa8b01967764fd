// connectapi.localhost: the API, after its User-Agent check, and the way to the two OAuth
// endpoints (oauth_endpoints.h). Answers one request with the state locked and refuses what
// the service would refuse (recording the check).
#pragma once

#include "sandbox/http_message.h"
#include "sandbox/sandbox_exchange.h"

namespace velto::sandbox {

HttpResponse ServeConnectApi(Exchange& exchange);

}  // namespace velto::sandbox
