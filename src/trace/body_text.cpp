#include "trace/body_text.h"

#include <algorithm>
#include <array>

#include "platform/ascii_case.h"
#include "platform/http/request.h"
#include "platform/json/shape.h"
#include "platform/url/form.h"
#include "sso/patterns.h"
#include "trace/one_line.h"
#include "trace/redaction.h"

namespace velto::trace {
namespace {

using platform::EqualIgnoringAsciiCase;

bool AnyKey(std::string_view key, std::initializer_list<std::string_view> keys) {
  return std::any_of(keys.begin(), keys.end(),
                     [key](std::string_view k) { return EqualIgnoringAsciiCase(key, k); });
}

// The JSON keys whose string values are private: credentials, tokens and the user's names.
bool IsPrivateKey(std::string_view key) {
  return IsSecretField(key) ||
         AnyKey(key, {"jti", "id_token", "userName", "displayName", "fullName"});
}

// The keys whose string values a maintainer needs to read a refusal.
bool IsReasonKey(std::string_view key) {
  return AnyKey(key, {"message", "error", "error_description"});
}

std::string_view MediaType(std::string_view content_type) {
  return platform::http::TrimHeaderText(content_type.substr(0, content_type.find(';')));
}

bool IsJsonType(std::string_view type) {
  const std::string lower = platform::AsciiLower(type);
  return lower.ends_with("/json") || lower.ends_with("+json");
}

bool IsFormType(std::string_view type) {
  return EqualIgnoringAsciiCase(type, platform::url::kFormContentType);
}

bool IsTextType(std::string_view type) {
  const std::string lower = platform::AsciiLower(type);
  return lower.starts_with("text/") || lower.ends_with("/xml") || lower.ends_with("+xml") ||
         lower == "application/javascript";
}

bool LooksLikeText(std::string_view body) {
  return std::none_of(body.begin(), body.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
  });
}

bool LooksLikeJson(std::string_view body) {
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (body[first] == '{' || body[first] == '[') &&
         platform::json::ShapeOf(body).ok;
}

// Splits a form text at "&" and ";", handing each piece to `each`.
template <typename Each>
void EachPair(std::string_view text, Each each) {
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = text.find_first_of("&;", at);
    each(text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) return;
    at = end + 1;
  }
}

// Whole name=value pairs joined by "&" or ";", with no blank, control byte or markup.
bool LooksLikeForm(std::string_view body) {
  if (body.empty() || body.find_first_of(" \t\r\n<>\"") != std::string_view::npos) return false;
  if (!LooksLikeText(body)) return false;
  bool whole = true;
  EachPair(body, [&whole](std::string_view pair) {
    const std::size_t equals = pair.find('=');
    whole = whole && equals != std::string_view::npos && equals > 0;
  });
  return whole;
}

std::string Sized(std::size_t size, std::string_view content_type) {
  return std::to_string(size) + " bytes, " +
         (content_type.empty() ? std::string("no content type") : std::string(content_type));
}

// One line of text as written: "| " before it, no CR at its end.
void AppendLine(std::string& out, std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  out += "| " + OneLine(line) + "\n";
}

std::string TextLines(std::string_view body, std::size_t size, std::string_view content_type,
                      const Secrets& secrets) {
  std::size_t shown_bytes = 0;
  const std::string shown = secrets.ScrubPrefix(body, kTextLimit, shown_bytes);
  std::string out = "< body: " + Sized(size, content_type) + "\n";
  std::size_t at = 0;
  const std::string_view text = shown;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    AppendLine(out, text.substr(at, end == std::string_view::npos ? end : end - at));
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  const std::size_t left_out = size - shown_bytes;
  if (left_out > 0) out += "< body: " + std::to_string(left_out) + " bytes left out\n";
  return out;
}

std::string JsonLines(std::string_view body, std::size_t size, std::string_view content_type) {
  const auto shape = platform::json::ShapeOf(body, {}, IsReasonKey);
  if (!shape.ok) {
    return "< body: " + Sized(size, content_type) + ", not JSON: reading stopped at offset " +
           std::to_string(shape.offset) + "\n";
  }
  std::string out = "< body: " + shape.text;
  if (shape.trailing > 0) out += ", then " + std::to_string(shape.trailing) + " bytes unread";
  return out + "\n";
}

// The names of a form text, every value hidden: "a=<hidden>&b=<hidden>".
std::string FormNames(std::string_view body) {
  std::string out = "< body: ";
  std::size_t at = 0;
  EachPair(body, [&](std::string_view pair) {
    at += pair.size();
    const std::size_t equals = pair.find('=');
    out += pair.substr(0, equals);
    if (equals != std::string_view::npos) out.append("=").append(kHidden);
    if (at < body.size()) out += body[at++];
  });
  return out + "\n";
}

}  // namespace

BodyKind KindOf(std::string_view body, std::string_view content_type) {
  const std::string_view type = MediaType(content_type);
  if (IsJsonType(type) || LooksLikeJson(body)) return BodyKind::kJson;
  if (IsFormType(type) || LooksLikeForm(body)) return BodyKind::kForm;
  if (type.empty() ? LooksLikeText(body) : IsTextType(type)) return BodyKind::kText;
  return BodyKind::kOther;
}

void LearnFromBody(BodyKind kind, std::string_view body, Secrets& secrets) {
  switch (kind) {
    case BodyKind::kJson:
      (void)platform::json::ShapeOf(body, [&secrets](std::string_view key, std::string_view value) {
        if (IsPrivateKey(key)) secrets.Add(value);
      });
      return;
    case BodyKind::kForm:
      EachPair(body, [&secrets](std::string_view pair) {
        for (const auto& [name, value] : platform::url::DecodeForm(pair).values) {
          if (IsSecretField(name)) secrets.Add(value);
        }
      });
      return;
    case BodyKind::kText:
    case BodyKind::kOther:
      secrets.Add(sso::extractCSRFToken(body));
      secrets.Add(sso::extractTicket(body));
      return;
  }
}

std::string BodyText(BodyKind kind, std::string_view body, std::size_t size,
                     std::string_view content_type, const Secrets& secrets) {
  if (size == 0) return {};
  switch (kind) {
    case BodyKind::kJson:
      return JsonLines(body, size, content_type);
    case BodyKind::kForm:
      return FormNames(body);
    case BodyKind::kText:
      return TextLines(body, size, content_type, secrets);
    case BodyKind::kOther:
      break;
  }
  return "< body: " + Sized(size, content_type) + "\n";
}

}  // namespace velto::trace
