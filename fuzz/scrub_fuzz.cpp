// The trace's scrubber on arbitrary bytes: no crash and no read outside the text, however the
// escapes of its layers nest; every line stays a line; and a value learnt is hidden where it
// stands whole between two bytes that are no letters, digits or escapes.
//
// Input: up to three values learnt, as libFuzzer's length-prefixed strings, then the text.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/check.h"
#include "trace/secrets.h"

namespace {

using velto::fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  velto::trace::Secrets secrets;
  const std::string first = input.ConsumeRandomLengthString(64);
  secrets.Add(first);
  for (int i = 0; i < 2; ++i) secrets.Add(input.ConsumeRandomLengthString(64));
  const std::string text = input.ConsumeRemainingBytesAsString();

  const std::string shown = secrets.ScrubLines(text);
  Require(
      std::count(shown.begin(), shown.end(), '\n') == std::count(text.begin(), text.end(), '\n'),
      "every line stays a line");

  if (!first.empty() && first.find('\x01') == std::string::npos) {
    velto::trace::Secrets alone;
    alone.Add(first);
    Require(alone.Scrub("\x01" + first + "\x01") == "\x01<hidden>\x01",
            "a value standing whole is hidden");
  }
  return 0;
}
