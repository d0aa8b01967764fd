// Form decoding on arbitrary bytes, and the OAuth 1.0 token answer read from them: no crash, an
// error exactly when an escape is broken, and a form encoded from any fields decodes back to
// those fields in key order.
//
// Input: the whole of it is the body; read again, it gives field names and values as
// libFuzzer's length-prefixed strings.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "oauth/oauth1_request.h"
#include "platform/url/form.h"

namespace {

namespace url = velto::platform::url;
using velto::fuzz::Require;

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Some "%" in `text` is not followed by two hexadecimal digits.
bool HasBrokenEscape(std::string_view text) {
  for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
    if (at + 2 >= text.size() || !IsHex(text[at + 1]) || !IsHex(text[at + 2])) return true;
  }
  return false;
}

void CheckBody(const std::string& body) {
  const url::DecodedForm form = url::DecodeForm(body);
  Require((form.error != nullptr) == HasBrokenEscape(body),
          "a form fails exactly when an escape is broken");

  const std::string domain = "example.com";
  const auto token = velto::oauth::ParseOAuth1Response(body, domain);
  if (!token) {
    Require(token.error() != nullptr, "a failure carries an error");
    return;
  }
  Require(!form.error, "an answer with a broken escape is refused");
  Require(!token->OAuthToken.empty() && !token->OAuthTokenSecret.empty(),
          "a token has its token and secret");
  Require(token->Domain == domain, "a token keeps its domain");
}

void CheckRoundTrip(FuzzedDataProvider& input) {
  std::map<std::string, std::string> fields;
  while (input.remaining_bytes() > 0) {
    std::string key = input.ConsumeRandomLengthString();
    fields.insert_or_assign(std::move(key), input.ConsumeRandomLengthString());
  }
  const url::DecodedForm form = url::DecodeForm(url::EncodeForm(fields));
  Require(form.error == nullptr, "an encoded form decodes");
  const url::Values expected(fields.begin(), fields.end());
  Require(form.values == expected, "an encoded form decodes to its fields in key order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckBody(std::string(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider input(data, size);
  CheckRoundTrip(input);
  return 0;
}
