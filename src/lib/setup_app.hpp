// The set-up step: run once by the framework at start, after the window `main` exists.
#pragma once

#include "common/result.hpp"
#include "platform/app/app_handle.hpp"

namespace orvane {

// Installs what later commands need and builds what the application shows besides its
// windows. An error abandons start-up.
Result<void> setup_app(AppHandle& app);

}  // namespace orvane
