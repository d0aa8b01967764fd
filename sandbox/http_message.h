// A request as it arrived on the wire and the response a handler gives back.
//
// Nothing in a request is normalised: the target, the header names and values and their order
// are exactly as the client sent them (values only lose the blanks around them), so checks and
// recordings see what a client really wrote.
#ifndef VELTO_SANDBOX_HTTP_MESSAGE_H_
#define VELTO_SANDBOX_HTTP_MESSAGE_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::sandbox {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// True when the two header names are equal ignoring ASCII case.
bool HeaderNameEquals(std::string_view a, std::string_view b);

// The first value of header `name` (any case), or nullptr.
const std::string* FindHeader(const HeaderList& headers, std::string_view name);

struct HttpRequest {
  std::string method;
  std::string target;   // path and query as sent
  std::string version;  // "HTTP/1.1" or "HTTP/1.0"
  HeaderList headers;   // in arrival order
  std::string body;     // the payload, chunked transfer coding removed
  std::string remote;   // the client's "ip:port", one per connection

  const std::string* Header(std::string_view name) const { return FindHeader(headers, name); }
};

struct HttpResponse {
  int status = 200;
  HeaderList headers;  // Content-Length, Transfer-Encoding and Connection are the server's own
  std::string body;
};

}  // namespace velto::sandbox

#endif  // VELTO_SANDBOX_HTTP_MESSAGE_H_
