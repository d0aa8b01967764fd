// Whole-file reading and the safe replacement of a file.
//
// Error texts name the operation, the file and the system's reason, in lower case:
// "open garmin_session.json: no such file or directory".
#pragma once

#include <sys/types.h>
#include <string>

#include "errors/error.h"

namespace velto::platform::file {

// The whole content of `path`; a FIFO that no one writes to reads as empty.
[[nodiscard]] errors::Result<std::string> ReadFile(const std::string& path);

// The rule for every file Velto writes: only a regular file, or no file, is replaced. A device,
// FIFO, socket or folder at the path or at the end of its links fails, "<path>: not a regular
// file", and nothing changes. A symbolic link, the last name's or a folder's on the way, is
// followed only where the kernel's protected-symlinks rule would follow it, whatever the
// system's setting: in a sticky folder that anyone may write to, only a link owned by the user
// or by the folder's owner; another fails, "<path>: a link another user owns in a shared
// folder". The path is walked one open folder at a time (openat), and the checks, the new file
// and the rename use the handle of the folder that holds the file (renameat), so no swap of a
// folder or link on the way can redirect the write. A replacement runs in a run_signals
// deferral: a signal that would end the run waits for the rename.
//
// Replaces `path` with `content` atomically and durably: the text goes to a temporary file in
// the same folder, synced and renamed over the target, and the folder is synced after the
// rename ("sync <folder>: <reason>" when that fails, the folder as the path names it, "." for a
// bare name), so a failure never leaves a partial file and a crash after success loses
// nothing. A new file gets `mode` (narrowed by the umask); an existing one keeps its permission
// bits, with read and write for its owner added (0000 becomes 0600, 0640 stays 0640). A
// symbolic link stays a link: the file at the end of its chain of links is replaced, or created
// when the link dangles, in that file's folder (relative links count from their own folder). A
// missing folder or a loop of links fails and changes nothing.
[[nodiscard]] errors::Status ReplaceFile(const std::string& path, std::string_view content,
                                         mode_t mode);

// A new, empty file put in place of `path` for writing, and its descriptor: made in the folder
// of the end of its chain of links (as ReplaceFile does) with `mode` narrowed by the umask (an
// old file's bits are not kept), then renamed over it. Failures read "open <path>: <reason>".
[[nodiscard]] errors::Result<int> CreateInPlace(const std::string& path, mode_t mode);

// "<op> <path>: <reason>" for the current errno value `err`.
errors::Error SystemError(std::string_view op, const std::string& path, int err);

}  // namespace velto::platform::file
