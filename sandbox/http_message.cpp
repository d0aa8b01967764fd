/*
 * Finds header fields without regard to ASCII case, and copies any slice of a response's wire
 * body, the stored text first and the generated filler after it.
 */
#include "sandbox/http_message.h"

#include <algorithm>

#include "sandbox/filler.h"

namespace velto::sandbox {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool HeaderNameEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

const std::string* FindHeader(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (HeaderNameEquals(key, name)) return &value;
  }
  return nullptr;
}

// `out` needs room for `size` bytes. With a 10-byte body, offset 8 and size 5 copy the last 2 body
// bytes, then filler bytes 0 to 2.
void HttpResponse::CopyWireBody(std::size_t offset, std::size_t size, char* out) const {
  if (offset < body.size()) {
    const std::size_t count = std::min(size, body.size() - offset);
    out = std::copy_n(body.data() + offset, count, out);
    offset += count;
    size -= count;
  }
  // The filler repeats every 26 bytes: copy it from its stretch.
  const std::string_view stretch = FillerStretch();
  // While `size` is above zero here, `offset` has reached the body's end, so the subtraction
  // cannot wrap.
  for (std::size_t index = offset - body.size(); size > 0;) {
    const std::size_t start = index % 26;
    const std::size_t count = std::min(size, stretch.size() - start);
    out = std::copy_n(stretch.data() + start, count, out);
    index += count;
    size -= count;
  }
}

}  // namespace velto::sandbox
