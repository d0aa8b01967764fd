// The consumer key and secret that identify this client application when it signs OAuth 1.0
// requests, as the consumer document holds them.
#pragma once

#include <string>

#include "platform/json/field_table.h"

namespace velto::types {

struct OAuthConsumer {
  std::string ConsumerKey;
  std::string ConsumerSecret;

  friend bool operator==(const OAuthConsumer&, const OAuthConsumer&) = default;
};

inline constexpr platform::json::Field kOAuthConsumerFields[] = {
    platform::json::Bind<&OAuthConsumer::ConsumerKey>("consumer_key"),
    platform::json::Bind<&OAuthConsumer::ConsumerSecret>("consumer_secret"),
};
inline constexpr platform::json::Table kOAuthConsumerTable{"OAuthConsumer", kOAuthConsumerFields};
constexpr const platform::json::Table& JsonTable(const OAuthConsumer*) {
  return kOAuthConsumerTable;
}

}  // namespace velto::types
