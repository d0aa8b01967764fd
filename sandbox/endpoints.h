// The built-in behaviour of the three hosts. Each function answers one request to its host,
// with the state locked, and refuses what the service would refuse (recording the check).
#ifndef VELTO_SANDBOX_ENDPOINTS_H_
#define VELTO_SANDBOX_ENDPOINTS_H_

#include "sandbox/exchange.h"
#include "sandbox/http_message.h"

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

#endif  // VELTO_SANDBOX_ENDPOINTS_H_
