// The configured domain and the addresses formed from it, on arbitrary bytes: no crash, a
// reduced domain is a bare host, and an address that is formed parses back to its parts.
//
// Input: the whole of it is a domain; read again, it gives a host, a path and a query as
// libFuzzer's length-prefixed strings.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "platform/url/https_url.h"
#include "platform/url/url.h"
#include "service/service_domain.h"

namespace {

namespace url = velto::platform::url;
using velto::fuzz::Require;

// A byte that would let a host reach into the user information, path, query or fragment.
bool HasNonHostByte(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f || c == '@' || c == '/' || c == '?' || c == '#';
  });
}

void CheckReduceDomain(const std::string& domain) {
  const std::string reduced = velto::service::ReduceDomain(domain);
  if (domain.find("://") == std::string::npos) {
    Require(reduced == domain, "a domain without a scheme stays as it is");
  } else if (reduced != domain) {
    Require(!HasNonHostByte(reduced), "a reduced domain is a bare host");
  }
  Require(velto::service::ReduceDomain(reduced) == reduced, "reducing twice changes nothing");
}

void CheckHttpsUrl(std::string_view host, std::string_view path, std::string_view query) {
  const auto address = url::HttpsUrl(host, path, query);
  if (!address) {
    Require(address.error() != nullptr, "a failure carries an error");
    return;
  }
  Require(!HasNonHostByte(host), "a host that would move the address is refused");
  const auto parsed = url::Parse(*address);
  Require(parsed.has_value(), "a formed address parses");
  Require(parsed->host == host, "a formed address has exactly its host");
  Require(parsed->raw_path == path, "a formed address has exactly its path");
  Require(*address == "https://" + std::string(host) + std::string(path) +
                          (query.empty() ? "" : "?" + std::string(query)),
          "a formed address is its parts as given");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckReduceDomain(std::string(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider input(data, size);
  const std::string host = input.ConsumeRandomLengthString();
  const std::string path = input.ConsumeRandomLengthString();
  const std::string query = input.ConsumeRemainingBytesAsString();
  CheckHttpsUrl(host, path, query);
  return 0;
}
