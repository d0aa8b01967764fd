// The .env reader: the text of an environment file to its variables.
//
// A pure function of the text: it consults no environment, so a reference sees only values
// given earlier in the same text. It yields every key with the value of its latest statement,
// or the first format error and nothing else. Linear in the length of the text.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace velto::credentials {

using EnvVars = std::map<std::string, std::string, std::less<>>;

// The variables of `text`. Errors: "unexpected character %q in variable name",
// "unterminated quoted value", "zero length string", and "expanded value too long" for a value
// whose references make it longer than 1 MiB. A statement with an empty key, and a
// last line of key characters without a separator, set nothing.
[[nodiscard]] errors::Result<EnvVars> ParseEnv(std::string_view text);

}  // namespace velto::credentials
