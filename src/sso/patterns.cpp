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

// A pattern compiled for good: never destroyed, and a failure ends the program.
const RE2& Compile(const char* pattern) {
  const RE2* re = new RE2(pattern, ByteOptions());
  if (!re->ok()) {
    platform::log::Fatal("failed to compile pattern " + re->pattern() + ": " + re->error());
  }
  return *re;
}

// Each built on first use, so a run that reads no page (a saved session) compiles none.
const RE2& csrfRegex() {
  static const RE2& re = Compile(R"re(name="_csrf"\s+value="(.+?)")re");
  return re;
}
const RE2& titleRegex() {
  static const RE2& re = Compile(R"re(<title>(.+?)</title>)re");
  return re;
}
const RE2& ticketRegex() {
  static const RE2& re = Compile(R"re(embed\?ticket=([^"]+)")re");
  return re;
}

std::string FirstGroup(const RE2& re, std::string_view html) {
  std::string group;
  if (!RE2::PartialMatch(html, re, &group)) return {};
  return group;
}

}  // namespace

std::string extractCSRFToken(std::string_view html) { return FirstGroup(csrfRegex(), html); }
std::string extractTitle(std::string_view html) { return FirstGroup(titleRegex(), html); }
std::string extractTicket(std::string_view html) { return FirstGroup(ticketRegex(), html); }

}  // namespace velto::sso
