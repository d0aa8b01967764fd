// localhost, the consumer document's host: answers one request with the state locked.
#pragma once

#include "sandbox/http_message.h"
#include "sandbox/sandbox_exchange.h"

namespace velto::sandbox {

HttpResponse ServeLocalhost(Exchange& exchange);

}  // namespace velto::sandbox
