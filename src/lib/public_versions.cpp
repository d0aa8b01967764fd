/*
 * Hands callers the platform HTTP layer's text on library versions.
 */
#include "platform/http/library_versions.h"
#include "velto/versions.h"

namespace velto {

std::string LibraryVersions() { return platform::http::LibraryVersions(); }

}  // namespace velto
