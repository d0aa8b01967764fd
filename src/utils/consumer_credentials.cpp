#include "utils/consumer_credentials.h"

#include <mutex>
#include <optional>

#include "platform/json/decode.h"
#include "platform/url/url.h"

namespace velto::utils {
namespace {

// Placeholders in the canonical form; a user of the real service sets the settings.
constexpr const char* kFallbackKey = "00000000-0000-4000-8000-000000000000";
constexpr const char* kFallbackSecret = "00000000-0000-4000-8000-000000000001";

// The setting when it is set and not empty, else `fallback`.
std::string Setting(const std::optional<std::string>& value, const char* fallback) {
  return value && !value->empty() ? *value : fallback;
}

}  // namespace

namespace detail {

types::OAuthConsumer FetchOAuthConsumer(const std::string& url, types::OAuthConsumer fallback,
                                        platform::http::Client& client) {
  namespace http = platform::http;
  auto parsed = platform::url::Parse(url);
  if (url.empty() || !parsed || parsed->scheme != "https") return fallback;
  auto request = http::NewRequest("GET", url);
  if (!request) return fallback;

  platform::json::FirstValueDecoder<types::OAuthConsumer> decoder;
  bool streamed = false;
  auto response = client.Do(*request, [&](const http::Response& head) {
    if (head.status != 200) return http::Sink([](std::string_view) { return false; });  // unread
    streamed = true;
    return http::DrainAfter([&decoder](std::string_view chunk) { return decoder.Write(chunk); });
  });
  // A document that decoded whole counts even when its connection broke off after it.
  if ((!response && !http::AsBrokenBody(response.error())) || !streamed) return fallback;
  auto consumer = decoder.Finish();
  return consumer ? std::move(*consumer) : fallback;
}

}  // namespace detail

std::shared_ptr<const types::OAuthConsumer> LoadOAuthConsumer(
    const service::ConsumerSettings& settings, platform::http::Client& client) {
  static std::once_flag once;
  static std::shared_ptr<const types::OAuthConsumer> cache;
  std::call_once(once, [&settings, &client] {
    types::OAuthConsumer fallback;
    fallback.ConsumerKey = Setting(settings.key, kFallbackKey);
    fallback.ConsumerSecret = Setting(settings.secret, kFallbackSecret);
    cache = std::make_shared<const types::OAuthConsumer>(
        detail::FetchOAuthConsumer(Setting(settings.url, ""), std::move(fallback), client));
  });
  return cache;
}

}  // namespace velto::utils
