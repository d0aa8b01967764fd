#include <gtest/gtest.h>

#include <string>

#include "platform/url/form.h"

namespace velto::platform::url {
namespace {

TEST(QueryEscapeTest, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"x y", "x+y"},
      {"+/*!", "%2B%2F%2A%21"},
      {"\xc3\xa9", "%C3%A9"},
      {std::string("\0\xff", 2), "%00%FF"},
      {"a=b&c", "a%3Db%26c"},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(QueryEscape(in), want) << in;
  }
}

TEST(EncodeFormTest, SortsKeysAndEscapes) {
  std::map<std::string, std::string> fields;
  fields["username"] = "a+b@example.com";
  fields["embed"] = "true";
  fields["password"] = "p w";
  EXPECT_EQ(EncodeForm(fields), "embed=true&password=p+w&username=a%2Bb%40example.com");
  EXPECT_EQ(EncodeForm({}), "");
}

TEST(DecodeFormTest, Decodes) {
  const DecodedForm form = DecodeForm("a=x+y&b=%2F%41&&c&d=&e=1=2&a=second&f=x;g=h");
  EXPECT_EQ(form.error, nullptr);
  const Values want = {{"a", "x y"}, {"b", "/A"},     {"c", ""},     {"d", ""},
                       {"e", "1=2"}, {"a", "second"}, {"f", "x;g=h"}};
  EXPECT_EQ(form.values, want);
  EXPECT_EQ(FirstValue(form.values, "a"), "x y");
  EXPECT_EQ(FirstValue(form.values, "f"), "x;g=h");
  EXPECT_EQ(FirstValue(form.values, "missing"), "");
}

TEST(DecodeFormTest, SkipsBadPairsAndKeepsFirstError) {
  const DecodedForm form = DecodeForm("a=1&b=%zz&c=3&%4=x&d=%");
  ASSERT_NE(form.error, nullptr);
  EXPECT_EQ(form.error->Error(), "invalid URL escape \"%zz\"");
  const Values want = {{"a", "1"}, {"c", "3"}};
  EXPECT_EQ(form.values, want);
}

TEST(DecodeFormTest, ErrorShowsAtMostThreeBytes) {
  EXPECT_EQ(DecodeForm("k=%4").error->Error(), "invalid URL escape \"%4\"");
  EXPECT_EQ(DecodeForm("k=%\r\nX").error->Error(), "invalid URL escape \"%\\x0d\\x0a\"");
}

TEST(DecodeFormTest, EmptyText) {
  const DecodedForm form = DecodeForm("");
  EXPECT_TRUE(form.values.empty());
  EXPECT_EQ(form.error, nullptr);
}

}  // namespace
}  // namespace velto::platform::url
