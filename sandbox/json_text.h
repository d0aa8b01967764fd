// JSON string literals for the documents the sandbox serves (profile, activities, tokens).
//
// JsonQuote writes a text as a JSON string: quotes, backslashes and control characters escaped,
// every other byte copied, so UTF-8 passes through unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velto::sandbox {

std::string JsonQuote(std::string_view text);

// The scalar values of a JSON text the sandbox wrote, keys left out: each number and literal as
// written, each string as written between its quotes and, when it holds an escape, decoded too.
std::vector<std::string> JsonValues(std::string_view json);

}  // namespace velto::sandbox
