// The library's error kinds: their texts, and a holder's view of them across the library's
// boundary (the kinds' type information is the library's own).
#include <gtest/gtest.h>
#include <velto/errors.h>

#include <memory>
#include <string>

namespace velto {
namespace {

// A cause of no kind, as the library hands on a sign-in step's failure.
class Plain final : public Failure {
 public:
  explicit Plain(std::string text) : text_(std::move(text)) {}
  std::string Error() const override { return text_; }

 private:
  std::string text_;
};

TEST(LibraryErrorKinds, TextsByKindAndCause) {
  const velto::Error cause = std::make_shared<Plain>("boom");
  const velto::Error empty_cause = std::make_shared<Plain>("");
  const struct {
    const char* name;
    velto::Error error;
    std::string text;
  } cases[] = {
      {"velto plain", std::make_shared<VeltoError>("m", nullptr), "velto error: m"},
      {"velto cause", std::make_shared<VeltoError>("m", cause), "velto error: m: boom"},
      {"http: no Message in the text", std::make_shared<APIError>("ignored", 404, "nf", nullptr),
       "HTTP error (404): nf"},
      {"transport failure", std::make_shared<APIError>("Failed to get activities", 0, "", cause),
       "HTTP error (0): : boom"},
      {"auth", std::make_shared<AuthenticationError>("MFA required - not implemented yet", nullptr),
       "authentication error: MFA required - not implemented yet"},
      {"io empty cause", std::make_shared<IOError>("m", empty_cause), "I/O error: m: "},
      {"nested",
       std::make_shared<AuthenticationError>(
           "Failed to get user profile after login",
           std::make_shared<APIError>("Profile request failed", 401, "B", nullptr)),
       "authentication error: Failed to get user profile after login: HTTP error (401): B"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error->Error(), c.text) << c.name;
}

TEST(LibraryErrorKinds, AHolderTellsTheKindsApart) {
  const velto::Error api = std::make_shared<APIError>("m", 503, "busy", nullptr);
  EXPECT_NE(As<APIError>(api), nullptr);
  EXPECT_NE(As<VeltoHTTPError>(api), nullptr);
  EXPECT_NE(As<VeltoError>(api), nullptr);
  EXPECT_EQ(As<IOError>(api), nullptr);
  EXPECT_EQ(As<AuthenticationError>(api), nullptr);
  EXPECT_EQ(As<VeltoError>(std::make_shared<Plain>("x")), nullptr);
  EXPECT_EQ(As<APIError>(nullptr), nullptr);
}

}  // namespace
}  // namespace velto
