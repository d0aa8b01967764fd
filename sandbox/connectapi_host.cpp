/*
 * Checks the User-Agent, then the exact path, then the method, and hands the request to the
 * handler for that path; the first check that fails decides the reply. The profile and the
 * activity list also need a bearer that the shared state knows, and the list needs a well-formed
 * query. Both documents come from the state when one is set there and are built from defaults
 * otherwise. Each is added to personal_documents before it is served.
 */
#include "sandbox/connectapi_host.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "sandbox/documents.h"
#include "sandbox/oauth_endpoints.h"

namespace velto::sandbox {
namespace {

constexpr std::string_view kProfilePath = "/userprofile-service/socialProfile";
constexpr std::string_view kActivitiesPath = "/activitylist-service/activities/search/activities";
constexpr std::string_view kPreauthorizedPath = "/oauth-service/oauth/preauthorized";
constexpr std::string_view kExchangePath = "/oauth-service/oauth/exchange/user/2.0";

// Empty when the bearer is good, else the failed check.
std::string BearerProblem(const Exchange& exchange) {
  const std::string* value = exchange.request.Header("Authorization");
  if (value == nullptr) return "missing Authorization header";
  constexpr std::string_view kScheme = "Bearer ";
  // The scheme must match in case and with its one blank, so "bearer abc" is an invalid token. The
  // rest of the value has to equal a stored bearer exactly.
  if (!value->starts_with(kScheme) ||
      !exchange.state.bearers.contains(value->substr(kScheme.size()))) {
    return "invalid token";
  }
  return {};
}

// The n of "limit=<n>&start=0", n a positive decimal without leading zeros.
std::optional<std::size_t> ActivityLimit(std::string_view query) {
  constexpr std::string_view kPrefix = "limit=";
  constexpr std::string_view kSuffix = "&start=0";
  if (!query.starts_with(kPrefix) || !query.ends_with(kSuffix)) return std::nullopt;
  // The subtraction cannot wrap: the prefix holds no "&", so the suffix cannot overlap it.
  // "limit=20&start=0" has 16 characters, less 6 and 8, which leaves the 2 of "20".
  const std::string_view digits =
      query.substr(kPrefix.size(), query.size() - kPrefix.size() - kSuffix.size());
  if (digits.empty() || digits.front() == '0' ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::size_t limit = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), limit);
  // A number too large for size_t is still a valid limit, so it becomes the largest one and the
  // list is simply served whole.
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::size_t>::max();
  return limit;
}

HttpResponse Profile(Exchange& exchange) {
  if (const std::string problem = BearerProblem(exchange); !problem.empty()) {
    return RefuseJson(exchange, 401, problem);
  }
  State& state = exchange.state;
  state.personal_documents.push_back(
      state.profile_json.value_or(DefaultProfile(state.config.account)));
  return JsonResponse(200, state.personal_documents.back());
}

HttpResponse Activities(Exchange& exchange) {
  if (const std::string problem = BearerProblem(exchange); !problem.empty()) {
    return RefuseJson(exchange, 401, problem);
  }
  const auto limit = ActivityLimit(exchange.query);
  if (!limit) return RefuseJson(exchange, 400, "query must be limit=<n>&start=0 with n > 0");
  State& state = exchange.state;
  state.personal_documents.push_back(state.activities_json.value_or(DefaultActivities(*limit)));
  return JsonResponse(200, state.personal_documents.back());
}

bool IsGet(const Exchange& exchange) {
  return exchange.request.method == "GET" || exchange.request.method == "HEAD";
}

}  // namespace

HttpResponse ServeConnectApi(Exchange& exchange) {
  const bool oauth = exchange.path.starts_with("/oauth-service/");
  // Chosen by prefix before any check, so even an unknown path below /oauth-service/ is refused
  // through RefuseText.
  const auto refuse = oauth ? RefuseText : RefuseJson;
  if (exchange.HeaderOr("User-Agent") != kApiUserAgent) {
    return refuse(exchange, 400, "bad user agent");
  }
  const std::string_view path = exchange.path;
  if (path == kExchangePath) {
    if (exchange.request.method != "POST") return refuse(exchange, 405, "method not allowed");
    return ServeTokenExchange(exchange);
  }
  if (path != kProfilePath && path != kActivitiesPath && path != kPreauthorizedPath) {
    return refuse(exchange, 404, "not found");
  }
  // Unknown paths have been answered with 404 by now, so 405 is kept for a known path asked with
  // the wrong method.
  if (!IsGet(exchange)) return refuse(exchange, 405, "method not allowed");
  if (path == kPreauthorizedPath) return ServePreauthorized(exchange);
  return path == kProfilePath ? Profile(exchange) : Activities(exchange);
}

}  // namespace velto::sandbox
