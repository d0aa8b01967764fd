// Writing a file of the sandbox's own (its CA, the ready-made .env, the port): the text as it
// stands, the file created or truncated; a write that fails throws std::runtime_error
// "cannot write <path>".
#pragma once

#include <filesystem>
#include <string>

namespace velto::sandbox {

void WriteTextFile(const std::filesystem::path& path, const std::string& text);

}  // namespace velto::sandbox
