// The service's escaping, written out independently of the product for tests to state what
// must arrive: letters, digits and -._~ kept, a space as "+", every other byte %XX.
#pragma once

#include <string>

namespace velto::test_support {

std::string FormEscape(const std::string& text);

}  // namespace velto::test_support
