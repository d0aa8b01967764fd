// The two OAuth endpoints of connectapi.localhost: the OAuth 1.0 token for a ticket and its
// exchange for an OAuth 2.0 token, each signature recomputed from the request as it arrived.
// Each answers one request with the state locked and refuses what the service would refuse
// (recording the check).
#pragma once

#include "sandbox/http_message.h"
#include "sandbox/sandbox_exchange.h"

namespace velto::sandbox {

HttpResponse ServePreauthorized(Exchange& exchange);
HttpResponse ServeTokenExchange(Exchange& exchange);

}  // namespace velto::sandbox
