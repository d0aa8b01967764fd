// The structure of a JSON text: keys and types, a string's length and an array's count, and
// never a value; the offset where a text that is not JSON stops being read.
#include "platform/json/shape.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace velto::platform::json {
namespace {

TEST(ShapeTest, ShowsKeysAndTypesButNoValue) {
  const struct {
    std::string text;
    std::string shape;
  } cases[] = {
      {R"({"name":"Ann","age":31,"ok":true,"x":null})",
       R"({"name": string(3), "age": number, "ok": boolean, "x": null})"},
      {R"({"tags":["a","bc"],"n":[],"o":{}})",
       R"({"tags": array(2)[string(1), string(2)], "n": array(0)[], "o": {}})"},
      {R"([[1,2],[{"k":-0.5e3}]])",
       R"(array(2)[array(2)[number, number], array(1)[{"k": number}]])"},
      {R"( "secret value" )", "string(12)"},
      {R"({"caf\u00e9":"\u00e9"})", "{\"caf\xc3\xa9\": string(2)}"},  // lengths in bytes
      {R"({"q\"\\":1,"nl\n":2})", R"({"q\"\\": number, "nl\u000a": number})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Shape shape = ShapeOf(c.text);
    ASSERT_TRUE(shape.ok);
    EXPECT_EQ(shape.text, c.shape);
    EXPECT_EQ(shape.trailing, 0u);
  }
}

TEST(ShapeTest, NamesTheOffsetWhereATextStopsBeingJson) {
  const struct {
    std::string text;
    std::size_t offset;
  } cases[] = {
      {"<!DOCTYPE html>", 0},      {R"({"a":1,})", 7},
      {R"({"a":tru})", 5},  // where the broken literal begins
      {R"({"a":"unfinished)", 16}, {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Shape shape = ShapeOf(c.text);
    EXPECT_FALSE(shape.ok);
    EXPECT_EQ(shape.offset, c.offset);
    EXPECT_EQ(shape.text, "");
  }
}

TEST(ShapeTest, CountsWhatFollowsTheFirstValue) {
  const Shape shape = ShapeOf(R"({"a":1} trailing)");
  ASSERT_TRUE(shape.ok);
  EXPECT_EQ(shape.text, R"({"a": number})");
  EXPECT_EQ(shape.trailing, 8u);
}

TEST(ShapeTest, HandsEachStringMemberToTheCaller) {
  std::map<std::string, std::string> seen;
  const Shape shape =
      ShapeOf(R"({"access_token":"t\u00e9","n":1,"in":{"k":"v"},"l":["x"]})",
              [&seen](std::string_view key, std::string_view value) { seen.emplace(key, value); });
  ASSERT_TRUE(shape.ok);
  EXPECT_EQ(seen, (std::map<std::string, std::string>{{"access_token", "t\xc3\xa9"}, {"k", "v"}}));
}

}  // namespace
}  // namespace velto::platform::json
