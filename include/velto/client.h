// The service client: a handle on the Garmin Connect API.
//
//   auto client = velto::NewClient("", velto::EnvironmentSettings());  // garmin.com
//   if (!client->LoadSession("garmin_session.json")) {
//     if (auto login = client->Login(email, password); !login) return Fail(login.error());
//     (void)client->SaveSession("garmin_session.json");
//   }
//   auto activities = client->GetActivities(5);
//
// A Client holds the service domain, an HTTP client of its own (an in-memory cookie jar, a
// 30-second bound per exchange, at most 10 requests per exchange) and the signed-in state: the
// user name, the complete Authorization value and the token of the last sign-in. It signs in
// through the service's SSO pages, makes the two API requests, and saves and restores its
// state in a session file. Nothing checks the order of the calls: a request made before a
// sign-in or a loaded session goes out with an empty Authorization. Every failure is an
// APIError, IOError or AuthenticationError (errors.h); nothing is retried.
//
// All traffic is HTTPS with verification always on; the settings (settings.h) choose the
// trusted CAs, the proxy and the OAuth consumer credentials that sign a sign-in's token
// requests. Those are settled once per process, at its first sign-in, from the settings of the
// client that signs in (the document is fetched then); the library reads no environment.
//
// Threads: one caller at a time per Client. Clients may be used from separate threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velto/errors.h"
#include "velto/settings.h"
#include "velto/types.h"

namespace velto {

class Client {
 public:
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  std::string Domain;     // the service domain; the API host is "connectapi." + Domain
  std::string Username;   // the account's user name
  std::string AuthToken;  // the complete Authorization value, "<type> <token>": a secret
  // Held for callers: nothing in the library sets or reads it.
  std::optional<velto::OAuth1Token> OAuth1Token;
  std::optional<velto::OAuth2Token> OAuth2Token;  // the token of the last sign-in

  // Signs in with the account's e-mail and password through the SSO pages of Domain (reduced to
  // its host and port when it is a URL) and the OAuth token exchange, then learns Username
  // from the profile. Sets OAuth2Token, AuthToken and Username; writes no file. Errors, each an
  // AuthenticationError: "SSO login failed" with the sign-in step's failure as cause, "MFA
  // required - not implemented yet", "Failed to get user profile after login" with the
  // profile's error as cause (OAuth2Token and AuthToken are then set).
  [[nodiscard]] Status Login(const std::string& email, const std::string& password);

  // The signed-in user's profile (GET /userprofile-service/socialProfile).
  [[nodiscard]] Result<UserProfile> GetUserProfile();
  // The most recent activities in the service's order, newest first; a limit of 0 or below
  // asks for 10. An APIError when the request fails or is refused (StatusCode and Response
  // hold the refusal), an IOError when the answer does not decode.
  [[nodiscard]] Result<std::vector<Activity>> GetActivities(std::int64_t limit);

  // Writes Domain, Username and AuthToken to `filename`, atomically and durably; a new file is
  // readable by its owner only. An IOError "Failed to write session file" when it fails.
  [[nodiscard]] Status SaveSession(const std::string& filename) const;
  // Replaces Domain, Username and AuthToken with those stored in `filename`; the trace of the
  // settings, if any, hides the user name and the Authorization value from then on. An IOError
  // "Failed to read session file" or "Failed to unmarshal session" leaves the client as it was.
  [[nodiscard]] Status LoadSession(const std::string& filename);

 private:
  struct Impl;
  friend Result<Client> NewClient(std::string domain, const Settings& settings);
  explicit Client(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

// A client for `domain`: empty means "garmin.com", a URL its host and port. Never fails today;
// the result is there so that a future check needs no new signature.
[[nodiscard]] Result<Client> NewClient(std::string domain, const Settings& settings = {});

}  // namespace velto
