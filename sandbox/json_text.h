// JSON string literals for the documents the sandbox serves (profile, activities, tokens).
//
// JsonQuote writes a text as a JSON string: quotes, backslashes and control characters escaped,
// every other byte copied, so UTF-8 passes through unchanged.
#ifndef VELTO_SANDBOX_JSON_TEXT_H_
#define VELTO_SANDBOX_JSON_TEXT_H_

#include <string>
#include <string_view>

namespace velto::sandbox {

std::string JsonQuote(std::string_view text);

}  // namespace velto::sandbox

#endif  // VELTO_SANDBOX_JSON_TEXT_H_
