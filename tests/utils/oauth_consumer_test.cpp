// The consumer credentials: the document when it serves, the fallback for every failure.
#include "utils/consumer_credentials.h"

#include <gtest/gtest.h>

#include "sandbox/sandbox.h"
#include "tests/support/signin_fixture.h"

namespace velto::utils {
namespace {

using sandbox::Reply;

class ConsumerTest : public test_support::SignInTest {};

// Each row gives one reply and the consumer expected from it, all run against the same sandbox,
// with the row name printed on a mismatch.
TEST_F(ConsumerTest, TheDocumentServesAndEveryFailureFallsBack) {
  const types::OAuthConsumer fallback{"fallback-key", "fallback-secret"};
  const types::OAuthConsumer document{sandbox().config().consumer_key,
                                      sandbox().config().consumer_secret};
  // The 404 row carries a well-formed body, so getting the fallback there shows that the status
  // counts, not just the JSON. A body that parses as null or {} is not a failure: it yields an
  // empty consumer. Text after a complete object is ignored, so that row still yields k and s.
  const struct {
    const char* name;
    std::optional<Reply> reply;  // none: the sandbox's own document
    types::OAuthConsumer expected;
  } cases[] = {
      {"document", std::nullopt, document},
      {"404", Reply{404, R"({"consumer_key":"k","consumer_secret":"s"})", {}}, fallback},
      {"500", Reply{500, "", {}}, fallback},
      {"not JSON", Reply{200, "<html>", {}}, fallback},
      {"number key", Reply{200, R"({"consumer_key":5,"consumer_secret":"s"})", {}}, fallback},
      {"empty body", Reply{200, "", {}}, fallback},
      {"array", Reply{200, "[]", {}}, fallback},
      {"null", Reply{200, "null", {}}, types::OAuthConsumer{}},
      {"empty object", Reply{200, "{}", {}}, types::OAuthConsumer{}},
      {"trailing text", Reply{200, R"({"consumer_key":"k","consumer_secret":"s"} trailing)", {}},
       types::OAuthConsumer{"k", "s"}},
  };
  for (const auto& c : cases) {
    if (c.reply) sandbox().Script("", "/oauth_consumer.json", *c.reply, 1);
    EXPECT_EQ(detail::FetchOAuthConsumer(sandbox().ConsumerURL(), fallback, Tokens()), c.expected)
        << c.name;
  }
  for (const auto& r : sandbox().Requests()) {
    EXPECT_FALSE(r.Header("User-Agent").has_value());  // no header of our own
  }
}

TEST_F(ConsumerTest, NoUsableAddressMeansNoRequest) {
  const types::OAuthConsumer fallback{"k", "s"};
  // The second address has the sandbox's own port and path but plain http, so a request made
  // despite the scheme would show up in the log checked below.
  for (const std::string& url :
       {std::string(),
        "http://localhost:" + std::to_string(sandbox().Port()) + "/oauth_consumer.json"}) {
    EXPECT_EQ(detail::FetchOAuthConsumer(url, fallback, Tokens()), fallback) << url;
  }
  EXPECT_EQ(
      detail::FetchOAuthConsumer("https://localhost:1/oauth_consumer.json", fallback, Tokens()),
      fallback);
  EXPECT_TRUE(sandbox().Requests().empty());
}

// The settings handed in are what the first call reads; later calls read none.
TEST_F(ConsumerTest, TheFirstCallSettlesItForTheProcess) {
  // This must be the first LoadOAuthConsumer call in the process. An earlier call from another
  // test would already have settled the result, and the count of one request below would fail.
  const auto first = LoadOAuthConsumer(consumer(), Tokens());
  EXPECT_EQ(*first, (types::OAuthConsumer{sandbox().config().consumer_key,
                                          sandbox().config().consumer_secret}));
  EXPECT_EQ(sandbox().RequestsTo("", "/oauth_consumer.json").size(), 1u);
  // Emptying the log leaves the final check to cover the second call alone.
  sandbox().ClearRequests();
  // The fallback pair differs from the first call's, so using it would break the equality, while a
  // new fetch would appear in the log.
  const auto second = LoadOAuthConsumer({sandbox().ConsumerURL(), "other", "other"}, Tokens());
  EXPECT_EQ(first, second);
  EXPECT_TRUE(sandbox().Requests().empty());
}

}  // namespace
}  // namespace velto::utils
