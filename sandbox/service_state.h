// Everything the sandbox knows and has issued: configuration, scripts, options, the request
// log and the tokens it handed out. One State lives in the Service and is only touched with
// the Service's mutex held.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sandbox/sandbox.h"

namespace velto::sandbox {

struct ScriptedReply {
  Reply reply;
  int remaining = 0;  // 0: always
};

struct IssuedOnce {
  std::string value;
  bool used = false;
};

struct State {
  Config config;
  int port = 0;

  std::map<std::pair<std::string, std::string>, std::deque<ScriptedReply>> scripts;
  std::optional<std::string> activities_json;
  std::optional<std::string> profile_json;
  Sandbox::SsoOptions sso;
  Sandbox::OAuthOptions oauth;

  std::vector<Recorded> requests;
  std::vector<std::string> failures;
  std::vector<std::string> cookies_set;
  std::vector<std::string> cookies_received;

  std::vector<IssuedOnce> csrf_tokens;
  std::vector<IssuedOnce> tickets;
  std::vector<Sandbox::IssuedOAuth1Token> oauth1_tokens;
  std::vector<std::string> access_tokens;
  std::vector<std::string> answer_secrets;      // refresh tokens and token ids of OAuth 2.0 answers
  std::vector<std::string> personal_documents;  // each profile and activity list served
  std::set<std::string> bearers;
  std::set<std::string> nonces;

  // "sso.localhost:<port>" for "sso", "localhost:<port>" for "".
  std::string HostName(std::string_view label) const;
  // "https://" + HostName(label) + path_and_query.
  std::string URL(std::string_view label, std::string_view path_and_query) const;
  // Where the SSO pages say they are embedded: https://sso.localhost:<port>/sso/embed.
  std::string SsoEmbedURL() const { return URL("sso", "/sso/embed"); }
};

}  // namespace velto::sandbox
