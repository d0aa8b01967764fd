// GoogleMock matchers for errors::Result and errors::Status, so that a test states what it
// expects of an outcome instead of unpacking the error by hand:
//
//   EXPECT_THAT(client->SaveSession(path), IsOk());
//   EXPECT_THAT(LoadEnvFile(".env"), ErrorTextIs("open .env: no such file or directory"));
//   EXPECT_THAT(GetActivities(5), ErrorTextIs(StartsWith("I/O error: ")));
//
// A failed IsOk() prints the error's text; ErrorTextIs() fails on a success.
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "errors/error.h"

namespace velto::test_support {

MATCHER(IsOk, "succeeds") {
  if (arg.has_value()) return true;
  *result_listener << "failed with "
                   << (arg.error() ? ::testing::PrintToString(arg.error()->Error())
                                   : "a null error");
  return false;
}

MATCHER_P(ErrorTextIs, text_matcher,
          "fails with a text that " +
              ::testing::DescribeMatcher<std::string>(text_matcher, negation)) {
  if (arg.has_value()) {
    *result_listener << "succeeded";
    return false;
  }
  if (!arg.error()) {
    *result_listener << "failed with a null error";
    return false;
  }
  const std::string text = arg.error()->Error();
  ::testing::StringMatchResultListener why;
  const bool matches = ::testing::ExplainMatchResult(text_matcher, text, &why);
  *result_listener << "failed with " << ::testing::PrintToString(text);
  if (!why.str().empty()) *result_listener << ", " << why.str();
  return matches;
}

}  // namespace velto::test_support
