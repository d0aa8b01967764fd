// Every JSON decoder of the records on arbitrary bytes: a stream fed at once and fed in pieces
// decodes the same way, and a text that decodes whole decodes as a stream to the same value.
//
// Input: a byte n (taken modulo 8), then n bytes giving piece sizes (each modulo 16, plus 1),
// used in turn; the rest is the JSON text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "platform/json/decode.h"
#include "types/activity.h"
#include "types/oauth2_token.h"
#include "types/oauth_consumer.h"
#include "types/session_data.h"
#include "types/user_profile.h"

namespace {

namespace json = velto::platform::json;
namespace types = velto::types;
using velto::fuzz::Require;

template <class T>
velto::errors::Result<T> DecodeAtOnce(std::string_view text) {
  json::FirstValueDecoder<T> decoder;
  decoder.Write(text);
  return decoder.Finish();
}

template <class T>
velto::errors::Result<T> DecodeInPieces(std::string_view text,
                                        const std::vector<std::size_t>& sizes) {
  json::FirstValueDecoder<T> decoder;
  for (std::size_t at = 0, turn = 0; at < text.size(); ++turn) {
    const std::size_t size = std::min(sizes[turn % sizes.size()], text.size() - at);
    if (!decoder.Write(text.substr(at, size))) break;
    at += size;
  }
  return decoder.Finish();
}

// Both fail or both give the same value. Which error a broken text reports first may depend on
// where the pieces end (a string of the wrong type is seen before its bad UTF-8), so error texts
// are not compared.
template <class T>
bool SameResult(const velto::errors::Result<T>& a, const velto::errors::Result<T>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || *a == *b;
}

template <class T>
void CheckDecoders(std::string_view text, const std::vector<std::size_t>& sizes) {
  const auto at_once = DecodeAtOnce<T>(text);
  const auto in_pieces = DecodeInPieces<T>(text, sizes);
  Require(SameResult(at_once, in_pieces), "a stream decodes the same at once and in pieces");
  if (const auto whole = json::DecodeWhole<T>(text)) {
    Require(at_once.has_value() && *at_once == *whole,
            "a text that decodes whole decodes as a stream to the same value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = std::min<std::size_t>(data[0] % 8, size - 1);
  std::vector<std::size_t> sizes;
  for (std::size_t i = 1; i <= count; ++i) sizes.push_back(data[i] % 16 + 1);
  if (sizes.empty()) sizes.push_back(1);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1 + count, size - 1 - count);

  CheckDecoders<std::vector<types::Activity>>(text, sizes);
  CheckDecoders<types::UserProfile>(text, sizes);
  CheckDecoders<types::SessionData>(text, sizes);
  CheckDecoders<types::OAuth2Token>(text, sizes);
  CheckDecoders<types::OAuthConsumer>(text, sizes);
  return 0;
}
