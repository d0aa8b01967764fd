// The session file: the signed-in state kept between runs.
#include "client/service_client.h"
#include "errors/kinds.h"
#include "platform/file.h"
#include "platform/json/decode.h"
#include "platform/json/writer.h"
#include "types/session_data.h"

namespace velto::client {

// Stores three fields only. OAuth2Token is left out, so a later run gets the Authorization value
// back but not the token it was built from.
errors::Status Client::SaveSession(const std::string& filename) const {
  const types::SessionData data{Domain, Username, AuthToken};
  const std::string text = platform::json::WriteIndented(data);
  if (auto written = platform::file::ReplaceFile(filename, text, 0600); !written) {
    return errors::Fail(errors::MakeIOError("Failed to write session file", written.error()));
  }
  return {};
}

errors::Status Client::LoadSession(const std::string& filename) {
  auto text = platform::file::ReadFile(filename);
  if (!text) return errors::Fail(errors::MakeIOError("Failed to read session file", text.error()));
  auto data = platform::json::DecodeWhole<types::SessionData>(*text);
  if (!data) return errors::Fail(errors::MakeIOError("Failed to unmarshal session", data.error()));
  // Reached only once the file was read and decoded, so a failed load leaves the client's earlier
  // state whole. OAuth2Token is not touched and may belong to an earlier sign-in.
  Domain = std::move(data->Domain);
  Username = std::move(data->Username);
  AuthToken = std::move(data->AuthToken);
  return {};
}

}  // namespace velto::client
