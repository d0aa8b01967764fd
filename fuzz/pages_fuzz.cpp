// The SSO page extractors on arbitrary bytes: each finds nothing or a capture that stands in
// the page inside the text its pattern looks for, without the bytes that would end it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "sso/patterns.h"

namespace {

using velto::fuzz::Require;

bool Contains(std::string_view page, const std::string& text) {
  return page.find(text) != std::string_view::npos;
}

void CheckCSRFToken(std::string_view page) {
  const std::string token = velto::sso::extractCSRFToken(page);
  if (token.empty()) return;
  Require(Contains(page, "value=\"" + token + "\""), "the token is a quoted value of the page");
  Require(token.find('\n') == std::string::npos, "the token holds no line feed");
  // The lazy capture takes at least one byte, so for value=""" it is that quote; a quote
  // anywhere later would have ended it.
  Require(token.find('"', 1) == std::string::npos, "the token holds no quote after its first byte");
}

void CheckTitle(std::string_view page) {
  const std::string title = velto::sso::extractTitle(page);
  if (title.empty()) return;
  Require(Contains(page, "<title>" + title + "</title>"), "the title stands between its tags");
  Require(title.find('\n') == std::string::npos, "the title holds no line feed");
}

void CheckTicket(std::string_view page) {
  const std::string ticket = velto::sso::extractTicket(page);
  if (ticket.empty()) return;
  Require(Contains(page, "embed?ticket=" + ticket + "\""), "the ticket follows its parameter");
  Require(ticket.find('"') == std::string::npos, "the ticket holds no quote");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  CheckCSRFToken(page);
  CheckTitle(page);
  CheckTicket(page);
  return 0;
}
