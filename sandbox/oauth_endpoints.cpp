/*
 * Trades a ticket for an OAuth 1.0 token and that token for an OAuth 2.0 one. Each check returns
 * an empty string or the text of the refusal, and the first failure is the answer. The two steps
 * meet in State: the first stores the token with its secret and mfa_token, which the second looks
 * up to verify the signature and the form. Checks also spend things: a verified request uses up
 * its nonce, and an accepted ticket is marked used.
 */
#include "sandbox/oauth_endpoints.h"

#include <chrono>

#include "sandbox/encoding.h"
#include "sandbox/json_text.h"
#include "sandbox/oauth_verifier.h"
#include "sandbox/random.h"

namespace velto::sandbox {
namespace {

// Empty when the query is ticket, login-url, accepts-mfa-tokens=true as the client must send
// it; else the failed check.
std::string PreauthorizedQueryProblem(const Exchange& exchange) {
  const Pairs raw = SplitRawPairs(exchange.query);
  // Rebuilding the query from its three pairs and comparing it whole catches differences in the
  // separators that the pairs alone do not show.
  if (raw.size() != 3 || raw[0].first != "ticket" || raw[1].first != "login-url" ||
      raw[2].first != "accepts-mfa-tokens" ||
      exchange.query != "ticket=" + raw[0].second + "&login-url=" + raw[1].second +
                            "&accepts-mfa-tokens=" + raw[2].second) {
    return "query keys must be ticket, login-url, accepts-mfa-tokens";
  }
  if (raw[2].second != "true") return "accepts-mfa-tokens must be true";
  const std::string embed_url = exchange.state.SsoEmbedURL();
  // The decoded comparison tells a wrong URL from a right one that is badly encoded: the right URL
  // with bare slashes passes here and fails on the next line.
  if (PercentDecode(raw[1].second, true) != embed_url) return "bad login-url";
  if (raw[1].second != PercentEncode(embed_url)) return "login-url not percent-encoded";
  return {};
}

// The result points into the exchange and the form, so it must not outlive them. Without a Host
// header the host is empty and goes into the base string that way.
OAuthRequest SignedRequest(const Exchange& exchange, const Pairs* form) {
  const std::string* host = exchange.request.Host();
  return {exchange.request.method, host ? std::string_view(*host) : std::string_view(),
          exchange.request.target, form, exchange.request.Header("Authorization")};
}

OAuthPolicy Policy(const State& state, bool with_token) {
  OAuthPolicy policy;
  policy.consumer_key = state.config.consumer_key;
  policy.consumer_secret = state.config.consumer_secret;
  policy.with_token = with_token;
  // The lookup holds the state by reference, so the policy is for use only while the state is
  // alive and locked.
  policy.token_secret = [&state](const std::string& token) -> std::optional<std::string> {
    for (const auto& issued : state.oauth1_tokens) {
      if (issued.token == token) return issued.secret;
    }
    return std::nullopt;
  };
  policy.now = std::chrono::system_clock::now();
  return policy;
}

// Verifies the signature and spends the nonce; empty on success, else the failed check.
std::string SignatureProblem(Exchange& exchange, const Pairs* form, bool with_token) {
  const auto identity =
      VerifyOAuth1(SignedRequest(exchange, form), Policy(exchange.state, with_token));
  if (!identity) return identity.error();
  // The nonce is recorded only after the signature holds, so a refused signature leaves it
  // unspent. Both endpoints share the set: a nonce spent on the ticket request is refused in the
  // exchange.
  if (!exchange.state.nonces.insert(identity->nonce).second) return "repeated oauth_nonce";
  return {};
}

std::string TicketProblem(Exchange& exchange) {
  // Taking the first pair relies on PreauthorizedQueryProblem having passed, which proves that it
  // exists and is the ticket. A value that does not decode matches no issued ticket and ends as
  // unknown.
  const auto ticket = PercentDecode(SplitRawPairs(exchange.query)[0].second, true);
  for (auto& issued : exchange.state.tickets) {
    if (issued.value != ticket) continue;
    if (issued.used) return "ticket already used";
    issued.used = true;
    return {};
  }
  return "unknown ticket";
}

HttpResponse IssueOAuth1Token(State& state) {
  Sandbox::IssuedOAuth1Token token{RandomAlnum(40), RandomAlnum(40) + state.oauth.secret_suffix,
                                   state.oauth.mfa_token};
  const std::string separator = state.oauth.semicolons ? ";" : "&";
  std::string body = "oauth_token=" + PercentEncode(token.token) + separator +
                     "oauth_token_secret=" + PercentEncode(token.secret);
  if (!token.mfa_token.empty()) {
    body += separator + "mfa_token=" + PercentEncode(token.mfa_token);
  }
  // Stored last because the body is built from the token before it is moved away.
  state.oauth1_tokens.push_back(std::move(token));
  return TextResponse(200, std::move(body));
}

// The pointer leads into the state's token list, so use it before that list changes; null means a
// malformed header or a token not issued here.
const Sandbox::IssuedOAuth1Token* FindToken(const State& state, const std::string& authorization) {
  const auto params = ParseOAuthHeader(authorization);
  if (!params) return nullptr;
  for (const auto& [key, value] : *params) {
    if (key != "oauth_token") continue;
    for (const auto& issued : state.oauth1_tokens) {
      if (issued.token == value) return &issued;
    }
  }
  return nullptr;
}

// The form of the exchange: empty, or mfa_token as issued with the token, encoded as sent by
// the client's form encoding. Empty when right, else the failed check.
std::string ExchangeFormProblem(const Exchange& exchange, const Pairs& form) {
  const auto* issued = FindToken(exchange.state, exchange.HeaderOr("Authorization"));
  const std::string expected_mfa = issued ? issued->mfa_token : std::string();
  // Foreign and duplicate fields are refused first, so from the size checks on the form holds at
  // most one mfa_token and form[0] is it.
  for (const auto& [key, value] : form) {
    if (key != "mfa_token") return "unexpected form field " + key;
  }
  if (form.size() > 1) return "duplicate form field mfa_token";
  if (form.empty()) return expected_mfa.empty() ? std::string() : "missing mfa_token";
  if (form[0].second != expected_mfa) return "mfa_token mismatch";
  // Encoding the decoded form again must give the body byte for byte, so a value that decodes
  // correctly but was spelled differently is refused.
  if (exchange.request.body != EncodeForm(form)) return "mfa_token not percent-encoded";
  return {};
}

HttpResponse IssueAccessToken(State& state) {
  std::string access_token =
      RandomFrom("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 96);
  const std::string jti = RandomUuid();
  const std::string refresh_token = RandomUuid();
  const std::string body =
      "{\"scope\":\"CONNECT_READ CONNECT_WRITE\",\"jti\":" + JsonQuote(jti) +
      ",\"access_token\":" + JsonQuote(access_token) +
      ",\"token_type\":\"Bearer\",\"refresh_token\":" + JsonQuote(refresh_token) +
      ",\"expires_in\":3600,\"refresh_token_expires_in\":7776000}";
  state.answer_secrets.push_back(jti);
  state.answer_secrets.push_back(refresh_token);
  // The access token is copied into the set first and moved into the list last; swapping the two
  // would insert a moved-from string.
  state.bearers.insert(access_token);
  state.access_tokens.push_back(std::move(access_token));
  return JsonResponse(200, body);
}

}  // namespace

HttpResponse ServePreauthorized(Exchange& exchange) {
  if (const std::string problem = PreauthorizedQueryProblem(exchange); !problem.empty()) {
    return RefuseText(exchange, 400, problem);
  }
  // The signature comes before the ticket, so a badly signed request does not use the ticket up.
  // The null form means that no body fields are signed.
  if (const std::string problem = SignatureProblem(exchange, nullptr, false); !problem.empty()) {
    return RefuseText(exchange, 401, problem);
  }
  if (const std::string problem = TicketProblem(exchange); !problem.empty()) {
    return RefuseText(exchange, 401, problem);
  }
  return IssueOAuth1Token(exchange.state);
}

HttpResponse ServeTokenExchange(Exchange& exchange) {
  if (exchange.HeaderOr("Content-Type") != kFormType) {
    return RefuseText(exchange, 400, "Content-Type must be " + std::string(kFormType));
  }
  // The form is decoded before the signature check because its fields are among the signed
  // parameters.
  const auto form = DecodeForm(exchange.request.body);
  if (!form) return RefuseText(exchange, 400, "malformed form");
  if (const std::string problem = SignatureProblem(exchange, &*form, true); !problem.empty()) {
    return RefuseText(exchange, 401, problem);
  }
  if (const std::string problem = ExchangeFormProblem(exchange, *form); !problem.empty()) {
    return RefuseText(exchange, 401, problem);
  }
  return IssueAccessToken(exchange.state);
}

}  // namespace velto::sandbox
