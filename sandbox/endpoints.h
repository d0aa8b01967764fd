// The built-in behaviour of the three hosts. Each function answers one request to its host,
// with the state locked, and refuses what the service would refuse (recording the check).
#pragma once

#include "sandbox/http_message.h"
#include "sandbox/sandbox_exchange.h"

namespace velto::sandbox {

// localhost: the consumer document.
HttpResponse ServeLocalhost(Exchange& exchange);
// sso.localhost: the embed page and the sign-in page and form.
HttpResponse ServeSso(Exchange& exchange);
// connectapi.localhost: the API, after its User-Agent check.
HttpResponse ServeConnectApi(Exchange& exchange);
// connectapi.localhost: the two OAuth endpoints.
HttpResponse ServePreauthorized(Exchange& exchange);
HttpResponse ServeTokenExchange(Exchange& exchange);

}  // namespace velto::sandbox
