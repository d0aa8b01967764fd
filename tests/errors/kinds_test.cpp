/*
 * Builds errors through the constructors, the Make functions, New and Wrap, and compares the text
 * Error() gives with exact strings. The other checks go through As, which looks behind an Error
 * handle for one concrete kind, so that fields left out of the text can be read too. Nothing here
 * needs a sandbox or a client.
 */
#include "errors/kinds.h"

#include <gtest/gtest.h>

#include "errors/error.h"

namespace velto::errors {
namespace {

struct TextCase {
  const char* name;
  Error error;
  std::string text;
};

TEST(ErrorKinds, TextsByKindAndCause) {
  const Error cause = New("boom");
  const Error empty_cause = New("");
  // The message given to an HTTP error never reaches these texts: "ignored" with 404 and "nf"
  // reads "HTTP error (404): nf". A cause is joined with ": " even after an empty body, hence the
  // doubled colon of "HTTP error (0): : boom", and even when its own text is empty, hence "m: ".
  const TextCase cases[] = {
      {"velto plain", std::make_shared<VeltoError>("m", nullptr), "velto error: m"},
      {"velto cause", std::make_shared<VeltoError>("m", cause), "velto error: m: boom"},
      {"http plain", std::make_shared<VeltoHTTPError>("ignored", 404, "nf", nullptr),
       "HTTP error (404): nf"},
      {"redirect refusal", MakeAPIError("Too many redirects"), "HTTP error (0): "},
      {"transport failure", MakeAPIError("Failed to get activities", 0, "", cause),
       "HTTP error (0): : boom"},
      {"401 empty body", MakeAPIError("Profile request failed", 401, ""), "HTTP error (401): "},
      {"auth plain", MakeAuthenticationError("MFA required - not implemented yet"),
       "authentication error: MFA required - not implemented yet"},
      {"io plain", MakeIOError("Failed to read session file"),
       "I/O error: Failed to read session file"},
      {"io empty cause", MakeIOError("m", empty_cause), "I/O error: m: "},
      {"nested",
       MakeAuthenticationError("Failed to get user profile after login",
                               MakeAPIError("Profile request failed", 401, "B")),
       "authentication error: Failed to get user profile after login: HTTP error (401): B"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error->Error(), c.text) << c.name;
}

TEST(ErrorKinds, HolderRecognisesKindAndReadsFields) {
  const Error e = MakeAPIError("Activities request failed", 503, "busy", New("x"));
  ASSERT_NE(As<APIError>(e), nullptr);
  // An API error also answers to its more general HTTP kind, but not to an unrelated one.
  EXPECT_NE(As<VeltoHTTPError>(e), nullptr);
  EXPECT_EQ(As<IOError>(e), nullptr);
  EXPECT_EQ(As<APIError>(e)->Message, "Activities request failed");
  EXPECT_EQ(As<APIError>(e)->StatusCode, 503);
  EXPECT_EQ(As<APIError>(e)->Response, "busy");
  EXPECT_EQ(As<APIError>(e)->Cause->Error(), "x");
}

TEST(PlainErrors, WrapJoinsContextAndCauseAndKeepsIt) {
  const Error cause = New("failed to find CSRF token");
  const Error wrapped = Wrap("failed to get signin page", cause);
  EXPECT_EQ(wrapped->Error(), "failed to get signin page: failed to find CSRF token");
  // Compares the handles, not their texts: the wrapper must hand back the very error it was given.
  EXPECT_EQ(As<PlainError>(wrapped)->Cause(), cause);
  EXPECT_EQ(New("no cause here")->Error(), "no cause here");
}

// Neither the context nor a cause is read as a format: what came from outside stays as it is.
TEST(PlainErrors, NoTextIsReadAsAFormat) {
  EXPECT_EQ(New("GET \"https://h/a%w%s%%/b\"")->Error(), "GET \"https://h/a%w%s%%/b\"");
  EXPECT_EQ(Wrap("GET \"https://h/a%w/b\"", New("stopped %w %s %%"))->Error(),
            "GET \"https://h/a%w/b\": stopped %w %s %%");
  // Two levels of wrapping join from the outside in: "outer", then "in %w", then "%w", with ": "
  // between them.
  EXPECT_EQ(Wrap("outer", Wrap("in %w", New("%w")))->Error(), "outer: in %w: %w");
}

}  // namespace
}  // namespace velto::errors
