// What the sign-in is read from in the SSO pages: the CSRF token of the sign-in page, and the
// title and service ticket of the page that answers the credentials.
//
// Each pattern is compiled on its first use (a failure ends the program) and read only after
// that, so a run that reads no page compiles none. They match bytes: leftmost-first, "." not
// matching a line feed, \s = [\t\n\f\r ], lazy (.+?). Each extractor returns capture group 1 of
// the leftmost match, or empty text: a capture holds at least one character, so empty always
// means not found.
#pragma once

#include <string>
#include <string_view>

namespace velto::sso {

std::string extractCSRFToken(std::string_view html);
std::string extractTitle(std::string_view html);
std::string extractTicket(std::string_view html);

}  // namespace velto::sso
