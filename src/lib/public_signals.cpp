/*
 * Lets a library user install the platform layer's signal handlers.
 */
#include "platform/run_signals.h"
#include "velto/signals.h"

namespace velto {

void InstallSignalHandlers() { platform::run_signals::Install(); }

}  // namespace velto
