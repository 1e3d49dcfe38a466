/*
 * Writes a page's text to the clipboard: the label must fall under the main-windows capability
 * before the application's ClipboardService is looked up, so a refused window never reaches the
 * service.
 */
#include "shell/clipboard_text.hpp"

#include "config/capabilities.hpp"
#include "platform/app/app_handle.hpp"
#include "platform/app/plugins/plugin.hpp"
#include "platform/app/ui/clipboard.hpp"

namespace orvane::shell {

Result<void> write_clipboard_text(AppHandle& app, std::string_view window_label,
                                  std::string_view text) {
  if (!config::capability_covers_window(config::kMainWindowsCapability, window_label)) {
    return fail(kMainWindowsOnlyText);
  }
  auto clipboard = app.state<ClipboardService>();
  if (clipboard == nullptr) return fail(kNotSupportedText);
  return clipboard->write_text(text);
}

}  // namespace orvane::shell
