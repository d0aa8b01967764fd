// The SSO pages the sandbox serves, shaped like the service's embedded sign-in widget.
//
// The sign-in page holds decoys ahead of the real field (a <meta name="_csrf"> and other
// hidden inputs with values), so that only an extractor that requires `name="_csrf"` directly
// followed by blanks and `value="` finds the token, and the first such field is the real one.
#pragma once

#include <string>
#include <string_view>

namespace velto::sandbox {

inline constexpr std::string_view kSigninTitle = "GARMIN Authentication Application";

std::string EmbedPage(std::string_view embed_url);

struct SigninPage {
  std::string csrf_token;  // empty: the page has no _csrf field
  bool csrf_line_break = false;
  std::string message;  // an error shown above the form; empty: none
};
std::string RenderSigninPage(const SigninPage& page);

// The page answering good credentials; `ticket_url` (embed URL with ?ticket=...) is left out
// when empty.
std::string RenderSuccessPage(std::string_view title, std::string_view embed_url,
                              std::string_view ticket_url);

}  // namespace velto::sandbox
