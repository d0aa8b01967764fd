// The shared text helpers, at the edges their callers meet: a replacement that holds what it
// replaces, an empty pattern, the width and case of hexadecimal digits.
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::platform {
namespace {

TEST(ReplaceAllTest, ReplacesEveryCopyAndNeverInsideAReplacement) {
  const struct {
    std::string text, from, to, want;
  } cases[] = {
      {"u:pw@h and u:pw@h", "u:pw@", "<hidden>@", "<hidden>@h and <hidden>@h"},
      {"aaa", "a", "aa", "aaaaaa"},  // ends although every replacement holds the pattern
      {"abc", "", "x", "abc"},
      {"abc", "d", "x", "abc"},
      {"%2B+", "+", "%20", "%2B%20"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    ReplaceAll(text, c.from, c.to);
    EXPECT_EQ(text, c.want) << c.text << " / " << c.from;
  }
}

TEST(TrimSpacesAndTabsTest, DropsOnlySpacesAndTabsAtTheEnds) {
  EXPECT_EQ(TrimSpacesAndTabs(" \t a b\t "), "a b");
  EXPECT_EQ(TrimSpacesAndTabs("a\r\n"), "a\r\n");
  EXPECT_EQ(TrimSpacesAndTabs(" \t"), "");
}

TEST(AppendHexTest, WritesTheLowestDigitsMostSignificantFirst) {
  std::string out = "x";
  AppendHex(out, 0x1F, 2);
  AppendHex(out, 0xAB, 2, HexCase::kUpper);
  AppendHex(out, 0x2028, 4);
  AppendHex(out, 0x10FFFF, 6);
  AppendHex(out, 0x123, 2);  // only the lowest two
  EXPECT_EQ(out, "x1fAB202810ffff23");
}

}  // namespace
}  // namespace velto::platform
