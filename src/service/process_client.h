// The process-wide default client of the sign-in chain, behind the defaulted client parameter
// of the token and consumer requests: the default settings (platform/http/default_client.h)
// over the network settings of the environment, read by the run's one reader
// (run_settings.h) when it is first used. One Client with one libcurl handle: its exchanges
// run one at a time, from one thread at a time.
#pragma once

#include "platform/http/http_client.h"

namespace velto::service {

platform::http::Client& DefaultClient();

}  // namespace velto::service
