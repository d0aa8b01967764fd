// The generated part of a scripted body ("filler"): the letters a to z over and over, so a
// client's copy can be checked byte by byte and a body of any size costs no memory.
#pragma once

#include <cstddef>
#include <string_view>

namespace velto::sandbox {

// The filler byte at position `index` of the generated part of a body.
inline char FillerByte(std::size_t index) { return static_cast<char>('a' + index % 26); }

// The longest stretch of filler written at once.
inline constexpr std::size_t kFillerBlock = std::size_t{1} << 20;

// The filler from index 0, kFillerBlock + 25 bytes long: the filler from `index` on, up to
// kFillerBlock bytes of it, is the stretch starting at index % 26.
std::string_view FillerStretch();

}  // namespace velto::sandbox
