// What a scripted reply echoes of the request it answers, the way web services echo what they
// were sent: in a page's markup, in a script, in a JSON text, in an address, in another case.
//
// The values echoed are those the request carries: each value of its query and of a form body
// (decoded), the Authorization header and the part after its scheme word, each cookie value,
// and, where a form holds a username and a password, "username:password".
#pragma once

#include <string>
#include <vector>

#include "sandbox/http_message.h"

namespace velto::sandbox {

enum class Echo {
  kAsIs,
  kUpperCase,
  kLowerCase,
  kHexReferences,      // "&#x40;" for every byte
  kDecimalReferences,  // "&#64;"
  kScriptEscapes,      // "\x40"
  kJsonEscapes,        // "\u0040"
  kJsonSlashes,        // "/" as "\/", "=" as "\u003d", the rest as it is
  kPercentTwice,       // percent-encoded, then that percent-encoded again
  kBase64,
};

// `value` in the encoding `echo` names.
std::string Encoded(const std::string& value, Echo echo);

// One line per value and encoding: "echo: <encoded>\n".
std::string EchoText(const HttpRequest& request, const std::vector<Echo>& echoes);

}  // namespace velto::sandbox
