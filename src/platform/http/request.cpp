/*
 * Builds requests and looks up, replaces and measures their headers. Headers stay a list in
 * insertion order, searched from the front without regard to case, so when a name occurs twice the
 * first entry is the one read or replaced.
 */
#include "platform/http/request.h"

#include "platform/ascii_case.h"
#include "platform/url/url.h"

namespace velto::platform::http {

bool SameHeaderName(std::string_view a, std::string_view b) { return EqualIgnoringAsciiCase(a, b); }

// The result points into the caller's buffer and is valid only as long as that is.
std::string_view TrimHeaderText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

const std::string* FindHeader(const Headers& headers, std::string_view name) {
  for (const auto& h : headers) {
    if (SameHeaderName(h.name, name)) return &h.value;
  }
  return nullptr;
}

void Request::Set(std::string_view name, std::string value) {
  for (auto& h : headers) {
    if (SameHeaderName(h.name, name)) {
      h.value = std::move(value);
      return;
    }
  }
  headers.push_back({std::string(name), std::move(value)});
}

std::size_t Request::HeadSize() const {
  std::size_t size = url.size();
  // The twos are ": " and CR LF: name "A" with value "b" counts 1 + 2 + 1 + 2 = 6.
  for (const auto& h : headers) size += h.name.size() + 2 + h.value.size() + 2;
  return size;
}

errors::Result<Request> NewRequest(std::string method, std::string url,
                                   std::optional<std::string> body) {
  auto parsed = url::Parse(url);
  if (!parsed) return errors::Fail(parsed.error());
  if (parsed->scheme != "http" && parsed->scheme != "https") {
    return errors::Fail(errors::New("unsupported protocol scheme \"" + parsed->scheme + "\""));
  }
  if (parsed->hostname.empty()) return errors::Fail(errors::New("http: no host in request URL"));
  // `url` is moved only here, after the checks have parsed it.
  return Request{std::move(method), std::move(url), {}, std::move(body)};
}

}  // namespace velto::platform::http
