// A test seam: makes libcurl's answer to one option a refusal (as an older libcurl that does
// not know it would answer), so a test can show that a refused security setting ends the
// exchange before anything is sent. Nothing in the product sets it.
#pragma once

#include <curl/curl.h>

namespace velto::platform::http {

// Refuses `option` while it lives; restores the previous refusal, if any, when it goes.
class ScopedRefusedOption {
 public:
  explicit ScopedRefusedOption(CURLoption option);
  ~ScopedRefusedOption();
  ScopedRefusedOption(const ScopedRefusedOption&) = delete;
  ScopedRefusedOption& operator=(const ScopedRefusedOption&) = delete;

 private:
  int previous_;
};

// Whether `option` is the one being refused.
bool IsRefused(CURLoption option);

}  // namespace velto::platform::http
