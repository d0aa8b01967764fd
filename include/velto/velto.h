// libvelto: signs in to the Garmin Connect service, keeps the session in a file and makes its
// API requests. This header brings in the whole interface; see each one for its part.
#pragma once

#include "velto/client.h"           // IWYU pragma: export
#include "velto/env_credentials.h"  // IWYU pragma: export
#include "velto/environment.h"      // IWYU pragma: export
#include "velto/errors.h"           // IWYU pragma: export
#include "velto/fatal.h"            // IWYU pragma: export
#include "velto/settings.h"         // IWYU pragma: export
#include "velto/signals.h"          // IWYU pragma: export
#include "velto/trace.h"            // IWYU pragma: export
#include "velto/types.h"            // IWYU pragma: export
#include "velto/versions.h"         // IWYU pragma: export
