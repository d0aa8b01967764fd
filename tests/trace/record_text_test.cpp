// One record, from the raw exchange the HTTP layer hands over: a CONNECT through a proxy, a
// redirect and the final page, with the secrets each part reveals learned before it is shown.
#include "trace/record_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace velto::trace {
namespace {

using platform::http::ExchangeRecord;
using platform::http::HopRecord;
using namespace std::chrono_literals;

ExchangeRecord SignInPost() {
  ExchangeRecord exchange;
  const auto start = std::chrono::steady_clock::time_point() + 412ms;
  exchange.start = start;
  exchange.duration = 18ms;
  HopRecord post{.url = "https://sso.example.com/sso/signin?service=x",
                 .new_connection = true,
                 .http_version = "HTTP/1.1",
                 .address = "127.0.0.1:3128",
                 .tls_version = "TLSv1.3",
                 .proxy = "http://velto:pr0xy@127.0.0.1:3128",
                 .heads = {{"CONNECT sso.example.com:443 HTTP/1.1\r\nHost: sso.example.com:443\r\n"
                            "Proxy-Authorization: Basic dmVsdG86cHIweHk=\r\n\r\n",
                            {"HTTP/1.1 200 Connection established\r\n", "\r\n"}},
                           {"POST /sso/signin?service=x HTTP/1.1\r\nHost: sso.example.com\r\n"
                            "Cookie: SESSION=sess-1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n\r\n",
                            {"HTTP/1.1 302 Found\r\n",
                             "Location: https://sso.example.com/sso/done?ticket=ST-77\r\n",
                             "Set-Cookie: SESSION=sess-2; Path=/\r\n", "\r\n"}}},
                 .body = "_csrf=csrf-9&embed=true&password=pw%21&username=a%40b.c",
                 .status = 302};
  HopRecord done{.url = "https://sso.example.com/sso/done?ticket=ST-77",
                 .http_version = "HTTP/1.1",
                 .address = "127.0.0.1:3128",
                 .tls_version = "TLSv1.3",
                 .proxy = "http://velto:pr0xy@127.0.0.1:3128",
                 .heads = {{"GET /sso/done?ticket=ST-77 HTTP/1.1\r\nHost: sso.example.com\r\n"
                            "Cookie: SESSION=sess-2\r\n\r\n",
                            {"HTTP/1.1 200 OK\r\n", "Content-Type: text/html\r\n", "\r\n"}}},
                 .status = 200};
  exchange.hops = {post, done};
  exchange.body = "<p>ticket ST-77 for a@b.c, session sess-2</p>";
  exchange.body_size = exchange.body.size();
  exchange.error = "read failed near sess-1";
  return exchange;
}

TEST(RecordTextTest, ShowsEveryRequestOfTheExchangeWithItsCredentialsHidden) {
  Secrets secrets;
  const ExchangeRecord exchange = SignInPost();
  LearnFromRecord(exchange, secrets);
  EXPECT_EQ(
      secrets.ScrubLines(RecordText(3, std::chrono::steady_clock::time_point(), exchange, secrets)),
      "#3 +412ms\n"
      "> CONNECT sso.example.com:443\n"
      "> Host: sso.example.com:443\n"
      "> Proxy-Authorization: Basic <hidden>\n"
      "< 200 Connection established\n"
      "* new connection, HTTP/1.1, 127.0.0.1:3128, TLSv1.3 (via proxy "
      "http://<hidden>@127.0.0.1:3128)\n"
      "> POST /sso/signin?service=x\n"
      "> Host: sso.example.com\n"
      "> Cookie: SESSION=<hidden>\n"
      "> Content-Type: application/x-www-form-urlencoded\n"
      "> body: _csrf=<hidden>&embed=true&password=<hidden>&username=<hidden>\n"
      "< 302 Found\n"
      "< Location: https://sso.example.com/sso/done?ticket=<hidden>\n"
      "< Set-Cookie: SESSION=<hidden>; Path=/\n"
      "* reused connection, HTTP/1.1, 127.0.0.1:3128, TLSv1.3 (via proxy "
      "http://<hidden>@127.0.0.1:3128)\n"
      "> GET /sso/done?ticket=<hidden>\n"
      "> Host: sso.example.com\n"
      "> Cookie: SESSION=<hidden>\n"
      "< 200 OK\n"
      "< Content-Type: text/html\n"
      "< body: 45 bytes, text/html\n"
      "| <p>ticket <hidden> for <hidden>, session <hidden></p>\n"
      "! read failed near <hidden>\n"
      "= 18ms\n");
}

TEST(RecordTextTest, LearnsTheCredentialsOfAuthorizationHeaders) {
  ExchangeRecord exchange;
  exchange.hops.push_back(
      HopRecord{.url = "https://connectapi.example.com/x",
                .heads = {{"GET /x HTTP/2\r\nAuthorization: OAuth oauth_consumer_key=\"ck%2F1\", "
                           "oauth_token=\"ot-1\", oauth_signature=\"sig%3D\"\r\n\r\n",
                           {}},
                          {"GET /y HTTP/2\r\nauthorization: Bearer bearer-1\r\n\r\n", {}}}});
  Secrets secrets;
  LearnFromRecord(exchange, secrets);
  EXPECT_EQ(secrets.Scrub("ck/1 ck%2F1 ot-1 sig= bearer-1"),
            "<hidden> <hidden> <hidden> <hidden> <hidden>");
}

TEST(RecordTextTest, WritesABodyAndAFailureThatHoldLineBreaksAsOneLineEach) {
  ExchangeRecord exchange;
  exchange.hops.push_back(HopRecord{.url = "https://sso.example.com/x",
                                    .heads = {{"POST /x HTTP/1.1\r\n\r\n", {}}},
                                    .body = "a\n#2 +0ms\r\nexit 0"});
  exchange.error = "broke\nexit 0";
  EXPECT_EQ(RecordText(1, exchange.start, exchange, Secrets()),
            "#1 +0ms\n* no connection\n> POST /x\n> body: a\\n#2 +0ms\\r\\nexit 0\n"
            "! broke\\nexit 0\n= 0ms\n");
}

TEST(RecordTextTest, ShowsARequestNeverSentBeforeItsFailure) {
  ExchangeRecord exchange;
  exchange.hops.push_back(
      HopRecord{.method = "GET", .url = "https://sso.example.com/sso/embed?ticket=ST-1"});
  exchange.error = "GET \"https://sso.example.com/sso/embed\": Could not resolve host";
  Secrets secrets;
  LearnFromRecord(exchange, secrets);
  EXPECT_EQ(RecordText(1, exchange.start, exchange, secrets),
            "#1 +0ms\n* no connection\n> GET /sso/embed?ticket=<hidden> (not sent)\n"
            "! GET \"https://sso.example.com/sso/embed\": Could not resolve host\n= 0ms\n");
}

// Written as it goes, a record gives each part once, as soon as it is there: the request once
// sent, its answer once whole, and the same text in the end as all at once.
TEST(RecordTextTest, AsItGoesGivesEachPartOnceAndTheWholeRecordInTheEnd) {
  const ExchangeRecord whole = SignInPost();
  Secrets secrets;
  LearnFromRecord(whole, secrets);
  ExchangeRecord partial = whole;
  partial.hops.resize(1);
  partial.hops[0].heads.resize(2);
  partial.hops[0].heads[1].received.clear();  // the POST sent, no answer yet
  partial.body.clear();
  partial.body_size = 0;
  partial.error.clear();
  RecordCursor cursor(3, std::chrono::steady_clock::time_point());
  std::string written = cursor.More(partial);
  EXPECT_TRUE(
      written.ends_with("> body: _csrf=<hidden>&embed=true&password=<hidden>"
                        "&username=<hidden>\n"))
      << written;
  EXPECT_EQ(written.find("< 302"), std::string::npos) << written;
  EXPECT_EQ(cursor.More(partial), "");

  // The answer under way waits until it is whole: its body may reveal what its head showed.
  partial.hops[0].heads[1].received = {"HTTP/1.1 302 Found\r\n"};
  EXPECT_EQ(cursor.More(partial), "");
  written += cursor.End(whole, secrets);
  EXPECT_EQ(written, RecordText(3, std::chrono::steady_clock::time_point(), whole, secrets));
}

}  // namespace
}  // namespace velto::trace
