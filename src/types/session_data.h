// What the session file keeps between runs: the service domain, the user name and the complete
// Authorization value. Written with platform::json::WriteIndented and read with the reading rules
// of platform/json, both by the table below, in its field order.
#pragma once

#include <string>

#include "platform/json/field_table.h"

namespace velto::types {

struct SessionData {
  std::string Domain;
  std::string Username;
  std::string AuthToken;

  friend bool operator==(const SessionData&, const SessionData&) = default;
};

inline constexpr platform::json::Field kSessionDataFields[] = {
    platform::json::Bind<&SessionData::Domain>("domain"),
    platform::json::Bind<&SessionData::Username>("username"),
    platform::json::Bind<&SessionData::AuthToken>("auth_token"),
};
inline constexpr platform::json::Table kSessionDataTable{"SessionData", kSessionDataFields};
constexpr const platform::json::Table& JsonTable(const SessionData*) { return kSessionDataTable; }

}  // namespace velto::types
