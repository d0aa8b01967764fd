#include "utils/consumer_credentials.h"

#include <cstdlib>
#include <mutex>

#include "platform/http/default_client.h"
#include "platform/json/decode.h"
#include "platform/url/url.h"

namespace velto::utils {
namespace {

// Placeholders in the canonical form; a user of the real service sets the settings.
constexpr const char* kFallbackKey = "00000000-0000-4000-8000-000000000000";
constexpr const char* kFallbackSecret = "00000000-0000-4000-8000-000000000001";

std::string Setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

namespace detail {

types::OAuthConsumer FetchOAuthConsumer(platform::http::Client& client, const std::string& url,
                                        types::OAuthConsumer fallback) {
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
  if (!response || !streamed) return fallback;
  auto consumer = decoder.Finish();
  return consumer ? std::move(*consumer) : fallback;
}

types::OAuthConsumer FetchOAuthConsumer(const std::string& url, types::OAuthConsumer fallback) {
  return FetchOAuthConsumer(platform::http::DefaultClient(), url, std::move(fallback));
}

}  // namespace detail

std::shared_ptr<const types::OAuthConsumer> LoadOAuthConsumer() {
  return LoadOAuthConsumer(platform::http::DefaultClient());
}

std::shared_ptr<const types::OAuthConsumer> LoadOAuthConsumer(platform::http::Client& client) {
  static std::once_flag once;
  static std::shared_ptr<const types::OAuthConsumer> cache;
  std::call_once(once, [&client] {
    types::OAuthConsumer fallback;
    fallback.ConsumerKey = Setting("GARMIN_OAUTH_CONSUMER_KEY", kFallbackKey);
    fallback.ConsumerSecret = Setting("GARMIN_OAUTH_CONSUMER_SECRET", kFallbackSecret);
    cache = std::make_shared<const types::OAuthConsumer>(detail::FetchOAuthConsumer(
        client, Setting("GARMIN_OAUTH_CONSUMER_URL", ""), std::move(fallback)));
  });
  return cache;
}

}  // namespace velto::utils
