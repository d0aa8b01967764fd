#include "sso/patterns.h"

#include <re2/re2.h>

#include "platform/log.h"

namespace velto::sso {
namespace {

// Bytes, not UTF-8: a page with invalid UTF-8 is still searched, and captures are the bytes.
RE2::Options ByteOptions() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  return options;
}

bool Compiled(const RE2& re) {
  if (!re.ok()) {
    platform::log::Fatal("failed to compile pattern " + re.pattern() + ": " + re.error());
  }
  return true;
}

const RE2 csrfRegex(R"re(name="_csrf"\s+value="(.+?)")re", ByteOptions());
const RE2 titleRegex(R"re(<title>(.+?)</title>)re", ByteOptions());
const RE2 ticketRegex(R"re(embed\?ticket=([^"]+)")re", ByteOptions());

// Checked at start-up, after the patterns above are built.
[[maybe_unused]] const bool kPatternsChecked =
    Compiled(csrfRegex) && Compiled(titleRegex) && Compiled(ticketRegex);

std::string FirstGroup(const RE2& re, std::string_view html) {
  std::string group;
  if (!RE2::PartialMatch(html, re, &group)) return {};
  return group;
}

}  // namespace

std::string extractCSRFToken(std::string_view html) { return FirstGroup(csrfRegex, html); }
std::string extractTitle(std::string_view html) { return FirstGroup(titleRegex, html); }
std::string extractTicket(std::string_view html) { return FirstGroup(ticketRegex, html); }

}  // namespace velto::sso
