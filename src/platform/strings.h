// The small text helpers the tree shares: replacing every copy of a text, trimming spaces and
// tabs, and hexadecimal digits. Byte-wise and locale-free.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velto::platform {

// Replaces every `from` in `text` by `to`, left to right, never inside a replacement just made;
// an empty `from` changes nothing.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// `text` without the spaces and tabs at either end.
std::string_view TrimSpacesAndTabs(std::string_view text);

enum class HexCase { kLower, kUpper };

// Appends the `digits` lowest hexadecimal digits of `value`, the most significant first.
void AppendHex(std::string& out, std::uint32_t value, int digits,
               HexCase letters = HexCase::kLower);

}  // namespace velto::platform
