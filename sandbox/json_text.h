// JSON string literals for the documents the sandbox serves (profile, activities, tokens).
//
// JsonQuote writes a text as a JSON string: quotes, backslashes and control characters escaped,
// every other byte copied, so UTF-8 passes through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace velto::sandbox {

std::string JsonQuote(std::string_view text);

}  // namespace velto::sandbox
