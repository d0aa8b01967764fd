#include "client/service_client.h"

#include <string>
#include <variant>

#include "errors/kinds.h"
#include "platform/file.h"
#include "platform/http/default_client.h"
#include "platform/http/redirect.h"
#include "platform/json/decode.h"
#include "platform/json/writer.h"
#include "service/service_address.h"
#include "service/service_domain.h"
#include "service/service_values.h"
#include "sso/sso_client.h"
#include "types/session_data.h"

namespace velto::client {
namespace {

namespace http = platform::http;

// What differs between the two API requests: where they go and how they fail. Only the parse
// message shows in an error's text: the other three are the Message of an APIError, whose text
// is its status and body, and are kept for a holder that reads the kind's fields.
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
  auto address = service::ApiUrl(domain, call.path, call.query);
  if (!address) return errors::Fail(address.error());
  return http::NewRequest("GET", *address);
}

// A GET to the API host carrying the stored Authorization value; a 200 body is decoded as it
// streams in, any other status is refused with the body's first MiB.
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
  const http::BrokenBody* broken = response ? nullptr : http::AsBrokenBody(response.error());
  if (!response && broken == nullptr) {
    return errors::Fail(errors::MakeAPIError(call.transport_message, 0, "", response.error()));
  }
  // A body that broke off counts with the bytes that arrived.
  const http::Response& got = broken != nullptr ? broken->response() : *response;
  if (got.status != 200) {
    return errors::Fail(errors::MakeAPIError(call.status_message, got.status, got.body));
  }
  auto value = decoder.Finish();
  if (!value) {
    auto cause = broken != nullptr ? response.error() : value.error();
    return errors::Fail(errors::MakeIOError(call.parse_message, std::move(cause)));
  }
  return std::move(*value);
}

}  // namespace

errors::Result<std::unique_ptr<Client>> NewClient(std::string domain,
                                                  const http::BaseSettings& base,
                                                  const service::ConsumerSettings& consumer) {
  http::Settings settings = http::DefaultClientSettings(base);
  settings.cookie_jar = true;
  // At most 10 requests per exchange, refused as the API's own error.
  settings.check_redirect =
      http::RefuseAfterLimit([] { return errors::MakeAPIError("Too many redirects"); });

  auto client = std::make_unique<Client>(base, consumer);
  client->Domain = service::ReduceDomain(service::DomainOrDefault(std::move(domain)));
  client->HTTPClient = std::make_unique<http::Client>(std::move(settings));
  return client;
}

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

errors::Status Client::SaveSession(const std::string& filename) const {
  const types::SessionData data{Domain, Username, AuthToken};
  const std::string text = platform::json::WriteIndented(data);
  if (auto written = platform::file::ReplaceFile(filename, text, 0600); !written) {
    return errors::Fail(errors::MakeIOError("Failed to write session file", written.error()));
  }
  return {};
}

errors::Status Client::LoadSession(const std::string& filename) {
  auto text = platform::file::ReadFile(filename);
  if (!text) return errors::Fail(errors::MakeIOError("Failed to read session file", text.error()));
  auto data = platform::json::DecodeWhole<types::SessionData>(*text);
  if (!data) return errors::Fail(errors::MakeIOError("Failed to unmarshal session", data.error()));
  Domain = std::move(data->Domain);
  Username = std::move(data->Username);
  AuthToken = std::move(data->AuthToken);
  return {};
}

errors::Status Client::Login(const std::string& email, const std::string& password,
                             std::ostream& progress) {
  auto sso = sso::NewClient(service::ReduceDomain(Domain), base_, consumer_);
  auto outcome = sso->Login(email, password, progress);
  if (!outcome) {
    return errors::Fail(errors::MakeAuthenticationError("SSO login failed", outcome.error()));
  }
  auto* token = std::get_if<types::OAuth2Token>(&*outcome);
  if (token == nullptr) {
    return errors::Fail(errors::MakeAuthenticationError("MFA required - not implemented yet"));
  }
  OAuth2Token = std::move(*token);
  AuthToken = OAuth2Token->TokenType + " " + OAuth2Token->AccessToken;
  auto profile = GetUserProfile();
  if (!profile) {
    return errors::Fail(
        errors::MakeAuthenticationError("Failed to get user profile after login", profile.error()));
  }
  Username = profile->UserName;
  return {};
}

}  // namespace velto::client
