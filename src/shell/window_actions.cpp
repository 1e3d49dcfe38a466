#include "shell/window_actions.hpp"

#include "platform/app/app_handle.hpp"

namespace orvane::shell {

// Managed state lives as long as the process, so a plain pointer to it stays valid.
WindowActions* window_actions(AppHandle& app) { return app.state<WindowActions>().get(); }

}  // namespace orvane::shell
