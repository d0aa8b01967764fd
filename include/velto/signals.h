// The program's part in the library's promise about SIGINT, SIGTERM and SIGHUP: a session file
// being saved is renamed into place before such a signal ends the process, so no temporary file
// is left, and an open trace ends with the line "exit by SIGTERM" (SIGINT, SIGHUP).
//
// Call InstallSignalHandlers first thing in main, before any thread starts. Each of the three
// signals then still ends the process by itself (its default action, so a shell sees it), once
// a save under way is done and the trace has its last line. A signal that was ignored when the
// process started (nohup) stays ignored. Without the call, the signals act as the program set
// them and those promises do not hold.
#pragma once

namespace velto {

void InstallSignalHandlers();

}  // namespace velto
