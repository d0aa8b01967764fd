// One HTTP/2 connection of the sandbox's server, over a TLS connection that negotiated h2.
//
// libnghttp2 does the framing, the header compression and the flow control; this turns each
// request stream into an HttpRequest (see http_message.h) and answers it with the handler's
// HttpResponse, broken as its fault says for HTTP/2 (fault.h). Requests are answered one at a
// time, in the order they arrive whole, on the calling thread. A request too large for the
// sandbox (the same bounds as on HTTP/1.1) is answered 413 or 431 without reaching the handler.
// A request never to be answered (Fault::kNoAnswer) holds only its own stream: the connection
// goes on serving others, and the client may reset it.
#pragma once

#include <openssl/ssl.h>

#include <functional>
#include <string>

#include "sandbox/http_message.h"

namespace velto::sandbox {

// Serves the connection until the client closes it, it fails or times out, or a fault closes
// it. `remote` is the client's "ip:port".
void ServeHttp2(SSL* ssl, const std::string& remote,
                const std::function<HttpResponse(const HttpRequest&)>& handler);

}  // namespace velto::sandbox
