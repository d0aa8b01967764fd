#include "platform/ascii_case.h"
#include "platform/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::platform::text {
namespace {

// Only ASCII letters fold: a Latin-1 capital under some locale's tolower must not.
TEST(AsciiCaseTest, FoldsAsciiLettersAndNoOtherByte) {
  EXPECT_EQ(AsciiLower("Content-TYPE \xC0\xC9 [Z]@"), "content-type \xC0\xC9 [z]@");
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Authorization", "authorization", true},
      {"HOST", "host", true},
      {"\xC0", "\xE0", false},
      {"[", "{", false},
      {"@", "`", false},
      {"host", "hosts", false},
  };
  for (const auto& c : cases) EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a;
}

TEST(QuoteTest, EscapesLikeTheFormatVerb) {
  const struct {
    std::string in;
    const char* want;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\0\x01\x1f", 3), R"("\x00\x01\x1f")"},
      {"\x7f", R"("\x7f")"},
      {"\xC2\x80\xC2\x9F", R"("\u0080\u009f")"},  // C1 controls
      {"\xC2\xA0\xC2\xAD", R"("\u00a0\u00ad")"},  // no-break space, soft hyphen
      {"\xC3\xA9\xC2\xBB\xC3\xBF", "\"\xC3\xA9\xC2\xBB\xC3\xBF\""},
      {"\xE6\x97\xA5\xF0\x9F\x98\x80", "\"\xE6\x97\xA5\xF0\x9F\x98\x80\""},
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},  // an encoded replacement character is text
      {"\xE2\x80\xA8\xEF\xBB\xBF", R"("\u2028\ufeff")"},
      {"\xF3\xA0\x80\x81", R"("\U000e0001")"},
      {"\xFF", R"("\xff")"},
      {"a\xC3", R"("a\xc3")"},                // truncated sequence
      {"\xC0\x80", R"("\xc0\x80")"},          // overlong
      {"\xED\xA0\x80", R"("\xed\xa0\x80")"},  // surrogate
      {"\xE6\x97"
       "A",
       R"("\xe6\x97A")"},  // sequence cut by an ASCII byte
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

TEST(Latin1CharTest, EncodesTheByteAsUtf8) {
  EXPECT_EQ(Latin1Char('A'), "A");
  EXPECT_EQ(Latin1Char('\n'), "\n");
  EXPECT_EQ(Latin1Char(0x80), "\xC2\x80");
  EXPECT_EQ(Latin1Char(0xBB), "\xC2\xBB");
  EXPECT_EQ(Latin1Char(0xE9), "\xC3\xA9");
  EXPECT_EQ(Latin1Char(0xFF), "\xC3\xBF");
}

TEST(Latin1CharTest, QuotedGivesTheMessageForm) {
  EXPECT_EQ(Quote(Latin1Char('\n')), R"("\n")");
  EXPECT_EQ(Quote(Latin1Char(0xBB)), "\"\xC2\xBB\"");
  EXPECT_EQ(Quote(Latin1Char(0x85)), R"("\u0085")");
  EXPECT_EQ(Quote(Latin1Char(0xA0)), R"("\u00a0")");
}

}  // namespace
}  // namespace velto::platform::text
