// The percent-encoding of OAuth 1.0 signing and the signature base string, on arbitrary bytes:
// the encoding is reversible and uses only its own alphabet, so "&" in a base string can only
// be one of the two separators.
//
// Input: the whole of it is encoded; read again, it gives the method, the base URL and
// parameter names and values as libFuzzer's length-prefixed strings.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "utils/oauth1_signing.h"
#include "utils/percent_encode.h"

namespace {

using velto::fuzz::Require;

bool IsEncodedByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '+' || c == '%';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // the encoding writes upper-case digits only
}

// The bytes `encoded` stands for, or nullopt when it is not the encoding's output.
std::optional<std::string> Decode(std::string_view encoded) {
  std::string out;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (!IsEncodedByte(encoded[i])) return std::nullopt;
    if (encoded[i] == '+') {
      out += ' ';
    } else if (encoded[i] != '%') {
      out += encoded[i];
    } else {
      if (i + 2 >= encoded.size()) return std::nullopt;
      const int high = HexValue(encoded[i + 1]);
      const int low = HexValue(encoded[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return out;
}

std::vector<std::string_view> Split(std::string_view s, char at) {
  std::vector<std::string_view> pieces;
  for (std::size_t next = s.find(at);; next = s.find(at)) {
    pieces.push_back(s.substr(0, next));
    if (next == std::string_view::npos) return pieces;
    s.remove_prefix(next + 1);
  }
}

void CheckPercentEncode(std::string_view text) {
  Require(Decode(velto::utils::PercentEncode(text)) == text,
          "the encoding uses its own alphabet and decodes back");
}

// Each piece of the joined parameters is enc(k)=enc(v), in the map's order.
void CheckParams(std::string_view joined, const std::map<std::string, std::string>& params) {
  if (params.empty()) {
    Require(joined.empty(), "no parameters, an empty third part");
    return;
  }
  const std::vector<std::string_view> pairs = Split(joined, '&');
  Require(pairs.size() == params.size(), "one pair per parameter");
  auto param = params.begin();
  for (const std::string_view pair : pairs) {
    const std::size_t eq = pair.find('=');
    Require(eq != std::string_view::npos, "each pair has its '='");
    Require(Decode(pair.substr(0, eq)) == param->first, "names are in ascending order");
    Require(Decode(pair.substr(eq + 1)) == param->second, "each value follows its name");
    ++param;
  }
}

void CheckBaseString(FuzzedDataProvider& input) {
  const std::string method = input.ConsumeRandomLengthString();
  const std::string base_url = input.ConsumeRandomLengthString();
  std::map<std::string, std::string> params;
  while (input.remaining_bytes() > 0) {
    std::string key = input.ConsumeRandomLengthString();
    params.insert_or_assign(std::move(key), input.ConsumeRandomLengthString());
  }
  const std::string base = velto::utils::CreateSignatureBaseString(method, base_url, params);
  if (method.find('&') != std::string::npos) return;
  const std::vector<std::string_view> parts = Split(base, '&');
  Require(parts.size() == 3, "method & enc(url) & enc(params): three parts");
  Require(parts[0] == method, "the method stands as given");
  Require(Decode(parts[1]) == base_url, "the second part is the encoded URL");
  const std::optional<std::string> joined = Decode(parts[2]);
  Require(joined.has_value(), "the third part is encoded");
  CheckParams(*joined, params);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckPercentEncode(std::string_view(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider input(data, size);
  CheckBaseString(input);
  return 0;
}
