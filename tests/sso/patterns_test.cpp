/*
 * Runs the searches for the CSRF token, the title and the ticket over small pieces of HTML and
 * compares what each returns. An empty result stands for no match as well as for an empty value,
 * so the tables expect "" in both cases. A last test gives all three searches one page of about 2
 * MB on which none may match.
 */
#include "sso/patterns.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::sso {
namespace {

struct Case {
  const char* name;
  std::string html;
  std::string found;
};

// Between name and value at least one blank is required, and a line break counts as one while a
// vertical tab does not. The value itself has to close on its own line.
TEST(Patterns, CsrfTokenIsTheFirstFieldEvenAcrossALineBreak) {
  const Case cases[] = {
      {"plain", R"(<input type="hidden" name="_csrf" value="tok-1"/>)", "tok-1"},
      {"line break", "<input name=\"_csrf\"\r\n\t value=\"tok-2\"/>", "tok-2"},
      {"first of two", R"(name="_csrf" value="one" name="_csrf" value="two")", "one"},
      {"shortest value", R"(name="_csrf" value="a"b")", "a"},
      {"no blank", R"(name="_csrf"value="x")", ""},
      {"vertical tab is no blank", "name=\"_csrf\"\v value=\"x\"", ""},
      {"closing quote on the next line", "name=\"_csrf\" value=\"x\n\"", ""},
      {"empty value", R"(name="_csrf" value="")", ""},
      {"missing", "<form></form>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(extractCSRFToken(c.html), c.found) << c.name;
}

// The title is returned untouched, with its blanks and even bytes that are not valid UTF-8,
// because the sign-in compares it exactly.
TEST(Patterns, TitleIsTheShortestOnOneLine) {
  const Case cases[] = {
      {"success", "<title>Success</title>", "Success"},
      {"lower case", "<title>success</title>", "success"},
      {"leading blank", "<title> Success</title>", " Success"},
      {"exclamation", "<title>Success!</title>", "Success!"},
      {"none", "<html></html>", ""},
      {"split over two lines", "<title>Suc\ncess</title>", ""},
      {"empty", "<title></title>", ""},
      {"first of two", "<title>A</title><title>B</title>", "A"},
      {"invalid UTF-8 kept as bytes", "<title>\xff\xfe</title>", "\xff\xfe"},
  };
  for (const auto& c : cases) EXPECT_EQ(extractTitle(c.html), c.found) << c.name;
}

// The quote alone ends a ticket, so "&x=y" stays part of it.
TEST(Patterns, TicketRunsToTheNextQuoteLineBreaksIncluded) {
  const Case cases[] = {
      {"plain", R"(var u = "https://sso.example/sso/embed?ticket=ST-123-abc";)", "ST-123-abc"},
      {"ampersand inside", R"(embed?ticket=ST-1&x=y")", "ST-1&x=y"},
      {"across a line break", "embed?ticket=ST-1\nmore\"", "ST-1\nmore"},
      {"no closing quote", "embed?ticket=ST-1", ""},
      {"no question mark", R"(embedticket=ST-1")", ""},
      {"empty ticket", R"(embed?ticket=")", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(extractTicket(c.html), c.found) << c.name;
}

TEST(Patterns, AHugeHostilePageIsSearchedInLinearTime) {
  // The title opens but never closes and the ticket has no closing quote, each followed by
  // 1,048,576 letters, so a search that starts over at each position would take very long.
  const std::string page =
      "<title>" + std::string(1 << 20, 'a') + "embed?ticket=" + std::string(1 << 20, 'b');
  EXPECT_EQ(extractTitle(page), "");
  EXPECT_EQ(extractTicket(page), "");
  EXPECT_EQ(extractCSRFToken(page), "");
}

}  // namespace
}  // namespace velto::sso
