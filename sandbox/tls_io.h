// Blocking reads and writes on one TLS connection of the sandbox's server, shared by its
// HTTP/1.1 and HTTP/2 conversations.
#pragma once

#include <openssl/ssl.h>

#include <string>
#include <string_view>

namespace velto::sandbox {

// Appends what one read gives to `buffer`; false when the connection ended or failed.
bool ReadSome(SSL* ssl, std::string& buffer);

// Writes all of `data`; false when the connection failed first.
bool WriteAll(SSL* ssl, std::string_view data);

}  // namespace velto::sandbox
