// Naming the proxy of an https request as libcurl picks it, its user-info hidden.
#include "platform/http/proxy_address.h"

#include <gtest/gtest.h>

#include <string>
namespace velto::platform::http {
namespace {

TEST(HttpsProxyShownTest, TheVariableLibcurlReadsFirstWithItsUserInfoHidden) {
  const struct {
    decltype(NetworkSettings::proxy_variables) env;
    std::string shown;
  } cases[] = {
      {{}, ""},
      {{{"https_proxy", "https://127.0.0.1:3128"}}, "https://127.0.0.1:3128"},
      {{{"https_proxy", "https://u:p@ss@127.0.0.1:3128"}}, "https://<hidden>@127.0.0.1:3128"},
      {{{"https_proxy", "u:secret@proxy:3128"}}, "<hidden>@proxy:3128"},
      {{{"https_proxy", "https://a:1"}, {"HTTPS_PROXY", "https://b:2"}}, "https://a:1"},
      {{{"HTTPS_PROXY", "https://b:2"}, {"all_proxy", "https://c:3"}}, "https://b:2"},
      {{{"all_proxy", "https://c:3"}, {"ALL_PROXY", "https://d:4"}}, "https://c:3"},
      {{{"ALL_PROXY", "https://x@d:4"}}, "https://<hidden>@d:4"},
      {{{"http_proxy", "https://e:5"}, {"HTTP_PROXY", "https://f:6"}}, ""},  // http only
      {{{"https_proxy", ""}, {"all_proxy", "https://c:3"}}, ""},  // set empty: none at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    NetworkSettings network;
    network.proxy_variables = c.env;
    EXPECT_EQ(HttpsProxyShown(network), c.shown);
  }
}

}  // namespace
}  // namespace velto::platform::http
