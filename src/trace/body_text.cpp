/*
 * Renders a response body as trace lines and collects the secrets found in it. KindOf picks a kind
 * from path and status, and that kind steers both LearnFromBody and BodyText. Learning has to come
 * before rendering with the same Secrets, because the text form hides only what has been added by
 * then. The JSON and OAuth 1.0 forms do not consult Secrets: one prints a shape, the other goes
 * through HideAllValues.
 */
#include "trace/body_text.h"

#include <array>

#include "platform/json/shape.h"
#include "platform/strings.h"
#include "platform/url/form.h"
#include "sso/patterns.h"

namespace velto::trace {
namespace {

// The JSON keys whose values are credentials.
bool IsSecretKey(std::string_view key) {
  return key == "access_token" || key == "refresh_token" || key == "jti" || key == "consumer_key" ||
         key == "consumer_secret";
}

std::string Sized(std::size_t size, std::string_view content_type) {
  return std::to_string(size) + " bytes, " +
         (content_type.empty() ? std::string("no content type") : std::string(content_type));
}

// Parameters are cut off before the comparison, so "text/html; charset=utf-8" is judged as
// "text/html". The comparison is case-sensitive.
bool IsTextType(std::string_view content_type) {
  const std::string_view type = content_type.substr(0, content_type.find(';'));
  return type.starts_with("text/") || type.ends_with("/json") || type.ends_with("+json") ||
         type.ends_with("/xml") || type.ends_with("+xml") || type == "application/javascript" ||
         type == "application/x-www-form-urlencoded";
}

// The loop variable is unsigned so that bytes from 0x80 up, as in UTF-8 text, do not turn negative
// and count as control bytes.
bool LooksLikeText(std::string_view body) {
  for (const unsigned char c : body) {
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// One line of text as written: "| " before it, control bytes as \xNN, no CR at its end.
void AppendLine(std::string& out, std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  out += "| ";
  for (const unsigned char c : line) {
    if (c < 0x20 && c != '\t') {
      out += "\\x";
      platform::AppendHex(out, c, 2);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '\n';
}

std::string TextLines(std::string_view body, std::size_t size, std::string_view content_type,
                      const Secrets& secrets) {
  // Scrubbing comes before the cut: a secret lying across kTextLimit would otherwise be cut in two
  // and no longer match.
  const std::string shown = secrets.Scrub(body);
  std::string out = "< body: " + Sized(size, content_type) + "\n";
  const std::string_view text = std::string_view(shown).substr(0, kTextLimit);
  std::size_t at = 0;
  while (at < text.size()) {
    // A last line without a line feed runs to the end of the text, and a line feed at the very end
    // adds no empty line.
    const std::size_t end = text.find('\n', at);
    AppendLine(out, text.substr(at, end == std::string_view::npos ? end : end - at));
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  // Adds what the cut dropped to what was never kept in `body`. With 70000 bytes held of 100000
  // read and nothing scrubbed, that is 4464 + 30000 = 34464. `size` must not be below body.size(),
  // or the unsigned subtraction wraps.
  const std::size_t left_out = shown.size() - text.size() + (size - body.size());
  if (left_out > 0) out += "< body: " + std::to_string(left_out) + " bytes left out\n";
  return out;
}

}  // namespace

BodyKind KindOf(std::string_view path, long status) {
  static constexpr std::array<std::string_view, 4> kJsonPaths = {
      "/oauth_consumer.json", "/oauth-service/oauth/exchange/user/2.0",
      "/userprofile-service/socialProfile", "/activitylist-service/activities/search/activities"};
  // Status is tested before path, so an answer other than 200 from a listed path is handled as
  // kOther.
  if (status != 200) return BodyKind::kOther;
  if (path == "/oauth-service/oauth/preauthorized") return BodyKind::kOAuth1Answer;
  for (const std::string_view json : kJsonPaths) {
    if (path == json) return BodyKind::kJsonAnswer;
  }
  return BodyKind::kOther;
}

void LearnFromBody(BodyKind kind, std::string_view body, Secrets& secrets) {
  switch (kind) {
    // The shape itself is dropped; the call is made for its callback, which sees the keys and
    // values.
    case BodyKind::kJsonAnswer:
      (void)platform::json::ShapeOf(body, [&secrets](std::string_view key, std::string_view value) {
        if (IsSecretKey(key)) secrets.Add(value);
      });
      return;
    case BodyKind::kOAuth1Answer:
      // Every value is added, whatever its field name.
      for (const auto& [name, value] : platform::url::DecodeForm(body).values) secrets.Add(value);
      return;
    case BodyKind::kOther:
      // Both extractors give empty text when they find nothing, so Add can receive an empty value
      // here.
      secrets.Add(sso::extractCSRFToken(body));
      secrets.Add(sso::extractTicket(body));
      return;
  }
}

std::string BodyText(BodyKind kind, std::string_view body, std::size_t size,
                     std::string_view content_type, const Secrets& secrets) {
  if (size == 0) return {};
  switch (kind) {
    case BodyKind::kJsonAnswer: {
      const auto shape = platform::json::ShapeOf(body);
      if (!shape.ok) {
        return "< body: " + Sized(size, content_type) + ", not JSON: reading stopped at offset " +
               std::to_string(shape.offset) + "\n";
      }
      std::string out = "< body: " + shape.text;
      if (shape.trailing > 0) out += ", then " + std::to_string(shape.trailing) + " bytes unread";
      return out + "\n";
    }
    case BodyKind::kOAuth1Answer:
      return "< body: " + HideAllValues(body) + "\n";
    case BodyKind::kOther:
      break;
  }
  // A content type, when there is one, decides alone; the bytes are examined only without it.
  if (content_type.empty() ? LooksLikeText(body) : IsTextType(content_type)) {
    return TextLines(body, size, content_type, secrets);
  }
  return "< body: " + Sized(size, content_type) + "\n";
}

}  // namespace velto::trace
