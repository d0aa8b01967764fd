/*
 * Answers one request to the sign-in host by holding it to an exact expected shape and returning a
 * page. ServeSso calls Route, which picks a handler by path and method; a failed check goes to
 * exchange.Fail and comes back as a page. State links the steps: serving a form stores a CSRF
 * token, a later post spends it, and good credentials store a ticket and put it in the success
 * page. Queries are compared as whole strings, so the order of their fields counts.
 */
#include "sandbox/sso_host.h"

#include <expected>
#include <optional>
#include <string>

#include "sandbox/encoding.h"
#include "sandbox/random.h"
#include "sandbox/sso_html.h"

namespace velto::sandbox {
namespace {

std::string EmbedQuery(const State& state) {
  return EncodeForm(
      {{"embedWidget", "true"}, {"gauthHost", state.URL("sso", "/sso")}, {"id", "gauth-widget"}});
}

// Here gauthHost is the embed page's URL, while EmbedQuery gives the shorter /sso URL under the
// same key.
std::string SigninQuery(const State& state) {
  const std::string embed = state.SsoEmbedURL();
  return EncodeForm({{"embedWidget", "true"},
                     {"gauthHost", embed},
                     {"id", "gauth-widget"},
                     {"redirectAfterAccountCreationUrl", embed},
                     {"redirectAfterAccountLoginUrl", embed},
                     {"service", embed},
                     {"source", embed}});
}

// An empty result makes RenderSigninPage leave the field out. Otherwise the token is stored as
// unused, so that SpendCsrfToken can find it when the form comes back.
std::string IssueCsrfToken(State& state) {
  if (state.sso.omit_csrf) return {};
  std::string token = RandomUuid();
  state.csrf_tokens.push_back({token, false});
  return token;
}

// A refusal that still looks like the sign-in page, with a fresh form when `with_form`.
HttpResponse RefusePage(Exchange& exchange, int status, const std::string& check, bool with_form) {
  SigninPage page;
  page.message = exchange.Fail(check);
  if (with_form) page.csrf_token = IssueCsrfToken(exchange.state);
  page.csrf_line_break = exchange.state.sso.csrf_line_break;
  return HtmlResponse(status, RenderSigninPage(page));
}

HttpResponse Embed(Exchange& exchange) {
  if (exchange.query != EmbedQuery(exchange.state)) {
    return RefusePage(exchange, 400,
                      "unexpected embed query (expected " + EmbedQuery(exchange.state) + ")",
                      false);
  }
  return HtmlResponse(200, EmbedPage(exchange.state.URL("sso", "/sso")));
}

HttpResponse SigninForm(Exchange& exchange) {
  if (exchange.query != SigninQuery(exchange.state)) {
    return RefusePage(exchange, 400,
                      "unexpected sign-in query (expected " + SigninQuery(exchange.state) + ")",
                      false);
  }
  SigninPage page;
  page.csrf_token = IssueCsrfToken(exchange.state);
  page.csrf_line_break = exchange.state.sso.csrf_line_break;
  return HtmlResponse(200, RenderSigninPage(page));
}

// The one value of `key` in the form; empty when missing or repeated (the check is then named).
std::optional<std::string> Field(const Pairs& form, const std::string& key, std::string& problem) {
  std::optional<std::string> value;
  for (const auto& [name, field] : form) {
    if (name != key) continue;
    // A second match is refused even when both values agree: embed=true&embed=true gives
    // "duplicate form field embed".
    if (value) {
      problem = "duplicate form field " + key;
      return std::nullopt;
    }
    value = field;
  }
  if (!value) problem = "missing form field " + key;
  return value;
}

// Empty when the request around the form is right; else the failed check.
std::string PostProblem(const Exchange& exchange) {
  if (exchange.HeaderOr("Content-Type") != kFormType) {
    return "Content-Type must be " + std::string(kFormType);
  }
  const std::string query = SigninQuery(exchange.state);
  if (exchange.query != query) return "unexpected sign-in query";
  // The Referer must be the sign-in page's own URL, query included, so the query just checked is
  // used again to build it.
  if (exchange.HeaderOr("Referer") != exchange.state.URL("sso", "/sso/signin?" + query)) {
    return "bad Referer";
  }
  return {};
}

// The four fields of a login form.
struct LoginFields {
  std::string csrf;
  std::string embed;
  std::string password;
  std::string username;
};

// The fields when the form holds exactly _csrf, embed, password and username once each; else
// the failed check.
std::expected<LoginFields, std::string> ReadLoginForm(const Pairs& form) {
  // Unknown names are refused first, so an extra field is reported even when a required one is
  // missing.
  for (const auto& [name, value] : form) {
    if (name != "_csrf" && name != "embed" && name != "password" && name != "username") {
      return std::unexpected("unexpected form field " + name);
    }
  }
  std::string problem;
  auto csrf = Field(form, "_csrf", problem);
  // Each lookup runs only if the one before succeeded, so problem keeps the first failure: with
  // embed and username both missing it says "missing form field embed".
  auto embed = csrf ? Field(form, "embed", problem) : std::nullopt;
  auto password = embed ? Field(form, "password", problem) : std::nullopt;
  auto username = password ? Field(form, "username", problem) : std::nullopt;
  if (!csrf || !embed || !password || !username) return std::unexpected(problem);
  return LoginFields{std::move(*csrf), std::move(*embed), std::move(*password),
                     std::move(*username)};
}

// Marks the token used in the same step that accepts it, so a second post with that token finds no
// unused entry and fails.
bool SpendCsrfToken(State& state, const std::string& token) {
  for (auto& issued : state.csrf_tokens) {
    if (issued.value == token && !issued.used) {
      issued.used = true;
      return true;
    }
  }
  return false;
}

HttpResponse SignedIn(Exchange& exchange) {
  State& state = exchange.state;
  std::string ticket_url;
  // The suffix goes into the URL only; the stored ticket stays without it. With omit_ticket the
  // URL stays empty and the success page has no response_url.
  if (!state.sso.omit_ticket) {
    const std::string ticket = "ST-" + RandomFrom("0123456789", 7) + "-" + RandomAlnum(20) + "-sso";
    state.tickets.push_back({ticket, false});
    ticket_url = state.SsoEmbedURL() + "?ticket=" + ticket + state.sso.ticket_suffix;
  }
  return HtmlResponse(200, RenderSuccessPage(state.sso.title, state.SsoEmbedURL(), ticket_url));
}

HttpResponse SigninPost(Exchange& exchange) {
  if (const std::string problem = PostProblem(exchange); !problem.empty()) {
    return RefusePage(exchange, 403, problem, true);
  }
  const auto form = DecodeForm(exchange.request.body);
  if (!form) return RefusePage(exchange, 403, "malformed form", true);
  const auto fields = ReadLoginForm(*form);
  if (!fields) return RefusePage(exchange, 403, fields.error(), true);
  // The token is spent before embed and the credentials are checked, so a failure in either costs
  // it and the next try needs the token of the new page.
  if (!SpendCsrfToken(exchange.state, fields->csrf)) {
    return RefusePage(exchange, 403, "bad CSRF token", true);
  }
  if (fields->embed != "true") return RefusePage(exchange, 403, "embed must be true", true);
  const Account& account = exchange.state.config.account;
  if (fields->username != account.email || fields->password != account.password) {
    // Wrong credentials are recorded as a failed check but answered with status 200 and a fixed
    // message, unlike the 403 refusals above, so a client must read the page to tell.
    exchange.Fail("bad credentials");
    SigninPage page;
    page.message = "Invalid sign in. (Passwords are case sensitive.)";
    page.csrf_token = IssueCsrfToken(exchange.state);
    page.csrf_line_break = exchange.state.sso.csrf_line_break;
    return HtmlResponse(200, RenderSigninPage(page));
  }
  return SignedIn(exchange);
}

HttpResponse Route(Exchange& exchange) {
  // Checked before the path, so a wrong user agent gives 400 even where the path would give 404.
  if (exchange.HeaderOr("User-Agent") != kBrowserUserAgent) {
    return RefusePage(exchange, 400, "bad user agent", false);
  }
  const std::string& method = exchange.request.method;
  if (exchange.path == "/sso/embed") {
    return method == "GET" ? Embed(exchange)
                           : RefusePage(exchange, 405, "method not allowed", false);
  }
  if (exchange.path == "/sso/signin") {
    if (method == "GET") return SigninForm(exchange);
    if (method == "POST") return SigninPost(exchange);
    return RefusePage(exchange, 405, "method not allowed", false);
  }
  return RefusePage(exchange, 404, "not found", false);
}

}  // namespace

HttpResponse ServeSso(Exchange& exchange) {
  HttpResponse response = Route(exchange);
  // Added after routing, so that refusals carry the cookies too; each cookie needs a Set-Cookie
  // header of its own.
  if (exchange.state.sso.set_cookies) {
    response.headers.emplace_back("Set-Cookie",
                                  "SESSION=" + RandomAlnum(32) + "; Path=/; Secure; HttpOnly");
    response.headers.emplace_back(
        "Set-Cookie", "__cf=" + RandomAlnum(43) + "; Domain=localhost; Path=/; Secure; HttpOnly");
  }
  return response;
}

}  // namespace velto::sandbox
