/*
 * Runs each public call on an inner client, treating the caller-visible fields as the state to
 * work from. Pushed copies those fields inward before an operation; Login and LoadSession then
 * Pull them back out, whether or not they succeeded. Results are converted to public records,
 * while errors pass through unchanged. NewClient splits the caller's settings into the pieces the
 * inner client takes.
 */
#include <memory>
#include <ostream>
#include <utility>

#include "client/service_client.h"
#include "lib/conversions.h"
#include "lib/settings_conversions.h"
#include "lib/trace_access.h"
#include "velto/client.h"

namespace velto {

// The modules' client behind the public one.
struct Client::Impl {
  std::unique_ptr<client::Client> inner;
  // Borrowed from the caller's settings, like the trace below: both must outlive the client, and
  // either may be null.
  std::ostream* progress = nullptr;
  trace::Writer* trace = nullptr;  // learns what a loaded session holds
};

namespace {

// The public fields are the client's state: they go to the inner client before each operation
// and come back after it, so a caller may set them freely.
client::Client& Pushed(const Client& outer, client::Client& inner) {
  inner.Domain = outer.Domain;
  inner.Username = outer.Username;
  inner.AuthToken = outer.AuthToken;
  // Cleared first so that a token the caller has removed is removed inside too, instead of the
  // previous one staying in use.
  inner.OAuth2Token.reset();
  if (outer.OAuth2Token) inner.OAuth2Token = lib::ToInner(*outer.OAuth2Token);
  return inner;
}

void Pull(const client::Client& inner, Client& outer) {
  outer.Domain = inner.Domain;
  outer.Username = inner.Username;
  outer.AuthToken = inner.AuthToken;
  outer.OAuth2Token.reset();
  if (inner.OAuth2Token) outer.OAuth2Token = lib::ToPublic(*inner.OAuth2Token);
}

}  // namespace

// The first Pull matters: without it the next Pushed would overwrite the inner client's domain
// with whatever the public field started as.
Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { Pull(*impl_->inner, *this); }
// The moves and the destructor are defaulted here because Impl is complete only in this file.
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

Status Client::Login(const std::string& email, const std::string& password) {
  std::ostream discard(nullptr);  // no buffer: every write is dropped
  auto status =
      Pushed(*this, *impl_->inner)
          .Login(email, password, impl_->progress != nullptr ? *impl_->progress : discard);
  Pull(*impl_->inner, *this);
  return status;
}

Result<UserProfile> Client::GetUserProfile() {
  auto profile = Pushed(*this, *impl_->inner).GetUserProfile();
  if (!profile) return std::unexpected(profile.error());
  return lib::ToPublic(*profile);
}

Result<std::vector<Activity>> Client::GetActivities(std::int64_t limit) {
  auto activities = Pushed(*this, *impl_->inner).GetActivities(limit);
  if (!activities) return std::unexpected(activities.error());
  std::vector<Activity> out;
  out.reserve(activities->size());
  for (const auto& a : *activities) out.push_back(lib::ToPublic(a));
  return out;
}

// Const for the caller, yet it still pushes the fields inward, so the file reflects edits made
// since the last call.
Status Client::SaveSession(const std::string& filename) const {
  return Pushed(*this, *impl_->inner).SaveSession(filename);
}

Status Client::LoadSession(const std::string& filename) {
  auto status = Pushed(*this, *impl_->inner).LoadSession(filename);
  Pull(*impl_->inner, *this);
  // Has to follow Pull: only then do the fields hold the loaded name and token rather than those
  // from before the call.
  if (status && impl_->trace != nullptr) {
    impl_->trace->Learn(Username);
    impl_->trace->Learn(AuthToken);
  }
  return status;
}

Result<Client> NewClient(std::string domain, const Settings& settings) {
  platform::http::BaseSettings base;
  base.network = lib::NetworkOf(settings);
  base.deadline_cap = settings.deadline;
  trace::Writer* trace = settings.trace != nullptr ? TraceAccess::Writer(*settings.trace) : nullptr;
  base.observer = trace;
  auto inner = client::NewClient(std::move(domain), base, lib::ConsumerOf(settings));
  if (!inner) return std::unexpected(inner.error());
  auto impl = std::make_unique<Client::Impl>();
  impl->inner = std::move(*inner);
  impl->progress = settings.progress;
  impl->trace = trace;
  return Client(std::move(impl));
}

}  // namespace velto
