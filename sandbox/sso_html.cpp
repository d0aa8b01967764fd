/*
 * Builds the sign-in host's HTML by joining fixed text with a few values from the caller. Each
 * page starts with Head, which leaves the head element open for the page's own tags. Empty values
 * switch parts off: no message means no status line, no token means no _csrf input, and no ticket
 * URL means no response_url.
 */
#include "sandbox/sso_html.h"

namespace velto::sandbox {
namespace {

// Works through the text once, character by character, so the ampersands it writes are not escaped
// again: "R&D" becomes "R&amp;D". Single quotes pass unchanged, so the result suits element text
// and double-quoted attributes.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// The caller must close the head element, after adding its own scripts or meta tags.
std::string Head(std::string_view title) {
  return "<!DOCTYPE html>\n<html lang=\"en\" class=\"no-js\">\n<head>\n"
         "<meta charset=\"utf-8\"/>\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
         "<title>" +
         std::string(title) + "</title>\n";
}

}  // namespace

std::string EmbedPage(std::string_view embed_url) {
  return Head("GAuth Embedded Version") +
         "<script type=\"text/javascript\">\n"
         "  var gauthHost = \"" +
         std::string(embed_url) +
         "\";\n"
         "</script>\n</head>\n<body>\n<div id=\"gauth-widget\"></div>\n</body>\n</html>\n";
}

std::string RenderSigninPage(const SigninPage& page) {
  std::string html = Head(kSigninTitle);
  html +=
      "<meta name=\"_csrf\" content=\"not-the-token\"/>\n"
      "<meta name=\"_csrf_header\" content=\"X-CSRF-TOKEN\"/>\n"
      "<link rel=\"stylesheet\" href=\"/sso/css/GAuth.css\"/>\n</head>\n<body>\n"
      "<div id=\"login-state\" data-value=\"signin\"></div>\n";
  if (!page.message.empty()) {
    html += "<div id=\"status\" class=\"error\">" + Escaped(page.message) + "</div>\n";
  }
  // The named inputs are the ones ReadLoginForm accepts, and it refuses others. The submit button
  // has no name, so a browser sends no field for it.
  html +=
      "<form method=\"post\" id=\"login-form\" novalidate=\"novalidate\">\n"
      "  <input type=\"hidden\" name=\"embed\" value=\"true\"/>\n"
      "  <input type=\"email\" name=\"username\" id=\"username\" value=\"\"/>\n"
      "  <input type=\"password\" name=\"password\" id=\"password\" value=\"\"/>\n";
  if (!page.csrf_token.empty()) {
    // With the line break, name and value stand on separate lines; HTML treats that like a single
    // blank, but a pattern expecting one space misses the token.
    html += std::string("  <input type=\"hidden\" name=\"_csrf\"") +
            (page.csrf_line_break ? "\n         " : " ") + "value=\"" + page.csrf_token + "\"/>\n";
  }
  html +=
      "  <button type=\"submit\" id=\"login-btn-signin\">Sign In</button>\n"
      "</form>\n</body>\n</html>\n";
  return html;
}

std::string RenderSuccessPage(std::string_view title, std::string_view embed_url,
                              std::string_view ticket_url) {
  std::string html = Head(title);
  html +=
      "<script type=\"text/javascript\">\n"
      "  var redirectAfterAccountLoginUrl = \"" +
      std::string(embed_url) +
      "\";\n"
      "  var service_url = \"" +
      std::string(embed_url) + "\";\n";
  if (!ticket_url.empty()) {
    html += "  var response_url = \"" + std::string(ticket_url) + "\";\n";
  }
  html +=
      "  if (window.parent) { window.parent.postMessage('ready', '*'); }\n"
      "</script>\n</head>\n<body>\n"
      "<img src=\"/sso/images/ajax-loader.gif\" class=\"loaderImage\"/>\n</body>\n</html>\n";
  return html;
}

}  // namespace velto::sandbox
