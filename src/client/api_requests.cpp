// The two authenticated API requests. Both are one GET to the API host carrying the stored
// Authorization value; a 200 body is decoded as it streams in, any other status is refused
// with the body's first MiB.
#include <string>

#include "client/service_client.h"
#include "errors/kinds.h"
#include "platform/json/decode.h"
#include "platform/url/https_url.h"
#include "service/service_host.h"
#include "service/service_values.h"

namespace velto::client {
namespace {

namespace http = platform::http;

// What differs between the two requests: where they go and how they fail.
struct Call {
  std::string path;
  std::string query;
  const char* create_message;
  const char* transport_message;
  const char* parse_message;
  const char* status_message;
};

// The GET of `call` on the API host of `domain`, before its headers.
[[nodiscard]] errors::Result<http::Request> NewGet(const std::string& domain, const Call& call) {
  auto host = service::ApiHost(domain);
  if (!host) return errors::Fail(host.error());
  auto address = platform::url::HttpsURL(*host, call.path, call.query);
  if (!address) return errors::Fail(address.error());
  return http::NewRequest("GET", *address);
}

template <class T>
[[nodiscard]] errors::Result<T> Get(Client& client, const Call& call) {
  auto request = NewGet(client.Domain, call);
  if (!request) {
    return errors::Fail(errors::MakeAPIError(call.create_message, 0, "", request.error()));
  }
  request->Set("Authorization", client.AuthToken);
  request->Set("User-Agent", std::string(service::kAppUserAgent));

  platform::json::FirstValueDecoder<T> decoder;
  auto response = client.HTTPClient->Do(
      *request, http::StreamOn200(http::DrainAfter(
                    [&decoder](std::string_view chunk) { return decoder.Write(chunk); })));
  if (!response) {
    return errors::Fail(errors::MakeAPIError(call.transport_message, 0, "", response.error()));
  }
  if (response->status != 200) {
    // A body that broke off counts with the bytes that arrived.
    return errors::Fail(
        errors::MakeAPIError(call.status_message, response->status, std::move(response->body)));
  }
  auto value = decoder.Finish();
  if (!value) {
    auto cause = response->body_error ? response->body_error : value.error();
    return errors::Fail(errors::MakeIOError(call.parse_message, std::move(cause)));
  }
  return std::move(*value);
}

}  // namespace

errors::Result<types::UserProfile> Client::GetUserProfile() {
  static const Call call{"/userprofile-service/socialProfile",
                         "",
                         "Failed to create profile request",
                         "Failed to get user profile",
                         "Failed to parse profile",
                         "Profile request failed"};
  return Get<types::UserProfile>(*this, call);
}

errors::Result<std::vector<types::Activity>> Client::GetActivities(std::int64_t limit) {
  if (limit <= 0) limit = 10;
  const Call call{"/activitylist-service/activities/search/activities",
                  "limit=" + std::to_string(limit) + "&start=0",
                  "Failed to create activities request",
                  "Failed to get activities",
                  "Failed to parse activities",
                  "Activities request failed"};
  return Get<std::vector<types::Activity>>(*this, call);
}

}  // namespace velto::client
