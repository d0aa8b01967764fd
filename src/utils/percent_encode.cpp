/*
 * Hands the text to the platform's query escaping without changing it.
 */
#include "utils/percent_encode.h"

#include "platform/url/form.h"

namespace velto::utils {

std::string PercentEncode(std::string_view s) { return platform::url::QueryEscape(s); }

}  // namespace velto::utils
