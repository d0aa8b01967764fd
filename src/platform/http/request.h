// An HTTP request as it will be sent: method, absolute URL, headers in order, optional body.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"

namespace velto::platform::http {

struct Header {
  std::string name;
  std::string value;
};
using Headers = std::vector<Header>;

// Header names compare without regard to ASCII letter case.
bool SameHeaderName(std::string_view a, std::string_view b);

// A header's name or value without the blanks around it: spaces and tabs, and a line's end.
std::string_view TrimHeaderText(std::string_view text);

// The value of the first header named `name` (case-insensitive), or null.
const std::string* FindHeader(const Headers& headers, std::string_view name);

struct Request {
  std::string method;
  std::string url;
  Headers headers;
  std::optional<std::string> body;  // none: no body at all

  // Sets `name` to `value`, replacing an earlier value of that name.
  void Set(std::string_view name, std::string value);
  const std::string* Get(std::string_view name) const { return FindHeader(headers, name); }
  // The bytes of the URL and of the header lines ("Name: value" and CR LF each).
  std::size_t HeadSize() const;
};

// The largest HeadSize() that is sent; libcurl refuses a head over 1 MiB, its own headers
// included, so this leaves room for them.
inline constexpr std::size_t kMaxRequestHead = 1'000'000;

// A request for `url`, which must parse as an absolute http or https URL with a host.
// (Client::Do refuses a header name or value holding CR, LF or NUL, so no header is injected.)
[[nodiscard]] errors::Result<Request> NewRequest(std::string method, std::string url,
                                                 std::optional<std::string> body = std::nullopt);

}  // namespace velto::platform::http
