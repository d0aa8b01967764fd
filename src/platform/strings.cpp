/*
 * ReplaceAll and AppendHex change the caller's string, while trimming only narrows a view, which
 * stays valid no longer than the bytes it was given.
 */
#include "platform/strings.h"

namespace velto::platform {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty text is found at every position, so the loop would never end.
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string_view TrimSpacesAndTabs(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

void AppendHex(std::string& out, std::uint32_t value, int digits, HexCase letters) {
  static constexpr char kLower[] = "0123456789abcdef";
  static constexpr char kUpper[] = "0123456789ABCDEF";
  const char* const table = letters == HexCase::kUpper ? kUpper : kLower;
  // With two digits, 0xE9 gives "e" at shift 4, then "9" at shift 0; more than eight digits would
  // shift past the 32-bit value.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += table[(value >> shift) & 0xF];
}

}  // namespace velto::platform
