#include <gtest/gtest.h>

#include <string>

#include "platform/url/form.h"
#include "utils/percent_encode.h"

namespace velto::utils {
namespace {

// Every byte value comes out as a kept byte, "+" or "%XX", and reads back unchanged through
// the form decoder: what is signed is what the other side decodes.
TEST(PercentEncodeTest, EveryByteRoundTripsThroughTheFormDecoder) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  const std::string encoded = PercentEncode(all);
  EXPECT_EQ(encoded.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~+%"),
            std::string::npos);
  const auto form = platform::url::DecodeForm(PercentEncode("k&=") + "=" + encoded);
  ASSERT_EQ(form.error, nullptr);
  ASSERT_EQ(form.values.size(), 1u);
  EXPECT_EQ(form.values[0].first, "k&=");
  EXPECT_EQ(form.values[0].second, all);
}

// A space is "+" once, then "%2B" when the joined parameter string is encoded again.
TEST(PercentEncodeTest, SpaceTwice) {
  EXPECT_EQ(PercentEncode("x y"), "x+y");
  EXPECT_EQ(PercentEncode(PercentEncode("x y")), "x%2By");
  EXPECT_EQ(PercentEncode("~Tilde.kept-_"), "~Tilde.kept-_");
}

}  // namespace
}  // namespace velto::utils
