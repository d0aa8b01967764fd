/*
 * Joins the parts as plain text, then lets Parse read the result and compares what it found with
 * the arguments.
 */
#include "platform/url/https_url.h"

#include "platform/url/url.h"

namespace velto::platform::url {

errors::Error InvalidAddress() { return errors::New("parse URL: invalid host in address"); }

errors::Result<std::string> HttpsUrl(std::string_view host, std::string_view path,
                                     std::string_view query) {
  std::string text = "https://";
  text += host;
  text += path;
  if (!query.empty()) {
    text += '?';
    text += query;
  }
  auto parsed = Parse(text);
  if (!parsed) return errors::Fail(parsed.error());
  // A host of "a@b" would parse as host "b" with user information "a", and "a/b" as host "a"; both
  // differ from what was passed.
  if (parsed->host != host || parsed->hostname.empty() || !parsed->user_info.empty() ||
      parsed->raw_path != path) {
    return errors::Fail(InvalidAddress());
  }
  return text;
}

}  // namespace velto::platform::url
