// The service's escaping, written out independently of the product for tests to state what
// must arrive: letters, digits and -._~ kept, a space as "+", every other byte %XX.
#ifndef VELTO_TESTS_SUPPORT_FORM_ESCAPE_H_
#define VELTO_TESTS_SUPPORT_FORM_ESCAPE_H_

#include <string>

namespace velto::test_support {

std::string FormEscape(const std::string& text);

}  // namespace velto::test_support

#endif  // VELTO_TESTS_SUPPORT_FORM_ESCAPE_H_
