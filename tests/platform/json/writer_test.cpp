// The session file's exact bytes, and that what is written reads back.
#include "platform/json/writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/json/decode.h"
#include "tests/support/status_matchers.h"
#include "types/session_data.h"

namespace velto::platform::json {
namespace {

using test_support::IsOk;
using types::SessionData;

TEST(WriteIndented, WritesTheFiveLinesWithoutFinalLineFeed) {
  EXPECT_EQ(WriteIndented(SessionData{"garmin.com", "runner", "Bearer abc.def"}),
            "{\n"
            "  \"domain\": \"garmin.com\",\n"
            "  \"username\": \"runner\",\n"
            "  \"auth_token\": \"Bearer abc.def\"\n"
            "}");
  EXPECT_EQ(WriteIndented(SessionData{}),
            "{\n  \"domain\": \"\",\n  \"username\": \"\",\n  \"auth_token\": \"\"\n}");
}

TEST(AppendQuoted, EscapesExactlyWhatMustBeEscaped) {
  struct EscapeCase {
    std::string text;
    std::string want;  // without the surrounding quotes
  };
  const EscapeCase cases[] = {
      {"a\"b\\c/d", R"(a\"b\\c/d)"},
      {"\b\f\n\r\t", R"(\b\f\n\r\t)"},
      {std::string("\x00\x01\x1f", 3), R"(\u0000\u0001\u001f)"},
      {"<a href=\"x\">&amp;</a>", R"(\u003ca href=\"x\"\u003e\u0026amp;\u003c/a\u003e)"},
      {"\x7f caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD",
       "\x7f caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD"},
      {"\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x80\xAA", "\\u2028|\\u2029|\xE2\x80\xAA"},
      {"a\xFF"
       "b",
       R"(a\ufffdb)"},
      {"\xC0\x80", R"(\ufffd\ufffd)"},                      // overlong
      {"\xED\xA0\x80", R"(\ufffd\ufffd\ufffd)"},            // surrogate
      {"\xF4\x90\x80\x80", R"(\ufffd\ufffd\ufffd\ufffd)"},  // above U+10FFFF
      {"\xC3", R"(\ufffd)"},                                // cut short at the end
      {"\xE2\x82"
       "A",
       R"(\ufffd\ufffdA)"},             // cut short before ASCII
      {"\x80\xBF", R"(\ufffd\ufffd)"},  // stray continuation bytes
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.want);
    std::string out = "x";
    AppendQuoted(out, c.text);
    EXPECT_EQ(out, "x\"" + c.want + "\"");
  }
}

TEST(WriteIndented, SessionReadsBack) {
  const SessionData session{
      "conn\xE2\x80\xA8"
      "ect.example:8443",
      "a&b <c> \"q\" \\ \t\x01 \xC3\xA9", "Bearer x\xE2\x80\xA9y"};
  const std::string text = WriteIndented(session);
  EXPECT_EQ(text.find('\t'), std::string::npos);
  const auto back = DecodeWhole<SessionData>(text);
  ASSERT_THAT(back, IsOk());
  EXPECT_EQ(*back, session);

  // Bytes that are no UTF-8 come back as U+FFFD.
  const auto replaced = DecodeWhole<SessionData>(WriteIndented(SessionData{"d\xFF", "", ""}));
  ASSERT_THAT(replaced, IsOk());
  EXPECT_EQ(replaced->Domain, "d\xEF\xBF\xBD");
}

}  // namespace
}  // namespace velto::platform::json
