#include "sso/patterns.h"

#include <re2/re2.h>

#include "platform/log.h"

namespace velto::sso {
namespace {

// Each compiled on first use and never destroyed, so a run that reads no page (a saved
// session) compiles none. Latin-1, not UTF-8: a page with invalid UTF-8 is still searched, and
// captures are the bytes.
const LazyRE2 csrfRegex = {R"re(name="_csrf"\s+value="(.+?)")re", RE2::Latin1};
const LazyRE2 titleRegex = {R"re(<title>(.+?)</title>)re", RE2::Latin1};
const LazyRE2 ticketRegex = {R"re(embed\?ticket=([^"]+)")re", RE2::Latin1};

// Group 1 of the leftmost match; a pattern that did not compile ends the program.
std::string FirstGroup(const LazyRE2& re, std::string_view html) {
  if (!re->ok()) {
    platform::log::Fatal("failed to compile pattern " + re->pattern() + ": " + re->error());
  }
  std::string group;
  if (!RE2::PartialMatch(html, *re, &group)) return {};
  return group;
}

}  // namespace

std::string extractCSRFToken(std::string_view html) { return FirstGroup(csrfRegex, html); }
std::string extractTitle(std::string_view html) { return FirstGroup(titleRegex, html); }
std::string extractTicket(std::string_view html) { return FirstGroup(ticketRegex, html); }

}  // namespace velto::sso
