// A response as an exchange delivers it, and where its body goes: streamed into a sink or
// collected within a bound. Shared by the client and the transfer under it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "errors/error.h"
#include "platform/http/request.h"

namespace velto::platform::http {

struct Response {
  long status = 0;
  Headers headers;   // of the final response
  std::string url;   // the address that gave the final response
  std::string body;  // the body, when it was collected (see Collect)
};

// The failure of an exchange whose final response arrived but whose body broke off after its
// head: the exchange fails with it like any other, its text the transfer's
// ("GET "https://host/path": transfer closed with 5 bytes remaining to read"), and a caller
// that can use what arrived reads the response from it (AsBrokenBody).
class BrokenBody final : public errors::Failure {
 public:
  BrokenBody(errors::Error cause, Response response)
      : cause_(std::move(cause)), response_(std::move(response)) {}
  std::string Error() const override { return cause_->Error(); }
  // The status, headers and whatever of the body was collected before it broke off.
  const Response& response() const { return response_; }

 private:
  errors::Error cause_;
  Response response_;
};

// The broken body `error` is, or null for every other failure.
inline const BrokenBody* AsBrokenBody(const errors::Error& error) {
  return dynamic_cast<const BrokenBody*>(error.get());
}

// Receives the body piece by piece; returns false to stop reading (the rest is not read and
// the exchange still succeeds).
using Sink = std::function<bool(std::string_view chunk)>;

// How a body collected into Response::body is bounded, so that no server can make a run hold
// more of it in memory than this.
enum class Collect {
  // At most 16 MiB; a longer body fails as a BrokenBody "response body too large (over 16 MiB)",
  // with nothing of it kept.
  kWhole,
  // The first 1 MiB, and no more is read (a refused body, shown in a message): the exchange
  // succeeds with that prefix.
  kPrefix,
};
inline constexpr std::size_t kWholeBodyLimit = std::size_t{16} << 20;
inline constexpr std::size_t kPrefixLimit = std::size_t{1} << 20;

// Where the final response's body goes: streamed into `sink`, or, without one, collected.
// Implicit on purpose: a chooser returns a Sink or a Collect.
struct BodyPlan {
  BodyPlan(Sink into) : sink(std::move(into)) {}
  BodyPlan(Collect how = Collect::kWhole) : collect(how) {}
  Sink sink;
  Collect collect = Collect::kWhole;
};

// Called once the final response's status and headers are known: where its body goes.
using BodyChooser = std::function<BodyPlan(const Response& head)>;

}  // namespace velto::platform::http
