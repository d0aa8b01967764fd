// The service client: the handle on the service's API for one run.
//
// A Client holds the service domain, an HTTP client of its own (an in-memory cookie jar, the
// default 30-second bound per exchange, at most 10 requests per exchange) and the signed-in
// state: the user name, the complete Authorization value and the token of the last sign-in.
// Every HTTP client it makes, its own and those of its sign-in, is built over the base its
// maker was handed. It makes the two API requests, and saves and restores the state in the
// session file. Every failure is an APIError, IOError or AuthenticationError.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "platform/http/base_settings.h"
#include "platform/http/http_client.h"
#include "service/consumer_settings.h"
#include "types/activity.h"
#include "types/oauth1_token.h"
#include "types/oauth2_token.h"
#include "types/user_profile.h"

namespace velto::client {

class Client {
 public:
  explicit Client(const platform::http::BaseSettings& base = {},
                  service::ConsumerSettings consumer = {})
      : base_(base), consumer_(std::move(consumer)) {}

  std::string Domain;
  std::unique_ptr<platform::http::Client> HTTPClient;
  std::string Username;
  std::string AuthToken;  // "<token type> <access token>", sent as Authorization
  // A field of the client's record that nothing sets or reads; kept for callers.
  std::optional<types::OAuth1Token> OAuth1Token;
  std::optional<types::OAuth2Token> OAuth2Token;  // the token of the last sign-in

  // The profile of the signed-in user.
  [[nodiscard]] errors::Result<types::UserProfile> GetUserProfile();
  // The most recent activities, newest first; a limit of 0 or below asks for 10.
  [[nodiscard]] errors::Result<std::vector<types::Activity>> GetActivities(std::int64_t limit);

  // Writes Domain, Username and AuthToken to `filename` (atomically; a new file is 0600).
  [[nodiscard]] errors::Status SaveSession(const std::string& filename) const;
  // Replaces Domain, Username and AuthToken with those stored in `filename`.
  [[nodiscard]] errors::Status LoadSession(const std::string& filename);

  // Signs in with e-mail and password through the SSO pages of Domain (reduced to its host
  // and port when it is a URL), their progress lines written to `progress`, and learns the
  // user name.
  [[nodiscard]] errors::Status Login(const std::string& email, const std::string& password,
                                     std::ostream& progress);

 private:
  platform::http::BaseSettings base_;   // what the sign-in's HTTP clients are built over
  service::ConsumerSettings consumer_;  // what the sign-in's token requests are signed with
};

// A client for `domain` (empty: the default service domain; a URL: its host and port) whose
// HTTP clients, and those of its sign-in, are built over `base`, and whose sign-in signs with
// the consumer credentials `consumer` settles. Never fails: the result type is the one the
// client's contract gives it, and the product still checks it.
[[nodiscard]] errors::Result<std::unique_ptr<Client>> NewClient(
    std::string domain, const platform::http::BaseSettings& base = {},
    const service::ConsumerSettings& consumer = {});

}  // namespace velto::client
