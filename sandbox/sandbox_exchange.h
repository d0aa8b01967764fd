// One request being answered by the built-in behaviour: the request, where it went, and the
// sandbox's state (locked for the whole exchange), with helpers for the usual answers.
//
// A refusal is always recorded in State::failures with the check that failed, so a test that
// sees an error status can also read why.
#pragma once

#include <string>
#include <string_view>

#include "sandbox/http_message.h"
#include "sandbox/service_state.h"

namespace velto::sandbox {

inline constexpr std::string_view kApiUserAgent = "com.garmin.android.apps.connectmobile";
inline constexpr std::string_view kBrowserUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36";
inline constexpr std::string_view kFormType = "application/x-www-form-urlencoded";

struct Exchange {
  const HttpRequest& request;
  std::string label;       // host label: "", "sso" or "connectapi"
  std::string path;        // decoded
  std::string_view query;  // as sent
  State& state;

  // Records the failed `check` for Failures() and returns it.
  std::string Fail(const std::string& check);
  // The header's value, or empty text when absent.
  std::string HeaderOr(std::string_view name) const;
};

HttpResponse JsonResponse(int status, std::string body);
HttpResponse TextResponse(int status, std::string body);
HttpResponse HtmlResponse(int status, std::string body);

// Refusals in the style of each kind of endpoint: {"message":"<check>"} for the API, the plain
// check for OAuth and the consumer document.
HttpResponse RefuseJson(Exchange& exchange, int status, const std::string& check);
HttpResponse RefuseText(Exchange& exchange, int status, const std::string& check);

}  // namespace velto::sandbox
