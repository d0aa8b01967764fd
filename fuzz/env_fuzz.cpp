// The .env reader on arbitrary text: it must not crash, it is a pure function of the text, and
// every key it yields is one a later lookup can find.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "credentials/env_parser.h"
#include "fuzz/check.h"

using velto::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto first = velto::credentials::ParseEnv(text);
  const auto second = velto::credentials::ParseEnv(text);
  Require(first.has_value() == second.has_value(), "the same text parses the same way twice");
  if (!first) {
    Require(first.error() != nullptr && second.error() != nullptr, "a failure carries an error");
    Require(first.error()->Error() == second.error()->Error(), "the same text, the same error");
    return 0;
  }
  Require(*first == *second, "the same text gives the same variables twice");
  for (const auto& [key, value] : *first) {
    Require(!key.empty(), "no empty key is set");
    Require(key.find_first_of("=:\n") == std::string_view::npos,
            "a key holds no separator and no line feed");
  }
  return 0;
}
