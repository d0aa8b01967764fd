#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "utils/oauth1_signing.h"

namespace velto::utils {
namespace {

using Params = std::map<std::string, std::string>;

// The header's entries as written, in order, without the "OAuth " prefix.
std::vector<std::string> Entries(const std::string& header) {
  std::vector<std::string> entries;
  if (!header.starts_with("OAuth ")) {
    return entries;
  }
  std::string_view rest = std::string_view(header).substr(6);
  while (!rest.empty()) {
    const size_t comma = rest.find(", ");
    entries.emplace_back(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
  }
  return entries;
}

std::vector<std::string> Names(const std::string& header) {
  std::vector<std::string> names;
  for (const std::string& entry : Entries(header)) {
    names.push_back(entry.substr(0, entry.find('=')));
  }
  return names;
}

// A Base64 text as a header entry writes it: "+", "/" and "=" escaped.
std::string HeaderEscaped(std::string_view base64) {
  std::string out;
  for (const char c : base64) {
    out += c == '+' ? "%2B" : c == '/' ? "%2F" : c == '=' ? "%3D" : std::string(1, c);
  }
  return out;
}

// The published OAuth Core 1.0 example (photos.example.net).
TEST(OAuth1SigningTest, PublishedExample) {
  const Params params = {{"file", "vacation.jpg"}, {"size", "original"}};
  Params signed_params = params;
  signed_params.insert({{"oauth_consumer_key", "dpf43f3p2l4k3l03"},
                        {"oauth_token", "nnch734d00sl2jdk"},
                        {"oauth_signature_method", "HMAC-SHA1"},
                        {"oauth_timestamp", "1191242096"},
                        {"oauth_nonce", "kllo9940pd9333jh"},
                        {"oauth_version", "1.0"}});
  const std::string base =
      CreateSignatureBaseString("GET", "http://photos.example.net/photos", signed_params);
  EXPECT_EQ(base,
            "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_"
            "key%3Ddpf43f3p2l4k3l03%26oauth_nonce%3Dkllo9940pd9333jh%26oauth_signature_method%"
            "3DHMAC-SHA1%26oauth_timestamp%3D1191242096%26oauth_token%3Dnnch734d00sl2jdk%26oauth_"
            "version%3D1.0%26size%3Doriginal");
  EXPECT_EQ(SignRequest("kd94hf93k423kf44", "pfkkdhi9sl3r4s00", base),
            "tR3+Ty81lMeYAr/Fid0kMTYa/WM=");

  const std::string header = detail::CreateOAuth1AuthorizationHeaderWith(
      "GET", "http://photos.example.net/photos?file=vacation.jpg&size=original", params,
      "dpf43f3p2l4k3l03", "kd94hf93k423kf44", "nnch734d00sl2jdk", "pfkkdhi9sl3r4s00",
      "kllo9940pd9333jh", "1191242096");
  EXPECT_EQ(header,
            "OAuth oauth_consumer_key=\"dpf43f3p2l4k3l03\", oauth_nonce=\"kllo9940pd9333jh\", "
            "oauth_signature=\"tR3%2BTy81lMeYAr%2FFid0kMTYa%2FWM%3D\", "
            "oauth_signature_method=\"HMAC-SHA1\", oauth_timestamp=\"1191242096\", "
            "oauth_token=\"nnch734d00sl2jdk\", oauth_version=\"1.0\"");
}

TEST(OAuth1SigningTest, SignatureBaseStrings) {
  struct Case {
    std::string method, url;
    Params params;
    std::string want;
  };
  const Case cases[] = {
      // Encoded once into the parameter string, once more into the base string.
      {"POST",
       "https://h/p",
       {{"a", "1/2"}, {"c", "x y"}},
       "POST&https%3A%2F%2Fh%2Fp&a%3D1%252F2%26c%3Dx%2By"},
      {"GET", "https://h/", {}, "GET&https%3A%2F%2Fh%2F&"},
      // Raw byte order: "B" < "_" < "a".
      {"get",
       "https://h",
       {{"a", "1"}, {"_", "2"}, {"B", "3"}},
       "get&https%3A%2F%2Fh&B%3D3%26_%3D2%26a%3D1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CreateSignatureBaseString(c.method, c.url, c.params), c.want);
  }
}

TEST(OAuth1SigningTest, BaseURLs) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://h.example.com/p?q=1&r=2", "https://h.example.com/p"},
      {"https://h.example.com/p#frag", "https://h.example.com/p"},
      {"https://user:pw@h.example.com/p", "https://h.example.com/p"},
      {"HTTPS://h.example.com/p", "https://h.example.com/p"},
      {"https://API.Example.com:8443/x", "https://API.Example.com:8443/x"},
      {"https://h.example.com:443/x", "https://h.example.com:443/x"},
      {"https://h.example.com/a%20b", "https://h.example.com/a b"},
      {"https://h.example.com", "https://h.example.com"},
  };
  for (const auto& [url, want] : cases) {
    EXPECT_EQ(detail::SignatureBaseUrl(url), want) << url;
  }
}

TEST(OAuth1SigningTest, AnUnparsableURLIsNeverSignedAndEndsTheProcess) {
  EXPECT_EQ(detail::SignatureBaseUrl("no scheme here"), std::nullopt);
  EXPECT_EXIT(CreateOAuth1AuthorizationHeader("GET", "https://h/a b", {}, "ck", "cs", "", ""),
              ::testing::ExitedWithCode(1),
              "^[0-9/]+ [0-9:]+ failed to sign request: the request URL does not parse\n$");
}

TEST(OAuth1SigningTest, SigningKeys) {
  EXPECT_EQ(CreateSigningKey("cs", "ts"), "cs&ts");
  EXPECT_EQ(CreateSigningKey("cs", ""), "cs&");
  EXPECT_EQ(CreateSigningKey("", ""), "&");
  EXPECT_EQ(CreateSigningKey("a b", "c&d/"), "a+b&c%26d%2F");
}

// Signed with the consumer alone: six entries, no token, key "cs&"; the nonce's "+/=" are
// escaped in the base string and the header.
TEST(OAuth1SigningTest, HeaderWithoutToken) {
  const Params params = {{"ticket", "ST-1"},
                         {"login-url", "https://sso.example.com/sso/embed"},
                         {"accepts-mfa-tokens", "true"}};
  const std::string header = detail::CreateOAuth1AuthorizationHeaderWith(
      "GET", "https://connectapi.example.com/oauth-service/oauth/preauthorized?ticket=ST-1", params,
      "ck", "cs", "", "", "a+b/c=", "1700000000");
  const std::string base =
      "GET&https%3A%2F%2Fconnectapi.example.com%2Foauth-service%2Foauth%2Fpreauthorized&"
      "accepts-mfa-tokens%3Dtrue%26login-url%3Dhttps%253A%252F%252Fsso.example.com%252Fsso%"
      "252Fembed%26oauth_consumer_key%3Dck%26oauth_nonce%3Da%252Bb%252Fc%253D%26oauth_"
      "signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1700000000%26oauth_version%3D1.0%"
      "26ticket%3DST-1";
  const std::vector<std::string> want_names = {"oauth_consumer_key", "oauth_nonce",
                                               "oauth_signature",    "oauth_signature_method",
                                               "oauth_timestamp",    "oauth_version"};
  EXPECT_EQ(Names(header), want_names);
  const std::vector<std::string> entries = Entries(header);
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[1], "oauth_nonce=\"a%2Bb%2Fc%3D\"");
  const std::string signature = SignRequest("cs", "", base);
  EXPECT_EQ(entries[2], "oauth_signature=\"" + HeaderEscaped(signature) + "\"");
}

// A request parameter named like a protocol parameter is what gets signed, while the header
// still carries the generated value.
TEST(OAuth1SigningTest, ShadowingParameterChangesOnlyTheSignedValue) {
  auto header_with = [](const Params& params) {
    return detail::CreateOAuth1AuthorizationHeaderWith("POST", "https://h/x", params, "ck", "cs",
                                                       "tk", "ts", "generated", "1");
  };
  const std::string plain = header_with({});
  const std::string shadowed = header_with({{"oauth_nonce", "shadow"}});
  const std::string shadow_base =
      "POST&https%3A%2F%2Fh%2Fx&oauth_consumer_key%3Dck%26oauth_nonce%3Dshadow%26oauth_"
      "signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1%26oauth_token%3Dtk%26oauth_version%"
      "3D1.0";
  const std::vector<std::string> entries = Entries(shadowed);
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(entries[1], "oauth_nonce=\"generated\"");
  EXPECT_EQ(entries[5], "oauth_token=\"tk\"");
  const std::string signature = SignRequest("cs", "ts", shadow_base);
  EXPECT_EQ(entries[2], "oauth_signature=\"" + HeaderEscaped(signature) + "\"");
  EXPECT_NE(Entries(plain)[2], entries[2]);
}

TEST(OAuth1SigningTest, NonceAndTimestamp) {
  const std::string first = GenerateNonce();
  const std::string second = GenerateNonce();
  EXPECT_EQ(first.size(), 44u);
  EXPECT_EQ(std::count(first.begin(), first.end(), '='), 1);
  EXPECT_EQ(first.back(), '=');
  EXPECT_EQ(
      first.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
      std::string::npos);
  EXPECT_NE(first, second);

  using std::chrono::system_clock;
  const auto before = std::chrono::floor<std::chrono::seconds>(system_clock::now());
  const std::string stamp = GenerateTimestamp();
  const auto after = std::chrono::floor<std::chrono::seconds>(system_clock::now());
  ASSERT_FALSE(stamp.empty());
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_NE(stamp.front(), '0');
  EXPECT_GE(std::stoll(stamp), before.time_since_epoch().count());
  EXPECT_LE(std::stoll(stamp), after.time_since_epoch().count());
}

TEST(OAuth1SigningTest, PublicHeaderDrawsFreshNonce) {
  const std::string a =
      CreateOAuth1AuthorizationHeader("GET", "https://h/x", {}, "ck", "cs", "tk", "ts");
  const std::string b =
      CreateOAuth1AuthorizationHeader("GET", "https://h/x", {}, "ck", "cs", "tk", "ts");
  ASSERT_EQ(Entries(a).size(), 7u);
  EXPECT_NE(Entries(a)[1], Entries(b)[1]);
  EXPECT_NE(Entries(a)[2], Entries(b)[2]);
}

}  // namespace
}  // namespace velto::utils
