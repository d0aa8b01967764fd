/*
 * Builds the responses of the built-in behaviour and records its refusals. RefuseJson and
 * RefuseText pass the failed check through Exchange::Fail, so the text in the body and the entry
 * in State::failures come from one string. Fail changes the shared State, so the caller must hold
 * its lock.
 */
#include "sandbox/sandbox_exchange.h"

#include "sandbox/json_text.h"

namespace velto::sandbox {

// A bad path on the unlabelled host is listed as, for example, "GET localhost:/x: malformed path".
std::string Exchange::Fail(const std::string& check) {
  const std::string where = label.empty() ? std::string("localhost") : label;
  state.failures.push_back(request.method + " " + where + ":" + path + ": " + check);
  return check;
}

// An absent header and one sent empty look the same here; use request.Header where the difference
// matters.
std::string Exchange::HeaderOr(std::string_view name) const {
  const std::string* value = request.Header(name);
  return value ? *value : std::string();
}

HttpResponse JsonResponse(int status, std::string body) {
  return {status, {{"Content-Type", "application/json"}}, std::move(body)};
}

HttpResponse TextResponse(int status, std::string body) {
  return {status, {{"Content-Type", "text/plain"}}, std::move(body)};
}

HttpResponse HtmlResponse(int status, std::string body) {
  return {status, {{"Content-Type", "text/html;charset=UTF-8"}}, std::move(body)};
}

HttpResponse RefuseJson(Exchange& exchange, int status, const std::string& check) {
  // The check can quote text from the request, so it is escaped as a JSON string.
  return JsonResponse(status, "{\"message\":" + JsonQuote(exchange.Fail(check)) + "}");
}

HttpResponse RefuseText(Exchange& exchange, int status, const std::string& check) {
  return TextResponse(status, exchange.Fail(check));
}

}  // namespace velto::sandbox
